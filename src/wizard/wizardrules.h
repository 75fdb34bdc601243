#pragma once
// The rules the task creation wizard sets up, as one plain struct that its pages read and fill,
// and the logic of the pages that needs no window: the rule checks, which fields a tag model
// uses, the preset rules, the corrections of the number boxes, the advert converter, the name
// proposals and the book search address.

#include "capture/chapter.h"
#include "capture/contentspage.h"
#include "tasks/taskeditorhost.h"

#include <QString>
#include <QStringList>

namespace tess {

// Start-page search tool.
extern const QStringList STRS_COMBOBOX_ADDITI;
extern const QStringList STRS_COMBOBOX_ENGINES;
extern const QStringList STRS_COMBOBOX_LINKS;
// Offered tag and attribute names.
extern const QStringList STRS_COMBOBOX_NAMES;
extern const QStringList STRS_COMBOBOX_ATTRIBUTES;
// Preset rules of the contents page and of the chapter page.
extern const QStringList STRS_COMBOBOX_TOC_RULES;
extern const QStringList STRS_COMBOBOX_TEXT_RULES;
// Advert expressions and converters.
extern const QStringList STRS_COMBOBOX_CLEAN_AD;
// The chapter encoding box: "同目录页" and the page encodings.
extern const QString STR_SAME_AS_CONTENTS_CODE;
QStringList textCodeEntries();

inline constexpr int INT_MAX_COUNT_PAGE_TEXT = 500;
inline constexpr int INT_SPINBOX_MAX_DELETE = 20;
inline constexpr int INT_PAGE_COUNT_MIN = 2;
inline constexpr int INT_PAGE_COUNT_ARROW_MAX = 12;

// Every rule field of the wizard. Encodings are the texts of their boxes.
struct WizardRules {
    int dirModel = 3;
    QString dirTagName;
    QString dirAttrName;
    QString dirAttrValue;
    bool dirRegular = false;
    QString bookNameTag = QStringLiteral("h2");
    QString bookNameAttr;
    QString bookNameValue;
    int bookNameModel = 0; // 0 the tag lookup of the three fields above, 6 a CSS selector in bookNameValue
    QString dirCode = QStringLiteral("自动检测");
    QString dirNext; // the link text of the next contents page ("|" between words); "" for one page

    int contentModel = 3;
    QString contentTagName;
    QString contentAttrName;
    QString contentAttrValue;
    QString textCode = QStringLiteral("同目录页");
    bool paging = false;
    int pageModel = 0;
    int pageCount = 2;
    QString pageUrl = QStringLiteral("_2");
    QString pageNext; // page model 2: the next-page link texts; "" for STRS_NEXT_PAGE_TEXTS
    bool images = false; // the illustrations inside the chapter text are saved

    int trimModel = 0;
    int delAhead = 0;
    int delBehind = 0;
    QString cleanAd1;
    QString cleanAd2;
    bool adRegular = true;

    bool operator==(const WizardRules &) const = default;
};

// Which fields of a rule a tag model uses.
struct RuleFields {
    bool tagName = false;
    bool attrName = false;
    bool value = false;
    bool regular = false;
    bool operator==(const RuleFields &) const = default;
};
RuleFields dirFieldsEnabled(int model);
// The chapter text rule's model box offers models 0 to 3 and then the CSS selector: its entries,
// the model of an entry and the entry of a model (0 for a model it does not offer).
QStringList textModelLabels();
int textModelAt(int index);
int textModelIndex(int model);
// The book name rule's model box: the tag lookup (0) and the CSS selector.
extern const QStringList STRS_COMBOBOX_BOOK_MODEL;
int bookModelAt(int index);
int bookModelIndex(int model);
// The hint a rule's value field shows for a model ("" for the models that use no hint): for the
// selector, an example of the rule (contents links, book name or chapter text).
enum class SelectorRule { Contents, BookName, ChapterText };
QString valuePlaceholder(int model, SelectorRule rule);
RuleFields textFieldsEnabled(int model); // `regular` is always false: the chapter rule has none

struct PagingFields {
    bool pageModel = false;
    bool pageCount = false;
    bool pageUrl = false;
    bool pageNext = false;
    bool operator==(const PagingFields &) const = default;
};
PagingFields pagingFieldsEnabled(bool paging, int pageModel);

// The rule checks: "" when the rule is right, else the message of its first fault.
QString isCorrectDirRule(const WizardRules &rules);
QString isCorrectTextRule(const WizardRules &rules);

// Applies a contents preset (0 to 6) and returns its message ("" for an unknown index).
QString applyDirPreset(WizardRules &rules, int index);
// Applies a chapter preset (0 to 2); false for an unknown index.
bool applyTextPreset(WizardRules &rules, int index);

// The corrections made on leaving the page-count and line-cut boxes.
// With page model 2 the count is the most pages followed, up to INT_MAX_NEXT_PAGES.
int correctPageCount(const QString &text, int pageModel = 0);
int correctDeleteLines(const QString &text);

// The advert converter: entry 0 to 4 of advert box 1 with the example of advert field 2.
struct AdvertConversion {
    bool converted = false;  // false: stopped early, nothing but box 1's label changes
    QString expression;      // the new text of advert box 1
    bool clearExample = false;
    QString message;         // "" when none is shown
};
AdvertConversion onSelectedCleanAD(int entry, const QString &example);

// "{piece} [{host}]" for every piece of a page title split at runs of "-", blank, tab and "_".
QStringList titleProposals(const QString &title, const QString &host);

// The text of the title element of the page at `url` decoded in `code`; "" when the page cannot
// be fetched or has no title.
QString pageTitle(const QString &url, const QString &code, int timeout, int _try);

// The search words and the address opened in the browser.
QString searchWords(const QString &words, const QString &extra, const QString &siteDomain);
QString searchAddress(int engine, const QString &words);

// The values handed to the chapter list editor (the 23, then the two next-page texts and the book
// name model), and the rule values of a preset site (the 21, then the two next-page texts and the
// book name model, in key order).
WizardRuleList wizardRuleList(const WizardRules &rules);
QStringList presetValues(const WizardRules &rules);

// Loads a preset's rule values (defaults already applied; the next-page texts "" and the book name
// model 0 when absent) and
// its two encodings over `rules`:
// paging and its page model and part come only when the page count is above 1; otherwise paging
// is off and the page model and part keep what they held.
WizardRules rulesFromPreset(const WizardRules &rules, const QStringList &values, const QString &code,
                            const QString &textCode);
// The text an encoding box shows for a stored encoding: the list entry in capital letters, or
// the stored text itself.
QString storedCodeText(const QString &code, bool chapterBox);

// What an encoding box shows after a test detected the encoding: the detected name belongs to the
// page it was detected for. A test of another address with the box unchanged detects again (a
// page of plain ASCII says nothing about the next site's GBK); a name the user chose stays.
class DetectedCode {
public:
    // The encoding a test of `url` uses for a box that shows `boxText`.
    QString codeFor(const QString &boxText, const QString &url) const;
    // After a test of `url` that used `used` for a box that showed `boxText`: `detected` when
    // the test detected it.
    void noteTest(const QString &boxText, const QString &url, const QString &used, bool detected);

private:
    QString m_code;
    QString m_url;
};

// The contents test: the rule checked, the page read through the same path as the contents
// command, and the status text. `code` is the encoding that was used (the detected one when the
// box said "自动检测"); the box takes it.
struct DirTestOutcome {
    bool ok = false;
    bool fetched = false;
    QString message;
    QString code;
    QString book; // "未命名书籍" when the book name rule found none
    ChapterHyperlinks chapters;
};
DirTestOutcome runDirTest(const WizardRules &rules, const QString &url);

// The text test of one chapter. `code` is the concrete encoding used, which the chapter
// encoding box takes; `goBack` asks the wizard to return one page (no usable chapter link).
struct TextTestOutcome {
    bool ok = false;
    bool goBack = false;
    QString message;
    QString code;
    ChapterTexts texts;
};
// With page model 2 the next-page links stop at `contentsUrl` and `nextChapterUrl` (the chapter
// after the chosen one in the contents test's list), as in a capture run.
TextTestOutcome runTextTest(const WizardRules &rules, const QString &chapterUrl, int timeout, int _try,
                            const QString &contentsUrl = QString(), const QString &nextChapterUrl = QString());

// One run of the test view: a text in a style ("red", "blue", "green", "purple"), or with style
// "browse" a small button that opens `text` in the browser.
struct StyledPiece {
    QString text;
    QString style;
    bool operator==(const StyledPiece &) const = default;
};
// The view of a chapter: its name, then one block per page (numbered from 1 when paging is on).
QList<StyledPiece> testViewPieces(const QString &chapterName, const ChapterTexts &texts, bool paging);
// The text of one page as the view shows it (shortened when paged and long).
QString shownPageText(const QString &text, bool paging);

} // namespace tess
