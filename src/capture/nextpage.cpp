#include "capture/nextpage.h"

#include "web/url.h"

#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

namespace tess {

const QStringList STRS_NEXT_PAGE_TEXTS = {
    QStringLiteral("下一页"),
    QStringLiteral("下一頁"),
    QStringLiteral("下页"),
    QStringLiteral("next"),
};

namespace {

// The text with the blanks and marks around it removed: what a reader sees as the link's word.
QString linkWord(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && !text.at(start).isLetterOrNumber())
        ++start;
    while (end > start && !text.at(end - 1).isLetterOrNumber())
        --end;
    return text.mid(start, end - start);
}

bool isWebAddress(const QString &url)
{
    return url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// "javascript:", "mailto:" and the like: links that lead to no page. A host with a port
// ("h:8080/x") is not one of them.
bool hasOtherScheme(const QString &href)
{
    thread_local const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(?![0-9])"));
    const QRegularExpressionMatch m = scheme.match(href);
    if (!m.hasMatch())
        return false;
    const QString name = m.captured(1);
    return name.compare(QLatin1String("http"), Qt::CaseInsensitive) != 0 &&
           name.compare(QLatin1String("https"), Qt::CaseInsensitive) != 0;
}

} // namespace

QStringList nextTextWords(const QString &text)
{
    QStringList words;
    for (const QString &part : text.split(u'|')) {
        const QString word = part.trimmed();
        if (!word.isEmpty() && !words.contains(word))
            words.append(word);
    }
    return words;
}

QString nextTextValue(const QStringList &words)
{
    return nextTextWords(words.join(u'|')).join(u'|');
}

QString nextPageLink(const HtmlDocument &doc, const QString &pageUrl, const QStringList &words,
                     const QStringList &sites)
{
    QStringList wanted;
    for (const QString &w : words) {
        const QString word = linkWord(w);
        if (!word.isEmpty())
            wanted.append(word);
    }
    if (wanted.isEmpty())
        return QString();
    for (const HtmlNode *n : doc.nodes()) {
        if (!n->isElement() || n->name != QLatin1String("a"))
            continue;
        const QString href = n->attributeValue(QStringLiteral("href")).trimmed();
        if (href.isEmpty() || href.startsWith(u'#') || hasOtherScheme(href))
            continue;
        const QString word = linkWord(n->textContent());
        if (word.isEmpty())
            continue;
        bool match = false;
        for (const QString &w : std::as_const(wanted)) {
            if (word.compare(w, Qt::CaseInsensitive) == 0) {
                match = true;
                break;
            }
        }
        if (!match)
            continue;
        const QString link = getWholeURL(href, pageUrl);
        if (!isWebAddress(link))
            continue;
        if (sites.isEmpty() ||
            std::any_of(sites.cbegin(), sites.cend(), [&](const QString &site) { return sameSite(link, site); }))
            return link;
    }
    return QString();
}

QString pageKey(const QString &url)
{
    const QUrl parsed(url.trimmed());
    if (!parsed.isValid() || parsed.isRelative())
        return url.trimmed();
    return parsed.adjusted(QUrl::RemoveFragment | QUrl::NormalizePathSegments | QUrl::StripTrailingSlash)
        .toString(QUrl::FullyEncoded);
}

} // namespace tess
