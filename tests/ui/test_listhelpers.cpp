#include "base/constants.h"
#include "ui/listhelpers.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tess;

namespace {

// A list with rows "1" … "n" and the given rows (from 1) selected.
void fill(QTreeWidget &list, int n, const QList<int> &selected)
{
    setColumns(&list, {QStringLiteral("序号"), QStringLiteral("名称")});
    for (int i = 1; i <= n; ++i)
        list.addTopLevelItem(new QTreeWidgetItem(QStringList{QString::number(i)}));
    for (int r : selected)
        list.topLevelItem(r - 1)->setSelected(true);
}

QString order(const QTreeWidget &list)
{
    QStringList texts;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        texts << list.topLevelItem(i)->text(0);
    return texts.join(QLatin1Char(','));
}

QString selection(const QTreeWidget &list)
{
    QStringList texts;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        if (list.topLevelItem(i)->isSelected())
            texts << list.topLevelItem(i)->text(0);
    }
    return texts.join(QLatin1Char(','));
}

TEST(ListMoves, MoveRowsAndKeepSelection)
{
    struct Case {
        int (*move)(QTreeWidget *);
        int rows;
        QList<int> selected;
        QString order;
    };
    const Case cases[] = {
        {moveUp, 6, {1, 2}, QStringLiteral("1,2,3,4,5,6")},
        {moveUp, 6, {3, 5}, QStringLiteral("1,3,2,5,4,6")},
        {moveUp, 6, {1, 3}, QStringLiteral("1,3,2,4,5,6")},
        {moveDown, 6, {2, 4}, QStringLiteral("1,3,2,5,4,6")},
        {moveBottom, 5, {2, 4}, QStringLiteral("1,3,5,2,4")},
        {moveTop, 5, {2, 4}, QStringLiteral("2,4,1,3,5")},
    };
    for (const Case &c : cases) {
        QTreeWidget list;
        fill(list, c.rows, c.selected);
        const QString before = selection(list);
        EXPECT_EQ(c.move(&list), c.selected.size());
        EXPECT_EQ(order(list), c.order);
        EXPECT_EQ(selection(list).split(',').size(), before.split(',').size());
        for (const QString &s : before.split(','))
            EXPECT_TRUE(selection(list).split(',').contains(s)) << s.toStdString();
    }
}

TEST(ListMoves, NothingSelectedReturnsZero)
{
    QTreeWidget list;
    fill(list, 3, {});
    EXPECT_EQ(moveUp(&list), 0);
    EXPECT_EQ(moveBottom(&list), 0);
    EXPECT_EQ(order(list), QStringLiteral("1,2,3"));
}

TEST(ListStripes, ErrorRowsAndGreyRows)
{
    QTreeWidget list;
    fill(list, 4, {});
    showInterlacedStyle(&list, {1, 2});
    const QColor grey(STR_COLOR_BACKGROUP_TABLE);
    EXPECT_EQ(rowTag(list.topLevelItem(0)), QStringLiteral("odd"));
    EXPECT_EQ(list.topLevelItem(0)->background(1).color(), grey);
    EXPECT_EQ(rowTag(list.topLevelItem(1)), QStringLiteral("err"));
    EXPECT_EQ(list.topLevelItem(1)->foreground(0).color(), QColor(Qt::red));
    EXPECT_EQ(list.topLevelItem(1)->background(0).style(), Qt::NoBrush);
    EXPECT_EQ(rowTag(list.topLevelItem(2)), QStringLiteral("err_odd"));
    EXPECT_EQ(list.topLevelItem(2)->background(0).color(), grey);
    EXPECT_EQ(rowTag(list.topLevelItem(3)), QString());
    // Tags are replaced, not added to.
    showInterlacedStyle(&list);
    EXPECT_EQ(rowTag(list.topLevelItem(1)), QString());
    EXPECT_EQ(list.topLevelItem(1)->foreground(0).style(), Qt::NoBrush);
}

TEST(ListDelete, SelectedOrAllAndRestripe)
{
    QTreeWidget list;
    fill(list, 4, {1});
    EXPECT_EQ(deleteTableItem(&list), 1);
    EXPECT_EQ(order(list), QStringLiteral("2,3,4"));
    EXPECT_EQ(rowTag(list.topLevelItem(0)), QStringLiteral("odd"));
    EXPECT_EQ(rowTag(list.topLevelItem(1)), QString());
    EXPECT_EQ(deleteTableItem(&list, 1), 3);
    EXPECT_EQ(list.topLevelItemCount(), 0);
}

TEST(ListColumns, NamesWidthsHiddenAndAlignment)
{
    QTreeWidget list;
    setColumns(&list, {QStringLiteral("序号"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
               {40, 100, 60}, 20, 1, {Qt::AlignRight});
    EXPECT_EQ(list.columnCount(), 4);
    EXPECT_EQ(list.headerItem()->text(2), QStringLiteral("b"));
    EXPECT_EQ(list.columnWidth(0), 40);
    EXPECT_EQ(list.columnWidth(1), 100);
    EXPECT_TRUE(list.isColumnHidden(3));
    EXPECT_FALSE(list.isColumnHidden(2));
    EXPECT_FALSE(list.rootIsDecorated());
    auto *item = new QTreeWidgetItem(QStringList{"1", "x"});
    list.addTopLevelItem(item);
    alignRow(&list, item);
    EXPECT_TRUE(Qt::Alignment(item->textAlignment(0)) & Qt::AlignRight);
    EXPECT_TRUE(Qt::Alignment(item->textAlignment(1)) & Qt::AlignLeft);
    EXPECT_EQ(list.visualItemRect(item).height(), 20);
}

} // namespace
