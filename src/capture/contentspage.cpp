#include "capture/contentspage.h"

#include "capture/nextpage.h"
#include "web/fetch.h"
#include "web/htmltree.h"
#include "web/tags.h"

#include <QHash>
#include <QSet>

namespace tess {

bool isAutoCode(const QString &code)
{
    const QString c = code.trimmed();
    return c.isEmpty() || c.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0 ||
           c == QStringLiteral("自动检测");
}

QString notChaptersMessage(const ChapterHyperlinks &chapters)
{
    if (chapters.notChapters == 0)
        return {};
    return QStringLiteral("略去了@1 %1 @1个不是章节的链接（javascript:、mailto:、tel:、data: 或页内链接）。").arg(chapters.notChapters);
}

namespace {

// The last number of a link as digits without leading zeros, "" when it has none.
QString linkNumber(const QString &link)
{
    qsizetype end = link.size();
    while (end > 0 && !(link.at(end - 1) >= u'0' && link.at(end - 1) <= u'9'))
        --end;
    qsizetype start = end;
    while (start > 0 && link.at(start - 1) >= u'0' && link.at(start - 1) <= u'9')
        --start;
    while (start < end - 1 && link.at(start) == u'0')
        ++start;
    return link.mid(start, end - start);
}

bool numberLess(const QString &a, const QString &b)
{
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// How often a link's number is smaller than that of the numbered link before it.
int stepsBack(const QList<qsizetype> &positions, const QStringList &numbers)
{
    int steps = 0;
    QString previous;
    for (const qsizetype p : positions) {
        const QString &n = numbers.at(p);
        if (n.isEmpty())
            continue;
        if (!previous.isEmpty() && numberLess(n, previous))
            ++steps;
        previous = n;
    }
    return steps;
}

} // namespace

ChapterHyperlinks joinContentsPages(const QList<ChapterHyperlinks> &pages, ChapterHyperlinks *all)
{
    ChapterHyperlinks joined;
    for (const ChapterHyperlinks &page : pages) {
        joined.names += page.names;
        joined.links += page.links;
        joined.notChapters += page.notChapters;
    }
    QHash<QString, qsizetype> first, last;
    first.reserve(joined.links.size());
    last.reserve(joined.links.size());
    for (qsizetype i = 0; i < joined.links.size(); ++i) {
        const QString &link = joined.links.at(i);
        if (!first.contains(link))
            first.insert(link, i);
        last.insert(link, i);
    }
    auto keptPositions = [&](const QHash<QString, qsizetype> &placed) {
        QList<qsizetype> kept;
        kept.reserve(placed.size());
        for (qsizetype i = 0; i < joined.links.size(); ++i) {
            if (placed.value(joined.links.at(i)) == i)
                kept.append(i);
        }
        return kept;
    };
    QList<qsizetype> kept = keptPositions(first);
    if (first.size() < joined.links.size()) {
        QStringList numbers;
        numbers.reserve(joined.links.size());
        for (const QString &link : std::as_const(joined.links))
            numbers.append(linkNumber(link));
        const QList<qsizetype> lastKept = keptPositions(last);
        if (stepsBack(lastKept, numbers) < stepsBack(kept, numbers))
            kept = lastKept;
    }
    ChapterHyperlinks result;
    result.notChapters = joined.notChapters;
    result.names.reserve(kept.size());
    result.links.reserve(kept.size());
    for (const qsizetype i : std::as_const(kept)) {
        result.names.append(joined.names.at(i));
        result.links.append(joined.links.at(i));
    }
    if (all)
        *all = std::move(joined);
    return result;
}

ContentsPage readContentsPage(const QString &url, const QString &code, const ContentsRule &rule, int timeout,
                              int _try)
{
    ContentsPage page;
    page.ruleError = ruleExpressionError(rule.model, rule.value, rule.regular);
    if (!page.ruleError.isEmpty())
        return page;
    OptionalResponse res = getHtmlRequests(url, timeout, _try);
    if (!res || !res->usable())
        return page;
    page.fetched = true;
    page.pages = 1;
    page.code = isAutoCode(code) ? getSiteCode(res) : code;
    HtmlDocumentPtr doc = parseHtml(getHtmlContent(*res, 1, page.code));
    page.refused = doc->refused();
    if (page.refused)
        return page;
    page.book = bookNameByRule(*doc, rule.bookModel, rule.bookTag, rule.bookAttr, rule.bookValue);
    page.meta = readBookMeta(*doc, res->url.isEmpty() ? url : res->url);
    const QStringList words = nextTextWords(rule.nextText);
    if (words.isEmpty()) {
        page.chapters = getChapterHyperlinks(*doc, url, rule.model, rule.name, rule.attribute, rule.value,
                                             rule.regular);
        page.all = page.chapters;
        return page;
    }

    QList<ChapterHyperlinks> lists;
    qsizetype links = 0;
    QSet<QString> seen{pageKey(url)};
    QString pageUrl = url;
    for (;;) {
        // Links resolve against the address asked for, as on a single contents page; the one that
        // answered after a redirect counts as read too.
        if (!res->url.isEmpty())
            seen.insert(pageKey(res->url));
        lists.append(getChapterHyperlinks(*doc, pageUrl, rule.model, rule.name, rule.attribute, rule.value,
                                          rule.regular));
        links += lists.last().links.size();
        const QString next = nextPageLink(*doc, pageUrl, words);
        if (next.isEmpty() || seen.contains(pageKey(next)))
            break;
        if (page.pages >= INT_MAX_CONTENTS_PAGES || links >= INT_MAX_CONTENTS_LINKS) {
            page.capped = true;
            break;
        }
        seen.insert(pageKey(next));
        res = getHtmlRequests(next, timeout, _try);
        if (!res || !res->usable()) {
            page.failed.append(next);
            break;
        }
        doc = parseHtml(getHtmlContent(*res, 1, page.code));
        if (doc->refused()) {
            // Too big to read: as good as a page that did not come, the contents would be partial.
            page.failed.append(next);
            break;
        }
        pageUrl = next;
        ++page.pages;
    }
    page.chapters = joinContentsPages(lists, &page.all);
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
