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
};

// The chapters found in `html`, the text of the contents page at `url`, by the contents rule.
// Names keep their blanks (callers trim them) but lose every line break; duplicates are kept.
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

// The distinct texts of `list`, each at its first position.
QStringList stringListCleanRepeat(const QStringList &list);

} // namespace tess
