#pragma once
// Following a site's own "next page" link: the link texts a rule names, finding that link on a
// parsed page, and telling whether two addresses are the same page.

#include "web/htmltree.h"

#include <QString>
#include <QStringList>

namespace tess {

// The link texts looked for when a chapter rule that follows next links names none.
extern const QStringList STRS_NEXT_PAGE_TEXTS;

// A rule's next-page texts as stored: the words separated by "|" (blanks around a word do not
// count). An empty text names none.
QStringList nextTextWords(const QString &text);
// The words joined as a rule stores them.
QString nextTextValue(const QStringList &words);

// The absolute address of the first link on `doc` (the page at `pageUrl`) whose text is one of
// `words`: compared without regard to case, blanks and the arrows, brackets and other marks
// around it ("下一页 >>", "[下一页]", "Next »"). Only http and https addresses count, and with
// `sites` given only those on the site of one of them (sameSite); "" when there is none.
QString nextPageLink(const HtmlDocument &doc, const QString &pageUrl, const QStringList &words,
                     const QStringList &sites = {});

// The address as the same page is compared: without fragment, with "." and ".." segments
// resolved, scheme and host in lower case and no trailing slash.
QString pageKey(const QString &url);

} // namespace tess
