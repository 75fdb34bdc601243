#pragma once
// Flat lists (a QTreeWidget without tree decoration) that look and behave alike in every window.

#include <QList>
#include <QString>
#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;

namespace tess {

// Role of column 0 that holds a row's tag ("odd", "err", "err_odd" or empty).
inline constexpr int kRowTagRole = Qt::UserRole + 100;

// Sets up the columns: the first name heads the tree column, the rest the data columns. With
// hide = k > 0 the last k data columns exist but are hidden. Widths and alignments go in the same
// order as the names; the tree column gets its width and alignment only when widths are given.
// Then the list look is applied with `rowHeight`.
void setColumns(QTreeWidget *list, const QStringList &names, const QList<int> &widths = {}, int rowHeight = 16,
                int hide = 0, const QList<Qt::Alignment> &alignments = {});

// The shared look: no tree lines or expand marks, "宋体" 9 points, rows `rowHeight` px high,
// several rows selectable.
void setTreetableStyle(QTreeWidget *list, int rowHeight = 16);

// Stripes the rows ("odd" on rows 1, 3, 5 … counted from 1) and marks error rows (positions from
// 0) red; scrolls to the first error row. Each row's tag is replaced.
void showInterlacedStyle(QTreeWidget *list, const QList<int> &errorRows = {});

// Gives a row the column alignments set by setColumns.
void alignRow(const QTreeWidget *list, QTreeWidgetItem *item);

// Sets one row's tag and its colours.
void setRowTag(QTreeWidgetItem *item, const QString &tag);
QString rowTag(const QTreeWidgetItem *item);

// Removes the selected rows (all rows with all = 1), re-stripes what is left; returns how many
// were removed.
int deleteTableItem(QTreeWidget *list, int all = 0);

// Move the selected rows; each returns the number of selected rows (0: nothing moved). The
// selection stays on the moved rows.
int moveUp(QTreeWidget *list);
int moveDown(QTreeWidget *list);
int moveTop(QTreeWidget *list);
int moveBottom(QTreeWidget *list);

// Selects the rows that were not selected and no others, in one change of the selection (one
// itemSelectionChanged, however long the list).
void invertSelection(QTreeWidget *list);

// Positions (from 0, top to bottom) of the selected rows.
QList<int> selectedRows(const QTreeWidget *list);

} // namespace tess
