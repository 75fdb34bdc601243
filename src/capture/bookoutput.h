#pragma once
// What the outputs of a book take from its book information and options: chapter headings,
// volumes, illustration markers, Simplified/Traditional conversion and the cover.

#include "storage/bookinfo.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tess {

class FetchControl;

struct BookOutput {
    BookInfo info;    // with `info.stored` false the outputs are written as before book options
    QByteArray cover; // the cover image; empty for none
};

// True when `text` begins (its first line that is not blank) with the chapter name `name`,
// compared without blanks and punctuation, and also when one of them lacks the other's number
// ("第12章 出山", "第十二章出山" and "出山" all begin the chapter "第十二章 出山").
bool textBeginsWithTitle(const QString &text, const QString &name);

// The chapter files in volumes of `size` (0: one volume of all).
QList<QStringList> splitVolumes(const QStringList &files, int size);
// The name of volume `number` (from 1) of `count`: "书名（2）", or the name itself for one volume.
QString volumeName(const QString &name, int number, int count);

// An illustration's line in a chapter file: "［插图：插图/0012-01.jpg］" (the path in the save
// folder), or for an image that could not be fetched "［插图未能下载：address］".
QString imageMarker(const QString &path);
QString missingImageMarker(const QString &url);
// The path of an illustration line, or nothing for any other line.
std::optional<QString> imagePathOfLine(const QString &line);
// The address of a line that marks a missing image, or nothing.
std::optional<QString> missingImageOfLine(const QString &line);

// `text` converted as `info.convert` asks; as it is when there is nothing to convert. Nothing
// when the conversion cannot be made. Illustration lines keep their file's path as it is.
std::optional<QString> convertForBook(const QString &text, const BookInfo &info);

// The name of the saved copy of the cover at `url`, without its suffix: "cover-1a2b3c4d.".
QString coverFileBase(const QString &url);

// The cover of a book for its outputs, with `info.cover`: none; an image file the user picked
// (relative paths in the save folder); or the page's cover image, fetched once into the save
// folder as "cover-….<type>" (coverFileBase) and taken from there afterwards; and without any of these a generated
// title cover. Tasks stored before book options get none. A cover that cannot be had is noted in
// `note` and the book goes without it.
QByteArray bookCover(const BookInfo &info, const QString &saveFolder, const QString &title, int timeout,
                     int tries, FetchControl *control = nullptr, QString *note = nullptr);

} // namespace tess
