#include "ui/listhelpers.h"

#include "base/constants.h"
#include "ui/listlogic.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>

namespace tess {

namespace {

constexpr const char *kAlignProperty = "tessColumnAlignments";

class RowHeightDelegate final : public QStyledItemDelegate {
public:
    RowHeightDelegate(int height, QObject *parent) : QStyledItemDelegate(parent), m_height(height) {}
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(m_height);
        return s;
    }

private:
    int m_height;
};

// Applies a new order (former positions, top to bottom) and keeps the selection.
void applyOrder(QTreeWidget *list, const QList<int> &order)
{
    const int n = list->topLevelItemCount();
    QList<QTreeWidgetItem *> items;
    QList<bool> selected;
    for (int i = 0; i < n; ++i) {
        items.append(list->topLevelItem(i));
        selected.append(list->topLevelItem(i)->isSelected());
    }
    QTreeWidgetItem *current = list->currentItem();
    const QSignalBlocker block(list);
    for (int i = n - 1; i >= 0; --i)
        list->takeTopLevelItem(i);
    for (int pos : order)
        list->addTopLevelItem(items[pos]);
    for (int i = 0; i < n; ++i)
        items[i]->setSelected(selected[i]);
    if (current)
        list->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
}

} // namespace

void invertSelection(QTreeWidget *list)
{
    const int n = list->topLevelItemCount();
    if (n == 0)
        return;
    QAbstractItemModel *model = list->model();
    const QItemSelection all(model->index(0, 0), model->index(n - 1, model->columnCount() - 1));
    list->selectionModel()->select(all, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
}

void setTreetableStyle(QTreeWidget *list, int rowHeight)
{
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setIndentation(0);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAllColumnsShowFocus(true);
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(9);
    list->setFont(font);
    list->header()->setFont(font);
    if (auto *old = list->itemDelegate(); old && old->parent() == list && dynamic_cast<RowHeightDelegate *>(old))
        old->deleteLater();
    list->setItemDelegate(new RowHeightDelegate(rowHeight, list));
}

void setColumns(QTreeWidget *list, const QStringList &names, const QList<int> &widths, int rowHeight, int hide,
                const QList<Qt::Alignment> &alignments)
{
    list->setColumnCount(int(names.size()));
    list->setHeaderLabels(names);
    QTreeWidgetItem *header = list->headerItem();
    QVariantList aligns(names.size(), int(Qt::AlignLeft | Qt::AlignVCenter));
    for (int i = 0; i < names.size(); ++i) {
        // The tree column takes width and alignment only together with a width list.
        if (i == 0 && widths.isEmpty())
            continue;
        if (i < widths.size())
            list->setColumnWidth(i, widths[i]);
        const Qt::Alignment a = i < alignments.size() ? alignments[i] : Qt::AlignLeft;
        header->setTextAlignment(i, a | Qt::AlignVCenter);
        aligns[i] = int(a | Qt::AlignVCenter);
    }
    list->setProperty(kAlignProperty, aligns);
    const int dataColumns = int(names.size()) - 1;
    for (int k = 0; k < std::min(hide, dataColumns); ++k)
        list->setColumnHidden(int(names.size()) - 1 - k, true);
    setTreetableStyle(list, rowHeight);
}

void setRowTag(QTreeWidgetItem *item, const QString &tag)
{
    item->setData(0, kRowTagRole, tag);
    const bool grey = tag == QLatin1String("odd") || tag == QLatin1String("err_odd");
    const bool red = tag == QLatin1String("err") || tag == QLatin1String("err_odd");
    const int columns = item->treeWidget() ? item->treeWidget()->columnCount() : item->columnCount();
    for (int c = 0; c < std::max(1, columns); ++c) {
        item->setBackground(c, grey ? QBrush(QColor(STR_COLOR_BACKGROUP_TABLE)) : QBrush());
        item->setForeground(c, red ? QBrush(Qt::red) : QBrush());
    }
}

void alignRow(const QTreeWidget *list, QTreeWidgetItem *item)
{
    const QVariantList aligns = list->property(kAlignProperty).toList();
    for (int c = 0; c < aligns.size(); ++c)
        item->setTextAlignment(c, Qt::Alignment(aligns[c].toInt()));
}

QString rowTag(const QTreeWidgetItem *item) { return item->data(0, kRowTagRole).toString(); }

void showInterlacedStyle(QTreeWidget *list, const QList<int> &errorRows)
{
    const int n = list->topLevelItemCount();
    if (n == 0)
        return;
    const QList<QString> tags = stripeTags(n, errorRows);
    for (int i = 0; i < n; ++i)
        setRowTag(list->topLevelItem(i), tags[i]);
    if (!errorRows.isEmpty()) {
        const int first = *std::min_element(errorRows.begin(), errorRows.end());
        if (first >= 0 && first < n)
            list->scrollToItem(list->topLevelItem(first));
    }
}

QList<int> selectedRows(const QTreeWidget *list)
{
    QList<int> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->isSelected())
            rows.append(i);
    }
    return rows;
}

int deleteTableItem(QTreeWidget *list, int all)
{
    int removed = 0;
    if (all) {
        removed = list->topLevelItemCount();
        list->clear();
        return removed;
    }
    const QList<int> rows = selectedRows(list);
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        delete list->takeTopLevelItem(*it);
        ++removed;
    }
    if (list->topLevelItemCount() > 0)
        showInterlacedStyle(list);
    return removed;
}

namespace {
int moveWith(QTreeWidget *list, QList<int> (*compute)(int, const QList<int> &), bool scrollToFirst)
{
    const QList<int> rows = selectedRows(list);
    if (rows.isEmpty())
        return 0;
    applyOrder(list, compute(list->topLevelItemCount(), rows));
    const QList<int> now = selectedRows(list);
    if (!now.isEmpty())
        list->scrollToItem(list->topLevelItem(scrollToFirst ? now.first() : now.last()));
    return int(rows.size());
}
} // namespace

int moveUp(QTreeWidget *list) { return moveWith(list, moveUpOrder, true); }
int moveDown(QTreeWidget *list) { return moveWith(list, moveDownOrder, false); }
int moveTop(QTreeWidget *list) { return moveWith(list, moveTopOrder, true); }
int moveBottom(QTreeWidget *list) { return moveWith(list, moveBottomOrder, false); }

} // namespace tess
