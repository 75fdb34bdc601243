#pragma once
// One contents page read by a contents rule and a book name rule: fetched, decoded in the given
// or the detected encoding, and its chapters and book name taken. The wizard's contents test and
// `tessarine-cli toc` both go through here, so a rule behaves the same in both.

#include "capture/bookmeta.h"
#include "capture/contents.h"

#include <QString>
#include <optional>

namespace tess {

// The most contents pages read by next-page links, the first included.
inline constexpr int INT_MAX_CONTENTS_PAGES = 200;
// Nor are further pages read once this many links are in (the longest serials have some ten
// thousand chapters): a chain of huge pages must not take the memory of the machine.
inline constexpr qsizetype INT_MAX_CONTENTS_LINKS = 200000;

struct ContentsRule {
    int model = 0;
    QString name;
    QString attribute;
    QString value;
    int regular = 0;
    QString bookTag;
    QString bookAttr;
    QString bookValue;
    QString nextText; // next-page link texts ("|" between words); "" when the contents are one page
    int bookModel = 0; // 6: bookValue is a CSS selector; otherwise the tag lookup of bookTag, bookAttr, bookValue
};

struct ContentsPage {
    bool fetched = false; // a usable response came
    bool refused = false; // it came, but holds more elements than a page may (no chapters then)
    QString code;         // the encoding the page was decoded with
    QString book;         // "" when the book name rule found none
    BookMeta meta;        // author, description, cover... of the first page
    ChapterHyperlinks chapters; // of all pages, joined; repeated links once (see joinContentsPages)
    ChapterHyperlinks all;      // of all pages, joined, repeats kept
    int pages = 0;              // contents pages read
    QStringList failed;         // a following contents page that could not be fetched (reading ended there)
    bool capped = false;        // next links went on past INT_MAX_CONTENTS_PAGES (or INT_MAX_CONTENTS_LINKS)
    QString ruleError;          // the contents rule cannot select anything (see ruleExpressionError); nothing fetched
};

// The chapter lists of several contents pages as one: in page order, every link once. A link
// shown more than once (a latest-chapters block on every page, pages that overlap) keeps its
// first place, unless the numbers in the links show that its last places keep the chapters in
// order and the first places do not: a latest-chapters block above the list would otherwise move
// the book's last chapters to its front. `all` gets the lists joined with their repeats.
ChapterHyperlinks joinContentsPages(const QList<ChapterHyperlinks> &pages, ChapterHyperlinks *all = nullptr);

// What the contents reading left out as no chapter ("" when nothing), with emphasis markers.
QString notChaptersMessage(const ChapterHyperlinks &chapters);

// True for the encodings that mean "detect it": "自动检测", "auto" or nothing.
bool isAutoCode(const QString &code);

// A rule whose expression does not compile reads nothing and says so in `ruleError`. Otherwise
// fetches `url` (`timeout` seconds, `_try` retries), decodes it in `code` (detected when
// isAutoCode), white space between tags removed, and applies both rules. Not fetched when no
// usable response came; the other fields are empty then. With a rule that names next-page link
// texts the pages those links lead to are read too (each page once, at most
// INT_MAX_CONTENTS_PAGES, in the first page's encoding) and their chapters joined; the book name
// is the first page's.
ContentsPage readContentsPage(const QString &url, const QString &code, const ContentsRule &rule, int timeout = 15,
                              int _try = 3);

// The encoding guessed from a fresh fetch of `url`, or nothing when no usable response came.
std::optional<QString> detectPageCode(const QString &url, int timeout = 15, int _try = 3);

} // namespace tess
