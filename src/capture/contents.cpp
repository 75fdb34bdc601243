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
        if (link.isEmpty())
            continue;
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
