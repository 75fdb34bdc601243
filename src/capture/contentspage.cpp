#include "capture/contentspage.h"

#include "web/fetch.h"
#include "web/htmltree.h"

namespace tess {

bool isAutoCode(const QString &code)
{
    const QString c = code.trimmed();
    return c.isEmpty() || c.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0 ||
           c == QStringLiteral("自动检测");
}

ContentsPage readContentsPage(const QString &url, const QString &code, const ContentsRule &rule, int timeout,
                              int _try)
{
    ContentsPage page;
    const OptionalResponse res = getHtmlRequests(url, timeout, _try);
    if (!res || !res->usable())
        return page;
    page.fetched = true;
    page.code = isAutoCode(code) ? getSiteCode(res) : code;
    const QString html = getHtmlContent(*res, 1, page.code);
    page.refused = countStartTags(html.toUtf8()) > INT_MAX_HTML_ELEMENTS;
    if (page.refused)
        return page;
    page.chapters = getChapterHyperlinks(html, url, rule.model, rule.name, rule.attribute, rule.value, rule.regular);
    page.book = getBookName(html, rule.bookTag, rule.bookAttr, rule.bookValue);
    return page;
}

std::optional<QString> detectPageCode(const QString &url, int timeout, int _try)
{
    const OptionalResponse res = getHtmlRequests(url, timeout, _try);
    if (!res || !res->usable())
        return std::nullopt;
    return getSiteCode(res);
}

} // namespace tess
