#include "ui/look.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QScrollBar>
#include <QStyle>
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

namespace {

void widenPopup(QComboBox *box)
{
    QAbstractItemView *view = box->view();
    const QFontMetrics fm(view->font());
    int widest = 0;
    for (int i = 0; i < box->count(); ++i) {
        int need = fm.horizontalAdvance(box->itemText(i));
        if (!box->itemIcon(i).isNull())
            need += box->iconSize().width() + 4;
        widest = qMax(widest, need);
    }
    // The item's own margins, the list's frame and a scroll bar when the list scrolls.
    const int scrollBar = box->count() > box->maxVisibleItems() ? box->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    view->setMinimumWidth(widest + 2 * 4 + 4 + scrollBar + 8);
}

} // namespace

void fitPopupToEntries(QComboBox *box)
{
    if (box->property("tessPopupFitted").toBool()) {
        widenPopup(box);
        return;
    }
    box->setProperty("tessPopupFitted", true);
    QAbstractItemModel *model = box->model();
    const auto again = [box] { widenPopup(box); };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, box, again);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, box, again);
    QObject::connect(model, &QAbstractItemModel::dataChanged, box, again);
    QObject::connect(model, &QAbstractItemModel::modelReset, box, again);
    widenPopup(box);
}

void fitPopupsToEntries(QWidget *window)
{
    for (QComboBox *box : window->findChildren<QComboBox *>())
        fitPopupToEntries(box);
}

} // namespace tess
