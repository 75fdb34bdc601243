#pragma once
// Row moves and striping of the program's lists, computed on row positions so that any list
// (and a test) can use them. An order is the list of former positions, top to bottom.

#include <QList>
#include <QString>

namespace tess {

// The new order of `rowCount` rows after moving the selected positions. Positions outside the
// list are ignored.
QList<int> moveUpOrder(int rowCount, const QList<int> &selected);
QList<int> moveDownOrder(int rowCount, const QList<int> &selected);
QList<int> moveTopOrder(int rowCount, const QList<int> &selected);
QList<int> moveBottomOrder(int rowCount, const QList<int> &selected);

// Row tags "odd", "err", "err_odd" or "" for each row; error rows are positions from 0.
QList<QString> stripeTags(int rowCount, const QList<int> &errorRows);

} // namespace tess
