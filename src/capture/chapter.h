#pragma once
// Capturing one chapter: its page addresses, the text of each page, and its chapter file.

#include "base/constants.h"
#include "storage/taskrecords.h"
#include "web/fetch.h"
#include "web/htmltree.h"

#include <QString>
#include <QStringList>

namespace tess {

class FetchControl;

// Display labels of the PageModels: 0 a page part inserted, 1 the last number counted on, 2 the
// page's own next-page link followed.
extern const QStringList STRS_COMBOBOX_PAGES_MODEL;
inline constexpr int INT_PAGE_MODEL_NEXT_LINK = 2;

// The most pages of one chapter that next-page links are followed to, the first page included.
inline constexpr int INT_MAX_NEXT_PAGES = 50;

// The fewest characters the first page's treated text needs for the chapter to count as captured.
inline constexpr int INT_MIN_COUNT_ERR_TEXT = 8;

// `text` with its last run of digits increased by `step`, zero-padded to the run's length (a
// longer number keeps all its digits). Without any digit the text is returned unchanged and
// `found` (when given) is set to false.
QString increaseLastNumber(const QString &text, qint64 step, bool *found = nullptr);

// Addresses of a chapter's pages, the first page `url` first. A page part (model 0) or chapter
// address (model 1) without a number cannot be counted on: the pages that would need the number
// are left out rather than fetching the same page again; so are all further pages of model 0
// without a page part.
QStringList getChapterPageUrls(const QString &url, int page, int pageModel, int count,
                               const QString &pagePart);

struct ChapterTexts {
    QStringList texts;  // treated text of every page
    QStringList urls;   // address of every page
    QStringList failed; // addresses of the pages that could not be fetched or parsed
    QString error;      // why the last of them failed
    bool deterministic = false; // fetching it again would fail the same way
    bool capped = false;        // next-page links went on past the most pages followed
};

// Time-out (seconds) and further attempts of every page fetch of a chapter.
struct FetchLimits {
    int timeout = 15;
    int tries = 3;
    FetchControl *control = nullptr; // pacing and stop of a run (see getHtmlRequests)
};

// What following next-page links (PageModel 2) needs beside the rule: the link texts ("|"
// between words; empty for STRS_NEXT_PAGE_TEXTS) and the addresses where a chapter surely ends.
struct PageFollow {
    QString nextText;
    QString contentsUrl;    // the book's contents page
    QString nextChapterUrl; // the first page of the chapter after this one, "" for the last
};

// The pages of a chapter. A further page (not the first) that answers 404 or 410 ends the chapter
// there; one that cannot be fetched or answers 5xx is a failed page.
// With PageModel 2 and paging on, each page's next-page link is followed while it leads to a page
// of this chapter: on the site of the chapter's address (or of the address its first page
// answered from), not to a page fetched already, the contents page or the next chapter, and at
// most min(count, INT_MAX_NEXT_PAGES) pages in all. A page it leads to that answers 404 or 410,
// holds none of the chapter's text or only the text of a page read already (the first page again
// under another query) ends the chapter without being one of its pages.
// `firstPage`, when given, is the first page's response already fetched (to detect its encoding),
// used instead of a second fetch.
ChapterTexts getChapterTexts(const QString &url, const QString &code, int model, const QString &name,
                             const QString &attribute, const QString &value, int page, int pageModel,
                             int count, const QString &pagePart, int op = 0, int ahead = 0, int behind = 0,
                             const QString &expression1 = QString(), const QString &expression2 = QString(),
                             int regular = 1, const FetchLimits &limits = {}, const PageFollow &follow = {},
                             const HttpResponse *firstPage = nullptr, bool images = false);

// The selected nodes without those inside another selected node: each text is taken once.
QList<const HtmlNode *> outermostNodes(const QList<const HtmlNode *> &nodes);

// The treated text of one decoded page: LF and the plain text of every selected node, treated.
QString getPageText(const QString &html, int model, const QString &name, const QString &attribute,
                    const QString &value, int op = 0, int ahead = 0, int behind = 0,
                    const QString &expression1 = QString(), const QString &expression2 = QString(),
                    int regular = 1);
QString getPageText(const HtmlDocument &doc, int model, const QString &name, const QString &attribute,
                    const QString &value, int op = 0, int ahead = 0, int behind = 0,
                    const QString &expression1 = QString(), const QString &expression2 = QString(),
                    int regular = 1);

// A decoded chapter page treated as getPageText does, within the memory budget that all capture
// workers share (a worker waits while others treat big pages). `refused` when the page holds more
// than INT_MAX_HTML_ELEMENTS elements; the text is empty then.
struct TreatedPage {
    QString text;
    bool refused = false;
    QString next; // the page's next-page link by `nextWords` on `nextSites`, "" without one (or without words)
};
TreatedPage treatChapterPage(const QString &html, int model, const QString &name, const QString &attribute,
                             const QString &value, int op = 0, int ahead = 0, int behind = 0,
                             const QString &expression1 = QString(), const QString &expression2 = QString(),
                             int regular = 1, const QStringList &nextWords = {}, const QString &pageUrl = QString(),
                             const QStringList &nextSites = {});

// Unicode characters of a text (a surrogate pair counts once).
qsizetype characterCount(const QString &text);

// True when the first page's text is long enough for the chapter to count as captured.
bool isCapturedText(const ChapterTexts &texts);

// The pages joined as the chapter file holds them (LF between pages).
QString joinChapterText(const ChapterTexts &texts);

// What capturing one chapter came to.
struct ChapterCapture {
    ChapterCapture(bool captured = false) : ok(captured) {} // NOLINT: a plain yes or no converts
    bool ok = false;
    QString error;              // why not, for the console and the progress line
    bool deterministic = false; // a retry would fail the same way
    int replaced = 0;           // characters the encoding could not hold, written as near forms
    bool writeFailed = false;   // the text was there but its file could not be written (error says why)
    int cappedPages = 0;        // next-page links went on past the most pages followed: the pages kept
    int imagesMissing = 0;      // illustrations that could not be fetched
};

// Captures the chapter whose first page is `url` into rules.save / rules.filename, fetching with
// rules.timeout and rules.tries. Every page must be fetched; ok only when the chapter file has
// been written completely. With rules.images the images inside the text are saved too (a
// chapter of images alone is captured then); one that cannot be had never fails its chapter,
// its line says so and `imagesMissing` counts it.
ChapterCapture captureChapter(const QString &url, const CaptureRuleList &rules);
bool captureChapterText(const QString &url, const CaptureRuleList &rules);

} // namespace tess
