#include "ui/listlogic.h"

#include <gtest/gtest.h>

using namespace tess;

namespace {

using Order = QList<int>;
using Compute = QList<int> (*)(int, const QList<int> &);

struct MoveCase {
    const char *name;
    Compute compute;
    int rows;
    QList<int> selected; // positions from 0
    Order expected;
};

class MoveTable : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveTable, GivesOrder)
{
    const auto &c = GetParam();
    EXPECT_EQ(c.compute(c.rows, c.selected), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, MoveTable,
    ::testing::Values(
        MoveCase{"upLeadingBlockStays", moveUpOrder, 6, {0, 1}, {0, 1, 2, 3, 4, 5}},
        MoveCase{"upTwoApart", moveUpOrder, 6, {2, 4}, {0, 2, 1, 4, 3, 5}},
        MoveCase{"upFirstStaysThirdMoves", moveUpOrder, 6, {0, 2}, {0, 2, 1, 3, 4, 5}},
        MoveCase{"upBlockMovesTogether", moveUpOrder, 5, {2, 3}, {0, 2, 3, 1, 4}},
        MoveCase{"upNothingSelected", moveUpOrder, 3, {}, {0, 1, 2}},
        MoveCase{"downTrailingBlockStays", moveDownOrder, 6, {4, 5}, {0, 1, 2, 3, 4, 5}},
        MoveCase{"downTwoApart", moveDownOrder, 6, {1, 3}, {0, 2, 1, 4, 3, 5}},
        MoveCase{"downLastStaysOtherMoves", moveDownOrder, 6, {3, 5}, {0, 1, 2, 4, 3, 5}},
        MoveCase{"downBlockMovesTogether", moveDownOrder, 5, {1, 2}, {0, 3, 1, 2, 4}},
        MoveCase{"bottomKeepsOrder", moveBottomOrder, 5, {1, 3}, {0, 2, 4, 1, 3}},
        MoveCase{"topKeepsOrder", moveTopOrder, 5, {1, 3}, {1, 3, 0, 2, 4}},
        MoveCase{"topAlreadyThere", moveTopOrder, 4, {0, 1}, {0, 1, 2, 3}},
        MoveCase{"bottomAlreadyThere", moveBottomOrder, 4, {2, 3}, {0, 1, 2, 3}},
        MoveCase{"outOfRangeIgnored", moveTopOrder, 3, {7, 2, -1}, {2, 0, 1}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Stripes, OddRowsGreyErrorRowsRed)
{
    EXPECT_EQ(stripeTags(4, {1, 2}), (QList<QString>{"odd", "err", "err_odd", ""}));
    EXPECT_EQ(stripeTags(3, {}), (QList<QString>{"odd", "", "odd"}));
    EXPECT_TRUE(stripeTags(0, {0}).isEmpty());
}

} // namespace
