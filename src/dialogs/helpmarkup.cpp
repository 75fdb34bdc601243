#include "dialogs/helpmarkup.h"

#include <QHash>
#include <QStringList>

namespace tess {

namespace {

bool isNameStart(QChar c) { return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')); }

bool isVoid(const QString &name)
{
    static const QStringList voids = {QStringLiteral("br"),   QStringLiteral("hr"),    QStringLiteral("img"),
                                      QStringLiteral("meta"), QStringLiteral("input"), QStringLiteral("link"),
                                      QStringLiteral("area"), QStringLiteral("base"),  QStringLiteral("col"),
                                      QStringLiteral("embed"), QStringLiteral("source"), QStringLiteral("wbr")};
    return voids.contains(name);
}

QString decodeEntities(const QString &text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    static const QHash<QString, QString> named = {
        {QStringLiteral("amp"), QStringLiteral("&")},  {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},   {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")}, {QStringLiteral("nbsp"), QString(QChar(0xA0))},
    };
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&')) {
            out += text.at(i);
            continue;
        }
        const qsizetype semi = text.indexOf(QLatin1Char(';'), i + 1);
        if (semi < 0 || semi - i > 10) {
            out += text.at(i);
            continue;
        }
        const QString body = text.mid(i + 1, semi - i - 1);
        QString replacement;
        if (body.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const uint code = body.startsWith(QLatin1String("#x"), Qt::CaseInsensitive) ? body.mid(2).toUInt(&ok, 16)
                                                                                       : body.mid(1).toUInt(&ok, 10);
            if (ok && code > 0 && code <= 0x10FFFF)
                replacement = QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
        } else if (named.contains(body)) {
            replacement = named.value(body);
        }
        if (replacement.isEmpty()) {
            out += text.at(i);
            continue;
        }
        out += replacement;
        i = semi;
    }
    return out;
}

struct Tag {
    bool end = false;
    bool selfClosing = false;
    QString name;
    QList<QPair<QString, QString>> attributes;
    qsizetype next = 0; // position after '>'
};

// Reads a tag starting at `pos` ('<'); false when it is not a tag (then '<' is text).
bool readTag(const QString &s, qsizetype pos, Tag &tag)
{
    qsizetype i = pos + 1;
    if (i < s.size() && s.at(i) == QLatin1Char('/')) {
        tag.end = true;
        ++i;
    }
    if (i >= s.size() || !isNameStart(s.at(i)))
        return false;
    const qsizetype nameStart = i;
    while (i < s.size() && !s.at(i).isSpace() && s.at(i) != QLatin1Char('>') && s.at(i) != QLatin1Char('/'))
        ++i;
    tag.name = s.mid(nameStart, i - nameStart).toLower();
    for (;;) {
        while (i < s.size() && s.at(i).isSpace())
            ++i;
        if (i >= s.size())
            return false; // a tag that never ends is text
        if (s.at(i) == QLatin1Char('>')) {
            tag.next = i + 1;
            return true;
        }
        if (s.at(i) == QLatin1Char('/')) {
            if (i + 1 < s.size() && s.at(i + 1) == QLatin1Char('>')) {
                tag.selfClosing = true;
                tag.next = i + 2;
                return true;
            }
            ++i;
            continue;
        }
        const qsizetype an = i;
        while (i < s.size() && !s.at(i).isSpace() && s.at(i) != QLatin1Char('=') && s.at(i) != QLatin1Char('>')
               && !(s.at(i) == QLatin1Char('/') && i + 1 < s.size() && s.at(i + 1) == QLatin1Char('>')))
            ++i;
        const QString attrName = s.mid(an, i - an).toLower();
        while (i < s.size() && s.at(i).isSpace())
            ++i;
        QString value;
        if (i < s.size() && s.at(i) == QLatin1Char('=')) {
            ++i;
            while (i < s.size() && s.at(i).isSpace())
                ++i;
            if (i < s.size() && (s.at(i) == QLatin1Char('"') || s.at(i) == QLatin1Char('\''))) {
                const QChar quote = s.at(i);
                const qsizetype close = s.indexOf(quote, i + 1);
                if (close < 0)
                    return false;
                value = s.mid(i + 1, close - i - 1);
                i = close + 1;
            } else {
                const qsizetype vs = i;
                while (i < s.size() && !s.at(i).isSpace() && s.at(i) != QLatin1Char('>'))
                    ++i;
                value = s.mid(vs, i - vs);
            }
        }
        if (!attrName.isEmpty())
            tag.attributes.append({attrName, decodeEntities(value)});
    }
}

} // namespace

QList<HelpNode> parseHelpMarkup(const QString &text)
{
    QList<HelpNode> nodes;
    QString pending;          // text at the top level, or inside the open element
    QStringList open;         // names of the open elements, outermost first
    HelpNode current;         // the open top-level element
    auto flushTopText = [&]() {
        if (!pending.isEmpty())
            nodes.append({false, QString(), {}, decodeEntities(pending)});
        pending.clear();
    };
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('<')) {
            pending += c;
            ++i;
            continue;
        }
        if (text.mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype close = text.indexOf(QLatin1String("-->"), i + 4);
            i = close < 0 ? text.size() : close + 3;
            continue;
        }
        if (text.mid(i, 2) == QLatin1String("<!") || text.mid(i, 2) == QLatin1String("<?")) {
            const qsizetype close = text.indexOf(QLatin1Char('>'), i);
            i = close < 0 ? text.size() : close + 1;
            continue;
        }
        Tag tag;
        if (!readTag(text, i, tag)) {
            pending += c;
            ++i;
            continue;
        }
        i = tag.next;
        if (tag.end) {
            const qsizetype at = open.lastIndexOf(tag.name);
            if (at < 0)
                continue; // stray end tag
            open.resize(at);
            if (open.isEmpty()) {
                current.text = decodeEntities(pending);
                pending.clear();
                nodes.append(current);
                current = HelpNode();
            }
            continue;
        }
        if (open.isEmpty()) {
            flushTopText();
            current = HelpNode{true, tag.name, tag.attributes, QString()};
            if (tag.selfClosing || isVoid(tag.name)) {
                nodes.append(current);
                current = HelpNode();
            } else {
                open.append(tag.name);
            }
        } else if (!tag.selfClosing && !isVoid(tag.name)) {
            open.append(tag.name);
        }
    }
    if (!open.isEmpty()) {
        current.text = decodeEntities(pending);
        nodes.append(current);
    } else {
        flushTopText();
    }
    return nodes;
}

QString restoreHelpTags(QString text)
{
    for (int k = 0; k < STRS_OLD_TAGS.size(); ++k)
        text.replace(STRS_OLD_TAGS[k], STRS_RESTORE_TAGS[k]);
    return text;
}

HelpFormat helpFormat(const HelpNode &node)
{
    HelpFormat f;
    for (const auto &[name, value] : node.attributes) {
        if (name == QLatin1String("name")) {
            f.family = value;
        } else if (name == QLatin1String("size")) {
            bool ok = false;
            const int size = value.trimmed().toInt(&ok);
            if (ok)
                f.size = std::clamp(size, 4, 50);
            else
                f.sizeValid = false;
        } else if (name == QLatin1String("color")) {
            f.color = value;
        } else if (name == QLatin1String("bold")) {
            f.bold = !value.isEmpty();
        }
    }
    return f;
}

} // namespace tess
