#include "capture/bookmeta.h"

#include "web/htmltree.h"
#include "web/url.h"

#include <QUrl>

namespace tess {

namespace {

// Runs of white space (line breaks, full-width blanks, no-break spaces) as one blank.
QString simplified(const QString &text, qsizetype max)
{
    QString out;
    out.reserve(qMin(text.size(), max));
    bool blank = false;
    for (const QChar c : text) {
        if (c.isSpace() || c == QChar(0x3000) || c == QChar(0xA0)) {
            blank = !out.isEmpty();
            continue;
        }
        if (blank)
            out += u' ';
        blank = false;
        out += c;
        if (out.size() >= max)
            break;
    }
    return out;
}

bool insideCode(const HtmlNode *node)
{
    for (const HtmlNode *p = node->parent; p; p = p->parent) {
        if (p->name == QLatin1String("script") || p->name == QLatin1String("style") ||
            p->name == QLatin1String("template"))
            return true;
    }
    return false;
}

// The author's name at the start of `text`: up to the first blank or separator.
QString nameAtStart(const QString &text)
{
    static const QString stops = QStringLiteral("|｜/／,，、;；【】[]()（）<>《》");
    qsizetype start = 0;
    while (start < text.size() && (text.at(start).isSpace() || text.at(start) == QChar(0x3000) ||
                                   text.at(start) == QChar(0xA0)))
        ++start;
    qsizetype end = start;
    while (end < text.size() && !text.at(end).isSpace() && text.at(end) != QChar(0x3000) &&
           text.at(end) != QChar(0xA0) && !stops.contains(text.at(end)))
        ++end;
    return text.mid(start, qMin(end - start, INT_BOOK_AUTHOR_MAX));
}

// The name after the first "作者：" of the page's text, or in the text that follows it when the
// marker stands alone ("<span>作者：</span><a>名字</a>").
QString authorFromText(const HtmlDocument &doc)
{
    bool waiting = false;
    int textsAfter = 0;
    for (const HtmlNode *node : doc.nodes()) {
        if (!node->isText() || node->comment || insideCode(node))
            continue;
        const QString &text = node->text;
        if (waiting) {
            const QString name = nameAtStart(text);
            if (!name.isEmpty())
                return name;
            if (!text.trimmed().isEmpty() || ++textsAfter > 3)
                waiting = false;
            continue;
        }
        qsizetype at = text.indexOf(QStringLiteral("作者："));
        if (at < 0)
            at = text.indexOf(QStringLiteral("作者:"));
        if (at < 0)
            continue;
        const qsizetype after = at + 3; // both markers are three characters
        const QString name = nameAtStart(text.mid(after));
        if (!name.isEmpty())
            return name;
        waiting = true;
        textsAfter = 0;
    }
    return QString();
}

} // namespace

BookMeta readBookMeta(const HtmlDocument &doc, const QString &pageUrl)
{
    BookMeta meta;
    for (const HtmlNode *node : doc.nodes()) {
        if (!node->isElement() || node->name != QLatin1String("meta"))
            continue;
        const QString property = node->attributeValue(QStringLiteral("property")).trimmed().toLower();
        if (!property.startsWith(QLatin1String("og:")))
            continue;
        const QString content = node->attributeValue(QStringLiteral("content"));
        auto take = [&](QString &field, qsizetype max) {
            if (field.isEmpty())
                field = simplified(content, max);
        };
        if (property == QLatin1String("og:novel:author"))
            take(meta.author, INT_BOOK_AUTHOR_MAX);
        else if (property == QLatin1String("og:description"))
            take(meta.description, INT_BOOK_DESCRIPTION_MAX);
        else if (property == QLatin1String("og:novel:category"))
            take(meta.category, INT_BOOK_FIELD_MAX);
        else if (property == QLatin1String("og:novel:status"))
            take(meta.status, INT_BOOK_FIELD_MAX);
        else if (property == QLatin1String("og:image") && meta.coverUrl.isEmpty()) {
            const QString link = content.trimmed();
            // A link with a scheme of its own ("data:", "javascript:") is no image of the site.
            const QString scheme = QUrl(link).scheme().toLower();
            const bool web = scheme.isEmpty() || scheme == QLatin1String("http") || scheme == QLatin1String("https");
            if (!link.isEmpty() && web) {
                const QString whole = getWholeURL(link, pageUrl);
                if (whole.startsWith(QLatin1String("http://")) || whole.startsWith(QLatin1String("https://")))
                    meta.coverUrl = whole;
            }
        }
    }
    if (meta.author.isEmpty())
        meta.author = authorFromText(doc);
    return meta;
}

} // namespace tess
