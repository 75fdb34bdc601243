#pragma once
// The INI dialect of the rule exchange file. It is the dialect of Python's configparser with
// interpolation off and keys kept as written, so files travel to and from scripts unchanged:
//   reading: "key = value" or "key: value" (blanks around the sign ignored), full-line comments
//   beginning with "#" or ";", empty lines ignored, continuation lines indented deeper than their
//   entry joined with line breaks, values otherwise verbatim; an entry before the first section,
//   a repeated section or a repeated key in one section makes the file unreadable.
//   writing: "key = value", further lines of a value on lines of their own beginning with a tab,
//   an empty line after every section, CR LF line ends, UTF-8 without a byte-order mark.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace tess {

struct IniEntry {
    QString key;
    QString value;
};

struct IniSection {
    QString name;
    QList<IniEntry> entries;

    // The value of a key, nothing when the section has no such entry.
    std::optional<QString> value(const QString &key) const;
    void add(const QString &key, const QString &value) { entries.append({key, value}); }
};

struct IniDocument {
    QList<IniSection> sections;

    // The section of that exact name, nullptr when there is none.
    const IniSection *section(const QString &name) const;
};

// Parses text already decoded. On a layout error gives nothing and sets `error` (Chinese, with
// the line number).
std::optional<IniDocument> parseIni(const QString &text, QString *error = nullptr);

// Decodes bytes as UTF-8 (a leading byte-order mark is dropped) and parses them. Bytes that are
// not UTF-8 text (invalid sequences, NUL bytes) are refused with a reason.
std::optional<IniDocument> parseIniBytes(const QByteArray &bytes, QString *error = nullptr);

// The file form of a document.
QByteArray writeIni(const IniDocument &document);

} // namespace tess
