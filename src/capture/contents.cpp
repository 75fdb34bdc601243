#include "capture/contents.h"

#include "web/tags.h"
#include "web/url.h"

#include <QRegularExpression>
#include <QSet>

namespace tess {

namespace {

QString nodeText(const HtmlNode *node)
{
    return node->isText() ? node->text : node->textContent();
}

QString firstText(const HtmlDocument &doc, const QString &tag)
{
    const HtmlNode *node = firstTag(doc, tag, QString(), QString());
    return node ? node->textContent() : QString();
}

} // namespace

bool isChapterLink(const QString &link)
{
    const QString l = link.trimmed();
    if (l.isEmpty() || l.startsWith(u'#'))
        return false;
    for (const QLatin1String scheme : {QLatin1String("javascript:"), QLatin1String("mailto:"), QLatin1String("tel:"),
                                       QLatin1String("data:")}) {
        if (l.startsWith(scheme, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

ChapterHyperlinks getChapterHyperlinks(const QString &html, const QString &url, int model,
                                       const QString &name, const QString &attribute, const QString &value,
                                       int regular)
{
    return getChapterHyperlinks(*parseHtml(html), url, model, name, attribute, value, regular);
}

ChapterHyperlinks getChapterHyperlinks(const HtmlDocument &doc, const QString &url, int model,
                                       const QString &name, const QString &attribute, const QString &value,
                                       int regular)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    ChapterHyperlinks result;
    for (const HtmlNode *node : selectTags(doc, model, name, attribute, value, regular)) {
        QString link;
        if (node->isElement())
            link = node->attributeValue(QStringLiteral("href"));
        if (link.isEmpty())
            link = getDownSubtagContent(node);
        if (link.isEmpty())
            link = getUpSubtagContent(node->parent);
        // A tag without any link (a volume heading among the chapters) is no link at all; an
        // empty href ("<a href>") is one that leads nowhere.
        if (link.isEmpty() && !(node->isElement() && node->hasAttribute(QStringLiteral("href"))))
            continue;
        if (!isChapterLink(link)) {
            ++result.notChapters;
            continue;
        }
        result.links.append(getWholeURL(link, url));
        result.names.append(nodeText(node).remove(lineBreaks));
    }
    return result;
}

QString getBookName(const QString &html, const QString &name, const QString &attr, const QString &value)
{
    if (name.isEmpty() && attr.isEmpty() && value.isEmpty())
        return QString();
    return getBookName(*parseHtml(html), name, attr, value);
}

QString getBookName(const HtmlDocument &doc, const QString &name, const QString &attr, const QString &value)
{
    if (name.isEmpty() && attr.isEmpty() && value.isEmpty())
        return QString();
    const HtmlNode *node = firstTag(doc, name, attr, value);
    QString candidate = node ? node->textContent() : QString();
    if (candidate.isEmpty() && name == QLatin1String("h2") && attr.isEmpty() && value.isEmpty()) {
        candidate = firstText(doc, QStringLiteral("h1"));
        if (candidate.isEmpty())
            candidate = firstText(doc, QStringLiteral("h3"));
    }
    return candidate.trimmed();
}

QStringList stringListCleanRepeat(const QStringList &list)
{
    QStringList out;
    QSet<QString> seen;
    seen.reserve(list.size());
    for (const QString &text : list) {
        if (!seen.contains(text)) {
            seen.insert(text);
            out.append(text);
        }
    }
    return out;
}

} // namespace tess
