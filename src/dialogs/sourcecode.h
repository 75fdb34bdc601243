#pragma once
// The text commands of the HTML source viewer: searching and marking, the quick locators, tag and
// attribute searches, locating key code, the cleaning commands, and what a right click on a tag
// offers. Nothing here needs a widget: the window only shows what these functions give.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tess {

inline constexpr int INT_DIALOG_CODE_WIDTH = 750;
inline constexpr int INT_DIALOG_CODE_HEIGHT = 600;
inline const QString STR_DIALOG_CODE_TITLE = QStringLiteral("查看HTML源代码");
extern const QStringList STRS_COMBOBOX_FONT_SIZE;
// Index of the font size the viewer starts with ("12").
inline constexpr int INT_FONT_SIZE_DEFAULT_INDEX = 5;
extern const QStringList STRS_COMBOBOX_FIND_SELECT;
extern const QStringList STRS_TAGS_USELESS;
// The viewer's tag-name box and attribute-name box.
extern const QStringList STRS_SOURCE_TAG_NAMES;
extern const QStringList STRS_SOURCE_ATTRIBUTES;
// The tag-name box entry that stands for every heading tag.
inline const QString STR_TAG_HEADINGS = QStringLiteral("H系列");

// Backtracking steps one search of the viewer may take. Its expressions run over a whole page
// (the greedy link expression crosses it twice), so the bound is higher than for rules; it still
// ends a pathological expression typed into the find box within a second or so.
inline constexpr int INT_SOURCE_REGEX_LIMIT = 50000000;

// A marked stretch of the code text, in offsets of the text (UTF-16 units, as the text widget
// counts them).
struct TextMark {
    int start = 0;
    int length = 0;
    bool operator==(const TextMark &) const = default;
};

// Line (from 1) and column (characters after the last line break) of an offset.
struct RowColumn {
    int row = 1;
    int column = 0;
    bool operator==(const RowColumn &) const = default;
};
RowColumn getRowColumt(const QString &text, int offset);

// Every match of a search. `valid` is false when the expression does not compile; then nothing
// is marked. `gaveUp` is set when the expression took too many steps and the search stopped.
struct SearchMarks {
    bool valid = true;
    bool gaveUp = false;
    QList<TextMark> marks;
};
// With `regular`, the matches of an expression under ignore-case, multi-line and dot-all, left to
// right without overlap (empty matches mark nothing). Otherwise the occurrences of the plain
// text, case-sensitive, each search going on behind the previous occurrence.
SearchMarks searchPatter(const QString &text, const QString &patt, int regular = 1);

// What a command gives the window. When `ran` is false the command did nothing: text, marks and
// status line stay as they are. Otherwise the window replaces the code text by `text` (which
// drops the earlier marks and the undo history), marks `marks`, and writes `message` to the
// status line unless it is empty.
struct SourceCommand {
    bool ran = false;
    QString text;
    QList<TextMark> marks;
    QString message;
};

// Texts with no page loaded (shorter than 3 characters) are left alone by every command.
bool hasSourceText(const QString &text);

// The window title for an address and page kind (0 contents page, 1 chapter page).
QString sourceViewerTitle(const QString &url, int type);
// "【目录页】" or "【章节页】"; "目录页" or "章节页".
QString pageKindLabel(int type, bool brackets = true);
// A fetched page as the viewer shows it: a line break after every bare p or br tag.
QString prepareSourceText(const QString &html);
QString sourceLoadedMessage(int type);
QString sourceLoadErrorMessage(const QString &url);
// While a page loads, after its load was cancelled, and for an empty address (nothing is fetched).
QString sourceLoadingMessage(const QString &url, int type);
QString sourceLoadStoppedMessage(const QString &url);
QString sourceEmptyAddressMessage(int type);
// Said when an expression of a search does not compile, or gave up.
QString invalidExpressionMessage(const QString &patt);
QString expressionGaveUpMessage();

// The find command (the "查找" button or Enter in the find box).
SourceCommand onSearchText(const QString &text, const QString &find, bool regular);

// A quick locator: the expression that goes into the find box and the message. Nothing for an
// index outside the list.
struct QuickLocator {
    QString expression;
    QString message;
};
std::optional<QuickLocator> quickLocator(int index, const QString &url);
// The three expressions the locators and the locate command use.
QString textRunExpression();
QString siteLinkExpression(const QString &url);
QString chapterTitleExpression();

SourceCommand onSelectedTagName(const QString &text, const QString &tagName);
SourceCommand onSelectedAttributeName(const QString &text, const QString &attribute);
// Locating key code by page kind: the on-site links of a contents page, the text runs of a
// chapter page.
SourceCommand analysisHtmlCode(const QString &text, int type, const QString &url);
SourceCommand intellectPiecewise(const QString &text);
SourceCommand trimHimlCode(const QString &text);
SourceCommand deleteIndentHimlCode(const QString &text);
SourceCommand deleteUselessTags(const QString &text);

// The tag around the character at `offset`: from the last "<" before it, when no ">" lies
// between, through the first ">" at or after it. Nothing when the character is not inside a tag.
struct TagSpan {
    int start = 0;
    int end = 0; // one past the ">"
    bool operator==(const TagSpan &) const = default;
};
std::optional<TagSpan> tagAtOffset(const QString &text, int offset);

// One extraction entry of the context menu and what it sends to the wizard.
struct TagMenuEntry {
    QString label;
    int model = 0;
    QString name;
    QString attribute;
    QString value;
};
// The extraction entries for a picked tag. `tagName` is empty for a closing tag, a comment or a
// declaration: then every extraction entry is disabled.
struct TagMenu {
    QString tagName;
    TagMenuEntry byTagName;
    QList<TagMenuEntry> byAttribute;      // "提取属性名规则"
    QList<TagMenuEntry> byAttributeValue; // "提取属性名+值"
    QList<TagMenuEntry> byTagAttributeValue; // "标称名+属性+值"
    bool hasTag() const { return !tagName.isEmpty(); }
};
TagMenu buildTagMenu(const QString &tagText);
// "复制CSS选择器": a short CSS selector that matches the element whose start tag is `span` of the
// code `text` and nothing else on the page; "" when the span is no start tag of an element (a
// closing tag, a comment, a tag inside a script).
QString cssSelectorForTag(const QString &text, const TagSpan &span);
QString cssSelectorCopiedMessage(int type, const QString &selector);
inline const QString STR_CSS_SELECTOR_NOT_FOUND = QStringLiteral("该位置不是网页中元素的开始标签，无法生成@1CSS选择器@1。");

// A value as the menu shows it: whole up to 10 characters, else 10 characters and "...".
QString shortenedValue(const QString &value);
QString transmitMessage(int type);

} // namespace tess
