#include "ui/look.h"

#include <QWidget>

namespace tess {

QString enabledTextColourSheet(const QString &type, const QString &colour, const QString &rest)
{
    QString sheet;
    if (!rest.isEmpty())
        sheet = QStringLiteral("%1 { %2 } ").arg(type, rest);
    return sheet + QStringLiteral("%1:enabled { color: %2; }").arg(type, colour);
}

void setEnabledTextColour(QWidget *widget, const QString &colour, const QString &rest)
{
    widget->setStyleSheet(enabledTextColourSheet(QString::fromLatin1(widget->metaObject()->className()), colour, rest));
}

} // namespace tess
