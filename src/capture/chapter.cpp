#include "capture/chapter.h"

#include "capture/illustrations.h"
#include "capture/nextpage.h"
#include "capture/texttools.h"
#include "web/fetch.h"
#include "web/htmltree.h"
#include "web/tags.h"
#include "web/url.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSemaphore>

namespace tess {

const QStringList STRS_COMBOBOX_PAGES_MODEL = {
    QStringLiteral("插入后缀页"),
    QStringLiteral("顺序页数"),
    QStringLiteral("下一页链接"),
};

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Decimal addition on digit strings: numbers in addresses may be longer than any integer type.
QString addDecimal(const QString &digits, qint64 step)
{
    const QString add = QString::number(step);
    QString out;
    out.reserve(digits.size() + 1);
    int carry = 0;
    qsizetype i = digits.size() - 1;
    qsizetype j = add.size() - 1;
    while (i >= 0 || j >= 0 || carry) {
        int sum = carry;
        if (i >= 0)
            sum += digits.at(i--).unicode() - u'0';
        if (j >= 0)
            sum += add.at(j--).unicode() - u'0';
        out.prepend(QChar(u'0' + sum % 10));
        carry = sum / 10;
    }
    return out;
}

// Treating a page (parse, selection, plain text) costs some ten times its size at its peak. The
// pages that capture workers treat at once share this budget, in units of 512 Ki characters: any
// number of workers on pages near the cap stays within a few hundred MiB.
constexpr int kTreatBudgetUnits = 48;
constexpr qsizetype kTreatUnitChars = qsizetype(512) << 10;

QSemaphore &treatBudget()
{
    static QSemaphore budget(kTreatBudgetUnits);
    return budget;
}

} // namespace

QList<const HtmlNode *> outermostNodes(const QList<const HtmlNode *> &nodes)
{
    // In document order a node inside an earlier kept node is inside the last kept one: a kept
    // node's subtree is one unbroken run, and anything kept within that run would itself lie inside.
    QList<const HtmlNode *> kept;
    const HtmlNode *last = nullptr;
    for (const HtmlNode *node : nodes) {
        bool inside = false;
        if (last) {
            for (const HtmlNode *up = node->parent; up; up = up->parent) {
                if (up == last) {
                    inside = true;
                    break;
                }
            }
        }
        if (!inside) {
            kept.append(node);
            last = node;
        }
    }
    return kept;
}

QString increaseLastNumber(const QString &text, qint64 step, bool *found)
{
    qsizetype end = text.size();
    while (end > 0 && !isAsciiDigit(text.at(end - 1)))
        --end;
    if (end == 0) {
        if (found)
            *found = false;
        return text;
    }
    qsizetype start = end;
    while (start > 0 && isAsciiDigit(text.at(start - 1)))
        --start;
    if (found)
        *found = true;
    return text.left(start) + addDecimal(text.mid(start, end - start), step) + text.mid(end);
}

QStringList getChapterPageUrls(const QString &url, int page, int pageModel, int count,
                               const QString &pagePart)
{
    QStringList urls{url};
    if (page == 0 || count <= 1)
        return urls;
    thread_local const QRegularExpression extension(QStringLiteral("\\.\\w+$"),
                                                    QRegularExpression::UseUnicodePropertiesOption);
    for (int k = 2; k <= count; ++k) {
        bool found = false;
        if (pageModel == 0) {
            if (pagePart.isEmpty())
                break; // every further page would be the first one again
            const QString part = increaseLastNumber(pagePart, k - 2, &found);
            if (!found && k > 2)
                break; // the part holds no number to count on
            const QRegularExpressionMatch m = extension.match(url);
            if (m.hasMatch())
                urls.append(url.left(m.capturedStart()) + part + url.mid(m.capturedStart()));
            else
                urls.append(url + part);
        } else if (pageModel == 1) {
            const QString next = increaseLastNumber(url, k - 1, &found);
            if (!found)
                break;
            urls.append(next);
        } else {
            break;
        }
    }
    return urls;
}

QString getPageText(const QString &html, int model, const QString &name, const QString &attribute,
                    const QString &value, int op, int ahead, int behind, const QString &expression1,
                    const QString &expression2, int regular)
{
    return getPageText(*parseHtmlForText(html), model, name, attribute, value, op, ahead, behind, expression1,
                       expression2, regular);
}

QString getPageText(const HtmlDocument &doc, int model, const QString &name, const QString &attribute,
                    const QString &value, int op, int ahead, int behind, const QString &expression1,
                    const QString &expression2, int regular)
{
    // Chapter text values are always plain text, never expressions.
    const QList<const HtmlNode *> nodes = selectTags(doc, model, name, attribute, value, 0);
    QString raw;
    for (const HtmlNode *node : outermostNodes(nodes)) {
        raw += u'\n';
        // A comment the rule picked by its text is meant for that text (sites hide chapter text in
        // comments); written back as markup it would be a comment again and give nothing.
        if (node->comment) {
            raw += deleteHtmlTag(node->text);
        } else if (const std::optional<QString> plain = node->plainText()) {
            raw += *plain; // the text deleteHtmlTag would give, without writing and parsing the markup again
        } else {
            raw += deleteHtmlTag(node->html());
        }
    }
    return getHandleText(raw, op, ahead, behind, expression1, expression2, regular);
}

ChapterTexts getChapterTexts(const QString &url, const QString &code, int model, const QString &name,
                             const QString &attribute, const QString &value, int page, int pageModel,
                             int count, const QString &pagePart, int op, int ahead, int behind,
                             const QString &expression1, const QString &expression2, int regular,
                             const FetchLimits &limits, const PageFollow &follow, const HttpResponse *firstPage,
                             bool images)
{
    ChapterTexts result;
    const bool following = page != 0 && count >= 2 && pageModel == INT_PAGE_MODEL_NEXT_LINK;
    const int most = following ? qBound(1, count, INT_MAX_NEXT_PAGES) : 0;
    const QStringList words =
        following ? (follow.nextText.trimmed().isEmpty() ? STRS_NEXT_PAGE_TEXTS : nextTextWords(follow.nextText))
                  : QStringList();
    const QStringList counted =
        following ? QStringList{url} : getChapterPageUrls(url, page, pageModel, count, pagePart);

    // Pages that end the chapter when a next link leads there.
    QSet<QString> seen;
    if (following) {
        if (!follow.contentsUrl.isEmpty())
            seen.insert(pageKey(follow.contentsUrl));
        if (!follow.nextChapterUrl.isEmpty())
            seen.insert(pageKey(follow.nextChapterUrl));
    }

    // Next links lead only within the chapter's site: its host, or another host of its domain.
    QStringList sites;
    if (following)
        sites.append(url);

    QString pageUrl = counted.value(0);
    for (qsizetype k = 0; !pageUrl.isEmpty(); ++k) {
        const QString current = pageUrl;
        pageUrl = following ? QString() : counted.value(k + 1);
        if (following)
            seen.insert(pageKey(current));
        FetchFailure failure;
        const OptionalResponse res =
            k == 0 && firstPage ? OptionalResponse(*firstPage)
                                : getHtmlRequests(current, limits.timeout, limits.tries, &failure, limits.control);
        if (!res) {
            result.urls.append(current);
            result.failed.append(current);
            result.texts.append(QString());
            result.error = QStringLiteral("%1：%2").arg(current, failure.error);
            result.deterministic = failure.deterministic;
            continue;
        }
        if (k > 0) {
            // A further page that is not there ends the chapter; one the server failed to make
            // would leave the chapter half, so it fails the chapter like a page never fetched.
            if (res->status == 404 || res->status == 410) {
                // A next link that leads nowhere is no page of the chapter.
                if (!following) {
                    result.urls.append(current);
                    result.texts.append(QString());
                }
                break;
            }
            if (res->status >= 500) {
                result.urls.append(current);
                result.failed.append(current);
                result.texts.append(QString());
                result.error = QStringLiteral("%1：HTTP %2").arg(current).arg(res->status);
                continue;
            }
        }
        result.urls.append(current);
        // A first page that moved to another site takes the chapter's next links along.
        if (following && k == 0 && !res->url.isEmpty() && !sameSite(res->url, url))
            sites.append(res->url);
        // Error pages are searched like any page: the length check decides.
        const QString pageAddress = res->url.isEmpty() ? current : res->url;
        const QString html = images ? markImagesInHtml(getHtmlContent(*res, 1, code), pageAddress)
                                    : getHtmlContent(*res, 1, code);
        const TreatedPage treated = treatChapterPage(html, model, name, attribute, value, op, ahead, behind,
                                                     expression1, expression2, regular,
                                                     words, pageAddress, sites);
        if (treated.refused) {
            result.failed.append(current);
            result.texts.append(QString());
            result.error = QStringLiteral("%1：%2").arg(current, STR_HTML_TOO_MANY_ELEMENTS);
            result.deterministic = true;
            continue;
        }
        // A page a next link led to that holds none of the chapter's text (a "last chapter" notice,
        // a page of the site's own) is not part of the chapter.
        // Nor is a page whose text was read already: a link back to a page under another query
        // ("1.html?from=2"), or a site that answers every page beyond the last with the first.
        if (following && k > 0 && (treated.text.isEmpty() || result.texts.contains(treated.text))) {
            result.urls.removeLast();
            break;
        }
        result.texts.append(treated.text);
        if (!following)
            continue;
        // The page that answered may stand at another address after a redirect.
        if (!res->url.isEmpty())
            seen.insert(pageKey(res->url));
        if (treated.next.isEmpty() || seen.contains(pageKey(treated.next)))
            break;
        if (result.urls.size() >= most) {
            result.capped = true;
            break;
        }
        pageUrl = treated.next;
    }
    return result;
}

TreatedPage treatChapterPage(const QString &html, int model, const QString &name, const QString &attribute,
                             const QString &value, int op, int ahead, int behind, const QString &expression1,
                             const QString &expression2, int regular, const QStringList &nextWords,
                             const QString &pageUrl, const QStringList &nextSites)
{
    const int units = int(qMin<qsizetype>(kTreatBudgetUnits, 1 + html.size() / kTreatUnitChars));
    treatBudget().acquire(units);
    const QSemaphoreReleaser release(treatBudget(), units);
    TreatedPage page;
    const HtmlDocumentPtr doc = parseHtmlForText(html);
    page.refused = doc->refused();
    if (!page.refused) {
        page.text = getPageText(*doc, model, name, attribute, value, op, ahead, behind, expression1, expression2, regular);
        // Found while the page is parsed: a page is parsed once, whatever it is used for.
        if (!nextWords.isEmpty())
            page.next = nextPageLink(*doc, pageUrl, nextWords, nextSites);
    }
    return page;
}

qsizetype characterCount(const QString &text)
{
    qsizetype n = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate())
            ++i;
        ++n;
    }
    return n;
}

bool isCapturedText(const ChapterTexts &texts)
{
    return !texts.texts.isEmpty() && characterCount(texts.texts.first()) >= INT_MIN_COUNT_ERR_TEXT;
}

QString joinChapterText(const ChapterTexts &texts)
{
    return texts.texts.join(u'\n');
}

bool captureChapterText(const QString &url, const CaptureRuleList &rules)
{
    return captureChapter(url, rules).ok;
}

ChapterCapture captureChapter(const QString &url, const CaptureRuleList &rules)
{
    ChapterCapture outcome;
    // The file name comes from the task's rows; it must stay one name inside the save folder.
    const QString &filename = rules.filename;
    if (filename.isEmpty() || filename == QLatin1String(".") || filename == QLatin1String("..") ||
        filename.contains(u'/') || filename.contains(u'\\')) {
        outcome.error = QStringLiteral("章节文件名不正确：%1").arg(filename);
        outcome.deterministic = true;
        return outcome;
    }
    const ChapterTexts texts = getChapterTexts(
        url, rules.ContentCode, rules.ContentModel, rules.ContentTagName, rules.ContentAttrName,
        rules.ContentAttrValue, rules.ContentPage, rules.PageModel, rules.ContentPage, rules.PageUrl,
        rules.TrimModel, rules.DelAhead, rules.DelBehind, rules.CleanAd1, rules.CleanAd2, rules.AdRegular,
        FetchLimits{rules.timeout, rules.tries, rules.control.get()},
        PageFollow{rules.PageNext, rules.contentsUrl, rules.nextChapterUrl}, nullptr, rules.images);
    if (!texts.failed.isEmpty()) {
        outcome.error = texts.error;
        outcome.deterministic = texts.deterministic;
        return outcome;
    }
    // A chapter of illustrations alone (light novels' "插图" chapters) has no text to count.
    if (!isCapturedText(texts) && !(rules.images && hasImageLine(texts.texts.value(0)))) {
        outcome.error = QStringLiteral("正文过短（少于%1个字）").arg(INT_MIN_COUNT_ERR_TEXT);
        return outcome;
    }
    // A character the output encoding cannot hold is written as a near form or "?": one bullet
    // must not keep a whole book from being made.
    QString joined = joinChapterText(texts);
    if (rules.images) {
        const ImageFetch fetched = fetchChapterImages(joined, rules.save, chapterNumberOfFile(filename), rules.timeout,
                                                      rules.tries, rules.control.get());
        joined = fetched.text;
        outcome.imagesMissing = fetched.missing;
    }
    const QString text = replaceUnencodable(joined, rules.code, &outcome.replaced);
    QString reason;
    if (!saveTextFile(QDir(rules.save).filePath(filename), text, rules.code, &reason)) {
        outcome.error = reason;
        outcome.writeFailed = true;
        return outcome;
    }
    outcome.ok = true;
    if (texts.capped)
        outcome.cappedPages = int(texts.urls.size());
    return outcome;
}

} // namespace tess
