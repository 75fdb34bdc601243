#include "capture/contents.h"

#include "web/cssselector.h"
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

// The links a CSS selector picks: the a elements with an href that it matches or that lie inside
// an element it matches, in document order, each once (those that lead to no page are then left
// out and counted like the links of any rule).
QList<const HtmlNode *> selectedLinks(const HtmlDocument &doc, const QString &selector)
{
    QList<const HtmlNode *> links;
    const QList<const HtmlNode *> matched = CssSelector(selector).select(doc);
    if (matched.isEmpty())
        return links;
    // In document order a parent comes before its children: one pass marks every node inside.
    std::vector<char> inside(doc.nodes().size(), 0);
    for (const HtmlNode *m : matched)
        inside[size_t(m->order)] = 1;
    static const QString href = QStringLiteral("href");
    for (const HtmlNode *n : doc.nodes()) {
        if (n->parent && inside[size_t(n->parent->order)])
            inside[size_t(n->order)] = 1;
        if (inside[size_t(n->order)] && n->isElement() && n->name == QLatin1String("a") && n->hasAttribute(href))
            links.append(n);
    }
    return links;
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
    const QList<const HtmlNode *> nodes = model == INT_TAG_MODEL_CSS
                                              ? selectedLinks(doc, value)
                                              : selectTags(doc, model, name, attribute, value, regular);
    for (const HtmlNode *node : nodes) {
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

QString bookNameByRule(const HtmlDocument &doc, int model, const QString &name, const QString &attr,
                       const QString &value)
{
    if (model != INT_TAG_MODEL_CSS)
        return getBookName(doc, name, attr, value);
    const HtmlNode *node = CssSelector(value).first(doc);
    return node ? node->textContent().trimmed() : QString();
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
