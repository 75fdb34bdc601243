#pragma once
// Illustrations of a chapter: every image inside the chapter text becomes a line of its own in
// the chapter file, and its file is saved in the folder "插图" of the save folder.

#include <QString>

namespace tess {

class FetchControl;

// The folder of the illustrations inside the save folder.
inline const QString STR_IMAGES_FOLDER = QStringLiteral("插图");
// The most illustrations kept of one chapter.
inline constexpr int INT_MAX_CHAPTER_IMAGES = 50;

// The page's HTML with every img tag replaced by a line marking its image as not yet fetched
// (missingImageMarker of its address, resolved against `pageUrl`): the chapter's text keeps it
// where the image stood. The address is the first of data-original, data-src and src; images
// without an address of the web (data: and the like) are left out.
QString markImagesInHtml(const QString &html, const QString &pageUrl);

// True when `text` holds an illustration line (saved or not).
bool hasImageLine(const QString &text);

struct ImageFetch {
    QString text;    // the text with the fetched images' lines naming their files
    int saved = 0;   // images fetched now
    int missing = 0; // images still missing
};

// Fetches the images that `text` marks as missing (with `control` a capture run's pacing), saves
// each as "插图/NNNN-KK.ext" in `saveFolder` (NNNN the chapter's number `chapter`, KK the image's
// place among the chapter's images) and names it in its line. An image that cannot be had (a
// failed answer, over 5 MiB, bytes that are no image) keeps its missing line; lines beyond
// INT_MAX_CHAPTER_IMAGES are dropped.
ImageFetch fetchChapterImages(const QString &text, const QString &saveFolder, int chapter, int timeout, int tries,
                              FetchControl *control = nullptr);

// The images still missing in `text`.
int missingImageCount(const QString &text);

// Fetches again the images that the chapter files `files` (in `code`) still mark as missing and
// writes the files whose images came. Returns how many are missing still.
int fetchMissingImages(const QStringList &files, const QString &code, int timeout, int tries);

// The chapter's number from its file name ("012 第十二章.txt" gives 12), 0 without one.
int chapterNumberOfFile(const QString &filename);

} // namespace tess
