#include "ui/ruleinfo.h"

#include <QColor>
#include <QFont>
#include <QTextCharFormat>
#include <QTextCursor>

namespace tess {

QString ruleStyleColor(const QString &style)
{
    if (style == QLatin1String("blue"))
        return QStringLiteral("#0000FF");
    if (style == QLatin1String("red"))
        return QStringLiteral("#FF0000");
    if (style == QLatin1String("green"))
        return QStringLiteral("#008000");
    return QString();
}

void insertStyled(QTextCursor &cursor, const QString &text, const QString &style)
{
    QTextCharFormat format;
    if (style == QLatin1String("bold")) {
        QFont font(QStringLiteral("黑体"), 9);
        font.setBold(true);
        format.setFont(font);
    } else {
        const QString color = ruleStyleColor(style);
        if (!color.isEmpty())
            format.setForeground(QColor(color));
    }
    cursor.insertText(text, format);
}

void insertRule(QTextCursor &cursor, const QString &name, const QString &value, const QString &separator,
                int length)
{
    QString shown = value;
    if (length >= 0 && shown.size() > length) {
        int cut = length;
        // Never split a surrogate pair.
        if (cut > 0 && shown.at(cut - 1).isHighSurrogate())
            --cut;
        shown = shown.left(cut) + QStringLiteral("…");
    }
    insertStyled(cursor, QStringLiteral(" ") + name + separator, QStringLiteral("green"));
    insertStyled(cursor, shown, QStringLiteral("red"));
}

void insertRuleInfos(QTextCursor &cursor, int model, const QString &name, const QString &attr,
                     const QString &value, bool regular, int length, const QString &separator)
{
    switch (model) {
    case 0:
        insertRule(cursor, QStringLiteral("标签名"), name, separator, length);
        break;
    case 1:
        insertRule(cursor, QStringLiteral("属性名"), attr, separator, length);
        break;
    case 2:
        insertRule(cursor, QStringLiteral("属性名"), attr, separator, length);
        insertRule(cursor, QStringLiteral("值"), value, separator, length);
        break;
    case 3:
        insertRule(cursor, QStringLiteral("标签名"), name, separator, length);
        insertRule(cursor, QStringLiteral("属性名"), attr, separator, length);
        insertRule(cursor, QStringLiteral("值"), value, separator, length);
        break;
    case 4:
    case 5:
        insertRule(cursor, model == 4 ? QStringLiteral("链接关键字") : QStringLiteral("文本关键字"), value,
                   separator, length);
        if (regular)
            insertStyled(cursor, QStringLiteral(" 正则"), QStringLiteral("blue"));
        break;
    case 6: // the CSS selector
        insertRule(cursor, QStringLiteral("CSS选择器"), value, separator, length);
        break;
    default:
        break;
    }
}

} // namespace tess
