#include "sites/inifile.h"

#include <QSet>
#include <QStringDecoder>

namespace tess {

std::optional<QString> IniSection::value(const QString &key) const
{
    for (const IniEntry &e : entries) {
        if (e.key == key)
            return e.value;
    }
    return std::nullopt;
}

const IniSection *IniDocument::section(const QString &name) const
{
    for (const IniSection &s : sections) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

namespace {

// Lines as a text-mode reader sees them: "\r\n", "\n" and "\r" all end a line.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\n' || c == u'\r') {
            lines << text.mid(start, i - start);
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

qsizetype indentOf(const QString &line)
{
    qsizetype i = 0;
    while (i < line.size() && line[i].isSpace())
        ++i;
    return i;
}

QString lineError(int number, const QString &what)
{
    return QStringLiteral("第 %1 行%2").arg(number).arg(what);
}

} // namespace

std::optional<IniDocument> parseIni(const QString &text, QString *error)
{
    auto fail = [error](const QString &reason) -> std::optional<IniDocument> {
        if (error)
            *error = reason;
        return std::nullopt;
    };

    IniDocument doc;
    IniSection *current = nullptr;
    // The value being read as lines, joined when the next entry or section begins.
    QStringList *valueLines = nullptr;
    QList<QStringList> pending; // lines of each entry of the current section
    qsizetype indentLevel = 0;
    QSet<QString> sectionNames;
    QSet<QString> keys;

    auto finishSection = [&]() {
        if (!current)
            return;
        for (qsizetype i = 0; i < current->entries.size(); ++i) {
            QString joined = pending[i].join(u'\n');
            // Trailing empty lines belong to no value.
            while (joined.endsWith(u'\n'))
                joined.chop(1);
            current->entries[i].value = joined;
        }
        pending.clear();
    };

    const QStringList lines = splitLines(text);
    for (int number = 1; number <= lines.size(); ++number) {
        const QString &line = lines[number - 1];
        const QString stripped = line.trimmed();
        const bool comment = stripped.startsWith(u'#') || stripped.startsWith(u';');
        if (stripped.isEmpty() || comment) {
            // An empty line inside a value stays part of it when a continuation follows.
            if (!comment && valueLines)
                valueLines->append(QString());
            continue;
        }
        const qsizetype indent = indentOf(line);
        if (valueLines && indent > indentLevel) {
            valueLines->append(stripped);
            continue;
        }
        indentLevel = indent;
        if (stripped.startsWith(u'[')) {
            const qsizetype close = stripped.lastIndexOf(u']');
            if (close > 1) {
                const QString name = stripped.mid(1, close - 1);
                if (sectionNames.contains(name))
                    return fail(lineError(number, QStringLiteral("：节“%1”重复").arg(name)));
                finishSection();
                sectionNames.insert(name);
                doc.sections.append(IniSection{name, {}});
                current = &doc.sections.last();
                keys.clear();
                valueLines = nullptr;
                continue;
            }
        }
        if (!current)
            return fail(lineError(number, QStringLiteral("：第一个节之前有内容")));
        // The key runs up to the first "=" or ":".
        qsizetype sign = -1;
        for (qsizetype i = 0; i < stripped.size(); ++i) {
            if (stripped[i] == u'=' || stripped[i] == u':') {
                sign = i;
                break;
            }
        }
        if (sign < 0)
            return fail(lineError(number, QStringLiteral("：不是“键 = 值”的形式")));
        const QString key = stripped.left(sign).trimmed();
        if (key.isEmpty())
            return fail(lineError(number, QStringLiteral("：缺少键名")));
        if (keys.contains(key))
            return fail(lineError(number, QStringLiteral("：节“%1”中的键“%2”重复").arg(current->name, key)));
        keys.insert(key);
        current->entries.append(IniEntry{key, QString()});
        pending.append(QStringList{stripped.mid(sign + 1).trimmed()});
        valueLines = &pending.last();
    }
    finishSection();
    return doc;
}

std::optional<IniDocument> parseIniBytes(const QByteArray &bytes, QString *error)
{
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    if (data.contains('\0')) {
        if (error)
            *error = QStringLiteral("文件含有二进制数据，不是文本文件");
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(data);
    if (decoder.hasError()) {
        if (error)
            *error = QStringLiteral("文件不是 UTF-8 编码的文本");
        return std::nullopt;
    }
    return parseIni(text, error);
}

QByteArray writeIni(const IniDocument &document)
{
    QString text;
    for (const IniSection &s : document.sections) {
        text += u'[' + s.name + QStringLiteral("]\r\n");
        for (const IniEntry &e : s.entries) {
            QString value = e.value;
            value.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
            text += e.key + QStringLiteral(" = ") + value.replace(u'\n', QStringLiteral("\r\n\t")) + QStringLiteral("\r\n");
        }
        text += QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

} // namespace tess
