#include "ui/listlogic.h"

#include <algorithm>

namespace tess {

namespace {

QList<int> identity(int rowCount)
{
    QList<int> order(rowCount);
    for (int i = 0; i < rowCount; ++i)
        order[i] = i;
    return order;
}

// Selected former positions, ascending, inside the list, without repeats.
QList<int> cleanSelection(int rowCount, const QList<int> &selected)
{
    QList<int> rows;
    for (int r : selected) {
        if (r >= 0 && r < rowCount)
            rows.append(r);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

} // namespace

QList<int> moveUpOrder(int rowCount, const QList<int> &selected)
{
    QList<int> order = identity(rowCount);
    const QList<int> rows = cleanSelection(rowCount, selected);
    bool leading = true;
    for (int i = 0; i < rows.size(); ++i) {
        // Rows packed against the top without a gap stay where they are.
        if (leading && rows[i] == i)
            continue;
        leading = false;
        const auto pos = order.indexOf(rows[i]);
        if (pos > 0)
            order.swapItemsAt(pos, pos - 1);
    }
    return order;
}

QList<int> moveDownOrder(int rowCount, const QList<int> &selected)
{
    QList<int> order = identity(rowCount);
    const QList<int> rows = cleanSelection(rowCount, selected);
    bool trailing = true;
    for (int i = int(rows.size()) - 1, k = 0; i >= 0; --i, ++k) {
        if (trailing && rows[i] == rowCount - 1 - k)
            continue;
        trailing = false;
        const auto pos = order.indexOf(rows[i]);
        if (pos >= 0 && pos < rowCount - 1)
            order.swapItemsAt(pos, pos + 1);
    }
    return order;
}

QList<int> moveTopOrder(int rowCount, const QList<int> &selected)
{
    QList<int> order = identity(rowCount);
    const QList<int> rows = cleanSelection(rowCount, selected);
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        const auto pos = order.indexOf(*it);
        if (pos > 0)
            order.move(pos, 0);
    }
    return order;
}

QList<int> moveBottomOrder(int rowCount, const QList<int> &selected)
{
    QList<int> order = identity(rowCount);
    const QList<int> rows = cleanSelection(rowCount, selected);
    for (int r : rows) {
        const auto pos = order.indexOf(r);
        if (pos >= 0 && pos < rowCount - 1)
            order.move(pos, rowCount - 1);
    }
    return order;
}

QList<QString> stripeTags(int rowCount, const QList<int> &errorRows)
{
    QList<QString> tags(rowCount);
    for (int i = 0; i < rowCount; ++i) {
        const bool odd = (i + 1) % 2 == 1;
        if (errorRows.contains(i))
            tags[i] = odd ? QStringLiteral("err_odd") : QStringLiteral("err");
        else
            tags[i] = odd ? QStringLiteral("odd") : QString();
    }
    return tags;
}

} // namespace tess
