#pragma once
// The simple markup of the help and readme files: top-level elements are runs of text whose
// attributes (name, size, color, bold) set their format; text outside elements is plain.
// "〖" and "〗" stand for "<" and ">" that are to be seen.

#include <QList>
#include <QPair>
#include <QString>

namespace tess {

inline const QStringList STRS_OLD_TAGS = {QStringLiteral("〖"), QStringLiteral("〗")};
inline const QStringList STRS_RESTORE_TAGS = {QStringLiteral("<"), QStringLiteral(">")};

struct HelpNode {
    bool element = false;
    QString name;                                 // element name, lower case
    QList<QPair<QString, QString>> attributes;    // names lower case, in order
    QString text;                                 // all text inside (nested elements included)
};

// Splits a file's text into its top-level nodes. Lenient: unclosed elements end at the end of
// the text, stray end tags are dropped, comments are skipped, common entities are decoded.
QList<HelpNode> parseHelpMarkup(const QString &text);

// Turns the bracket stand-ins back into angle brackets.
QString restoreHelpTags(QString text);

// The format of an element, from the defaults ("宋体", 12, "black", not bold) and its attributes.
struct HelpFormat {
    QString family = QStringLiteral("宋体");
    int size = 12;
    QString color = QStringLiteral("black");
    bool bold = false;
    bool sizeValid = true; // false when `size` was not a whole number
};
HelpFormat helpFormat(const HelpNode &node);

} // namespace tess
