#pragma once
// The chapter list and the book name of a book's contents page.

#include "web/htmltree.h"

#include <QString>
#include <QStringList>

namespace tess {

// Names and absolute links of the chapters, position i of both lists belonging together.
struct ChapterHyperlinks {
    QStringList names;
    QStringList links;
    // Selected links that lead to no page (isChapterLink false), left out of the lists.
    int notChapters = 0;
};

// False for a link that can never be fetched as a chapter: an empty or fragment-only link
// ("#", "#top") and the schemes javascript:, mailto:, tel: and data: (a mobile site's
// "javascript:cid(1)" would otherwise become "https://host/book/javascript:cid(1)").
bool isChapterLink(const QString &link);

// The chapters found in `html`, the text of the contents page at `url`, by the contents rule.
// Names keep their blanks (callers trim them) but lose every line break; duplicates are kept;
// links that are no chapter are left out and counted. A CSS selector rule (model 6, the selector
// in `value`) takes the a elements with an href that it matches or that lie inside what it
// matches, in document order, each once.
ChapterHyperlinks getChapterHyperlinks(const QString &html, const QString &url, int model,
                                       const QString &name, const QString &attribute, const QString &value,
                                       int regular);
ChapterHyperlinks getChapterHyperlinks(const HtmlDocument &doc, const QString &url, int model,
                                       const QString &name, const QString &attribute, const QString &value,
                                       int regular);

// The book name by the book name rule, trimmed; "" when the rule finds none. The wizard's
// preset "h2" falls back to the first h1, then h3, when it finds no text.
QString getBookName(const QString &html, const QString &name, const QString &attr, const QString &value);
QString getBookName(const HtmlDocument &doc, const QString &name, const QString &attr, const QString &value);

// The book name rule with its model: 6 the text of the first element that the CSS selector in
// `value` matches, trimmed ("" when none does); any other model the tag lookup of getBookName.
QString bookNameByRule(const HtmlDocument &doc, int model, const QString &name, const QString &attr,
                       const QString &value);

// The distinct texts of `list`, each at its first position.
QStringList stringListCleanRepeat(const QStringList &list);

} // namespace tess
