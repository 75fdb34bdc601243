// The capture history's records: writing, reading, searching, deleting and the details.

#include "base/constants.h"
#include "dialogs/capturelog.h"
#include "storage/database.h"
#include "storage/schema.h"
#include "support/testfolder.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tess;
using namespace tess::test;

namespace {

QList<qint64> idsOf(const QList<LogRecord> &records)
{
    QList<qint64> ids;
    for (const LogRecord &r : records)
        ids.append(r.id);
    return ids;
}

TEST(CaptureLog, ANewTaskRecordStartsWithNothingCaptured)
{
    TestProgramFolder folder;
    // The window opening first makes the table; reading an empty history is no error.
    ASSERT_TRUE(schema::createLogTable());
    EXPECT_TRUE(readLogRecords().isEmpty());
    const qint64 id = addCaptureLog(7, QStringLiteral("https://书.example/b/1/"), QStringLiteral("它的 \"书\" 100%"),
                                    QStringLiteral("/下载/书"), 120);
    ASSERT_GT(id, 0);
    const QList<LogRecord> records = readLogRecords();
    ASSERT_EQ(records.size(), 1);
    const LogRecord &r = records[0];
    EXPECT_EQ(r.id, id);
    EXPECT_EQ(r.taskId, 7);
    EXPECT_EQ(r.name, QStringLiteral("它的 \"书\" 100%"));
    EXPECT_EQ(r.url, QStringLiteral("https://书.example/b/1/"));
    EXPECT_EQ(r.savePath, QStringLiteral("/下载/书"));
    EXPECT_EQ(r.chapter, 120);
    EXPECT_EQ(r.capture, 0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$")).match(r.time).hasMatch())
        << r.time.toStdString();
    EXPECT_EQ(logStateIcon(r.chapter, r.capture), QStringLiteral("empty.png"));
}

TEST(CaptureLog, StateIconsAndProgress)
{
    EXPECT_EQ(logStateIcon(120, 0), QStringLiteral("empty.png"));
    EXPECT_EQ(logStateIcon(120, 60), QStringLiteral("part.png"));
    EXPECT_EQ(logStateIcon(120, 120), QStringLiteral("success.png"));
    EXPECT_EQ(logStateIcon(0, 0), QStringLiteral("empty.png"));
    EXPECT_EQ(logProgressText(60, 120), QStringLiteral("50.00%"));
    EXPECT_EQ(logProgressText(120, 120), QStringLiteral("100.00%"));
    EXPECT_EQ(logProgressText(1, 3), QStringLiteral("33.33%"));
    EXPECT_EQ(logProgressText(0, 0), QStringLiteral("0.00%"));
}

class CaptureLogRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char *times[] = {"2022-08-31 23:59:59", "2022-09-01 00:00:00", "2022-09-21 08:05:09", "2022-10-01 09:00:00"};
        const char *names[] = {"甲书", "乙书", "Alpha Book", "丁书"};
        for (int i = 0; i < 4; ++i)
            ids.append(addCaptureLog(i + 1, QStringLiteral("http://site%1.example/book/").arg(i), QString::fromUtf8(names[i]),
                                     QStringLiteral("/d/%1").arg(i), 10, QString::fromLatin1(times[i])));
    }
    TestProgramFolder folder;
    QList<qint64> ids;
};

TEST_F(CaptureLogRows, SearchLooksAtNamesAddressesAndTimesAsPlainText)
{
    const QList<LogRecord> all = readLogRecords();
    EXPECT_EQ(searchLogRecords(all, QStringLiteral("2022-09")), (QList<int>{1, 2}));
    EXPECT_EQ(searchLogRecords(all, QStringLiteral("alpha")), (QList<int>{2}));
    EXPECT_EQ(searchLogRecords(all, QStringLiteral("SITE3")), (QList<int>{3}));
    // A record matching in two of its texts counts once.
    EXPECT_EQ(searchLogRecords(all, QStringLiteral("book")), (QList<int>{0, 1, 2, 3}));
    // Not a regular expression.
    EXPECT_TRUE(searchLogRecords(all, QStringLiteral("2022.09")).isEmpty());
    EXPECT_TRUE(searchLogRecords(all, QStringLiteral("[")).isEmpty());
}

TEST_F(CaptureLogRows, ReadingAndDeletingExactlyTheGivenIds)
{
    // Ids of two digits: 10 must not stand for 1 and 0.
    for (int i = 0; i < 8; ++i)
        ids.append(addCaptureLog(20 + i, QStringLiteral("http://x/"), QStringLiteral("书%1").arg(i), {}, 1));
    ASSERT_EQ(ids.size(), 12);
    ASSERT_EQ(ids[9], 10);
    ASSERT_EQ(ids[10], 11);
    EXPECT_EQ(idsOf(readLogRecords(QList<qint64>{11, 1, 10, 99})), (QList<qint64>{1, 10, 11}));
    ASSERT_TRUE(deleteLogRecords({10, 11}));
    QList<qint64> left = ids;
    left.removeAll(10);
    left.removeAll(11);
    EXPECT_EQ(idsOf(readLogRecords()), left);
    EXPECT_TRUE(readLogRecords(QList<qint64>{}).isEmpty());
    ASSERT_TRUE(clearLogRecords());
    EXPECT_TRUE(readLogRecords().isEmpty());
}

TEST_F(CaptureLogRows, LongIdListsAreReadAndDeletedInParts)
{
    QList<qint64> many;
    for (qint64 i = 1; i <= 1200; ++i)
        many.append(i);
    EXPECT_EQ(idsOf(readLogRecords(many)), ids);
    ASSERT_TRUE(deleteLogRecords(many));
    EXPECT_TRUE(readLogRecords().isEmpty());
}

TEST(CaptureLog, TaskOfARecord)
{
    TestProgramFolder folder;
    EXPECT_FALSE(readLogTask(1).exists); // no task table at all
    schema::createTaskTablesAtStartup();
    setDatabFromSQL(QStringLiteral("INSERT INTO CaptureTask (chapter, name, url, code, save, saveModel) VALUES (1, 'a', 'u', 'GBK', 's', 6)"),
                    {}, STR_TASK_DB);
    const LogTaskInfo task = readLogTask(1);
    EXPECT_TRUE(task.exists);
    EXPECT_EQ(task.code, QStringLiteral("GBK"));
    EXPECT_EQ(task.saveModel, 6);
    EXPECT_FALSE(readLogTask(2).exists);
}

QString joined(const QList<DetailPiece> &pieces)
{
    QString text;
    for (const DetailPiece &p : pieces)
        text += p.button.isEmpty() ? p.text : QStringLiteral("[") + p.button + QStringLiteral("]");
    return text;
}

TEST(CaptureLog, DetailsOfARecordWithItsTaskAndWithout)
{
    LogRecord r;
    r.name = QStringLiteral("书名");
    r.time = QStringLiteral("2022-09-21 08:05:09");
    r.url = QStringLiteral("http://a.example/b/");
    r.savePath = QStringLiteral("/d/书名");
    r.chapter = 120;
    r.capture = 60;
    const LogTaskInfo task{true, QStringLiteral("GBK"), 6};
    EXPECT_EQ(joined(logDetails(r, task, true)),
              QStringLiteral("任务名称：书名\t\t创建时间：2022-09-21 08:05:09\t\t输出编辑：GBK[查看任务]"
                             "\n任务章节数：120\t\t已下章节数：60\t\t下载进度：50.00%\t\t输出模式：存为 epub 电子书格式，保留章节文件"
                             "\n任务链接：http://a.example/b/\t[打开链接][网站首页]"
                             "\n保存位置：/d/书名\t[打开]"));
    EXPECT_EQ(joined(logDetails(r, LogTaskInfo{}, false)),
              QStringLiteral("任务名称：书名\t\t创建时间：2022-09-21 08:05:09\t\t输出编辑：\t\t任务已删除"
                             "\n任务章节数：120\t\t已下章节数：60\t\t下载进度：50.00%\t\t输出模式："
                             "\n任务链接：http://a.example/b/\t[打开链接][网站首页]"
                             "\n保存位置：/d/书名\t\t\t路径不存在"));
    // The styles of the values.
    const QList<DetailPiece> pieces = logDetails(r, task, true);
    const auto styleOf = [&](const QString &text) {
        for (const DetailPiece &p : pieces) {
            if (p.text == text)
                return p.style;
        }
        return QStringLiteral("?");
    };
    EXPECT_EQ(styleOf(QStringLiteral("书名")), QStringLiteral("Empha1"));
    EXPECT_EQ(styleOf(QStringLiteral("60")), QStringLiteral("Empha1"));
    EXPECT_EQ(styleOf(QStringLiteral("120")), QStringLiteral("Empha2"));
    EXPECT_EQ(styleOf(QStringLiteral("50.00%\t")), QStringLiteral("Empha3"));
    EXPECT_EQ(styleOf(QStringLiteral("GBK")), QStringLiteral("Empha2"));
}

} // namespace
