#include "base/constants.h"
#include "storage/database.h"
#include "storage/schema.h"
#include "support/testfolder.h"
#include "tasks/tasklist.h"

#include <gtest/gtest.h>

using namespace tess;

namespace {

QString bar(int full, int empty, bool end)
{
    return QStringLiteral("█").repeated(full) + QStringLiteral("━").repeated(empty) + (end ? QStringLiteral("┫") : QString());
}

TEST(ProgressText, BarIsAlways23Characters)
{
    struct Case {
        int d, n;
        QString expected;
    };
    const Case cases[] = {
        {0, 100, QStringLiteral("┣") + QStringLiteral("━").repeated(21) + QStringLiteral("┫ 0.00%")},
        {1, 100, bar(1, 21, true) + QStringLiteral(" 1.00%")},
        {50, 100, bar(11, 11, true) + QStringLiteral(" 50.00%")},
        {96, 100, bar(22, 0, true) + QStringLiteral(" 96.00%")},
        {99, 100, bar(22, 0, true) + QStringLiteral(" 99.00%")},
        {100, 100, bar(23, 0, false) + QStringLiteral(" 100.00%")},
        {2, 3, bar(15, 7, true) + QStringLiteral(" 66.67%")},
        // A task without chapters: the empty bar, no division by zero.
        {0, 0, QStringLiteral("┣") + QStringLiteral("━").repeated(21) + QStringLiteral("┫ 0.00%")},
    };
    for (const Case &c : cases) {
        const QString text = progressText(c.d, c.n);
        EXPECT_EQ(text, c.expected) << c.d << " of " << c.n;
        EXPECT_EQ(text.indexOf(QLatin1Char(' ')), INT_PROGRESS_CHARS_LENGTH) << c.d << " of " << c.n;
    }
}

TEST(StatusIcon, ByCounts)
{
    EXPECT_EQ(statusIconName(0, 5), QStringLiteral("empty.png"));
    EXPECT_EQ(statusIconName(0, 0), QStringLiteral("empty.png"));
    EXPECT_EQ(statusIconName(3, 5), QStringLiteral("part.png"));
    EXPECT_EQ(statusIconName(5, 5), QStringLiteral("complete.png"));
}

TEST(TaskCounts, ReadsCountsInIdOrder)
{
    test::TestProgramFolder folder;
    ASSERT_TRUE(schema::createTaskTablesAtStartup());
    for (const char *name : {"甲", "乙", "丙"})
        ASSERT_TRUE(setDatabFromSQL(QStringLiteral("INSERT INTO CaptureTask (name, chapter) VALUES (?, 0)"),
                                    {QString::fromUtf8(name)}, STR_TASK_DB));
    // Task 1: 2 of 3, task 2: none, task 3: 1 of 1.
    const QList<QPair<int, int>> chapters = {{1, 1}, {1, 1}, {1, 0}, {3, 1}};
    for (const auto &[task, complete] : chapters)
        ASSERT_TRUE(setDatabFromSQL(QStringLiteral("INSERT INTO ChaptersList (task_id, complete) VALUES (?, ?)"),
                                    {task, complete}, STR_TASK_DB));
    const QList<TaskCounts> all = readTaskCounts();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0], (TaskCounts{1, QStringLiteral("甲"), 3, 2}));
    EXPECT_EQ(all[1], (TaskCounts{2, QStringLiteral("乙"), 0, 0}));
    EXPECT_EQ(all[2], (TaskCounts{3, QStringLiteral("丙"), 1, 1}));

    const QList<TaskCounts> some = readTaskCounts({3, 1});
    ASSERT_EQ(some.size(), 2);
    EXPECT_EQ(some[0].id, 1);
    EXPECT_EQ(some[1].id, 3);

    ASSERT_TRUE(resetTaskChapters(1));
    EXPECT_EQ(readTaskCounts({1}).first().complete, 0);
    ASSERT_TRUE(deleteTaskRows(1));
    EXPECT_TRUE(readTaskCounts({1}).isEmpty());
    EXPECT_TRUE(getDatabFromSQL(QStringLiteral("SELECT id FROM ChaptersList WHERE task_id = 1"), {}, STR_TASK_DB).isEmpty());
}

TEST(TaskCounts, MissingTablesThrow)
{
    test::TestProgramFolder folder;
    EXPECT_THROW(readTaskCounts(), DatabaseError);
}

} // namespace
