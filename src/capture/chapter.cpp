#include "capture/chapter.h"

#include "capture/texttools.h"
#include "web/fetch.h"
#include "web/tags.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace tess {

const QStringList STRS_COMBOBOX_PAGES_MODEL = {
    QStringLiteral("插入后缀页"),
    QStringLiteral("顺序页数"),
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

} // namespace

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
    // Chapter text values are always plain text, never expressions.
    const TagSelection selection = getTagsFromHTML(html, model, name, attribute, value, 0);
    QString raw;
    for (const HtmlNode *node : selection.nodes) {
        raw += u'\n';
        raw += deleteHtmlTag(node->html());
    }
    return getHandleText(raw, op, ahead, behind, expression1, expression2, regular);
}

ChapterTexts getChapterTexts(const QString &url, const QString &code, int model, const QString &name,
                             const QString &attribute, const QString &value, int page, int pageModel,
                             int count, const QString &pagePart, int op, int ahead, int behind,
                             const QString &expression1, const QString &expression2, int regular)
{
    ChapterTexts result;
    result.urls = getChapterPageUrls(url, page, pageModel, count, pagePart);
    for (const QString &pageUrl : std::as_const(result.urls)) {
        const OptionalResponse res = getHtmlRequests(pageUrl);
        if (!res) {
            result.failed.append(pageUrl);
            result.texts.append(QString());
            continue;
        }
        // Error pages are searched like any page: the length check decides.
        const QString html = getHtmlContent(*res, 1, code);
        result.texts.append(getPageText(html, model, name, attribute, value, op, ahead, behind, expression1,
                                        expression2, regular));
    }
    return result;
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
    // The file name comes from the task's rows; it must stay one name inside the save folder.
    const QString &filename = rules.filename;
    if (filename.isEmpty() || filename == QLatin1String(".") || filename == QLatin1String("..") ||
        filename.contains(u'/') || filename.contains(u'\\'))
        return false;
    const ChapterTexts texts = getChapterTexts(
        url, rules.ContentCode, rules.ContentModel, rules.ContentTagName, rules.ContentAttrName,
        rules.ContentAttrValue, rules.ContentPage, rules.PageModel, rules.ContentPage, rules.PageUrl,
        rules.TrimModel, rules.DelAhead, rules.DelBehind, rules.CleanAd1, rules.CleanAd2, rules.AdRegular);
    if (!isCapturedText(texts))
        return false;
    QString text = joinChapterText(texts);
    // Pages indent with &nbsp;, which GBK, GB2312 and BIG5 cannot hold: written there as blanks,
    // instead of failing every chapter of the book.
    const QChar noBreakSpace(0x00A0);
    if (text.contains(noBreakSpace) && !canEncodeText(QString(noBreakSpace), rules.code))
        text.replace(noBreakSpace, u' ');
    return saveTextFile(QDir(rules.save).filePath(filename), text, rules.code);
}

} // namespace tess
