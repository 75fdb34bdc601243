#pragma once
// Selecting the nodes of a page by a rule.

#include "web/htmltree.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace tess {

// Display labels of the TagModels: the six of tag names, attributes and keywords, then the CSS
// selector, whose rule holds the selector in its value (tag and attribute names unused).
extern const QStringList STRS_COMBOBOX_MODEL;
inline constexpr int INT_TAG_MODEL_CSS = 6;
// The models a rule may hold: the contents rule any; the chapter text rule those of tag names and
// attributes (0 to 3) and the selector; the book name rule its tag lookup (0) or the selector.
inline bool isContentsModel(int model) { return model >= 0 && model <= INT_TAG_MODEL_CSS; }
inline bool isChapterTextModel(int model) { return (model >= 0 && model <= 3) || model == INT_TAG_MODEL_CSS; }
inline bool isBookNameModel(int model) { return model == 0 || model == INT_TAG_MODEL_CSS; }

// Selected nodes; they stay valid while the selection (which keeps the document) lives.
struct TagSelection {
    HtmlDocumentPtr document;
    QList<const HtmlNode *> nodes;
};

struct TagRef {
    HtmlDocumentPtr document;
    const HtmlNode *node = nullptr;
    explicit operator bool() const { return node != nullptr; }
};

TagSelection getTagsFromHTML(const QString &html, int model, const QString &name = QString(),
                             const QString &attrs = QString(), const QString &value = QString(), int regular = 0);
// The same selection on a document already parsed. A CSS selector that does not parse selects
// nothing (cssSelectorError says why).
QList<const HtmlNode *> selectTags(const HtmlDocument &doc, int model, const QString &name, const QString &attrs,
                                   const QString &value, int regular);

// Why a rule selects nothing before any page is read: its value is an expression (`regular`, for
// the models that compare values: 2 to 5) that does not compile, or a CSS selector (model 6) that
// does not parse. "" for a usable rule.
QString ruleExpressionError(int model, const QString &value, int regular);

// The first element by the first-tag lookup on a document already parsed, or none.
const HtmlNode *firstTag(const HtmlDocument &doc, const QString &name, const QString &attrs, const QString &value);
TagRef getFirstTagFromHTML(const QString &html, const QString &name = QString(), const QString &attrs = QString(),
                           const QString &value = QString());

QString getDownSubtagContent(const HtmlNode *tag, const QString &name = QStringLiteral("a"),
                             const QString &attribute = QStringLiteral("href"), int level = 3);
QString getUpSubtagContent(const HtmlNode *tag, const QString &name = QStringLiteral("a"),
                           const QString &attribute = QStringLiteral("href"), int level = 3);

struct TagInfos {
    QString name;
    QStringList attributeNames;
    QVariantList attributeValues; // QString, or QStringList for a multi-valued attribute
    bool isEmpty() const { return name.isEmpty(); }
};
TagInfos getTagInfos(const QString &tag);

} // namespace tess
