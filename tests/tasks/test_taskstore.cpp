// Storing a new task: all rows in one transaction, the save folder created, the history row.
#include "tasks/taskstore.h"

#include "base/constants.h"
#include "base/programfolder.h"
#include "storage/database.h"
#include "storage/schema.h"
#include "storage/settings.h"
#include "support/testfolder.h"
#include "taskfixture.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tess;

namespace {

NewTask sampleTask(int chapters, const QString &save)
{
    NewTask t;
    t.name = QStringLiteral("雪中悍刀行");
    t.url = QStringLiteral("http://127.0.0.1/book/12/");
    t.save = save;
    t.code = QStringLiteral("UTF-8");
    t.saveModel = 2;
    t.rules = test::sampleRules();
    t.chapters = test::numberedChapters(chapters);
    t.again = true; // the tests below store this page more than once
    return t;
}

qint64 countRows(const QString &table, const QString &file = STR_TASK_DB)
{
    try {
        return getDatabFromSQL(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table), {}, file).value(0).value(0).toLongLong();
    } catch (const DatabaseError &) {
        return 0; // no table: no row
    }
}

} // namespace

TEST(TaskStore, StoresEveryRow)
{
    test::TestProgramFolder folder;
    NewTask task = sampleTask(1234, folder.file(QStringLiteral("download/雪中悍刀行")));
    task.chapters[6].name = QStringLiteral("第7章 是/否?");
    const StoreResult r = saveRulesInDatabase(task);
    ASSERT_GT(r.id, 0) << r.message.toStdString();
    EXPECT_TRUE(r.message.isEmpty()) << r.message.toStdString();
    EXPECT_TRUE(QFileInfo(task.save).isDir()); // every missing folder made

    const DbRows taskRows = getDatabFromSQL(
        QStringLiteral("SELECT chapter, capture, name, url, complete, code, save, saveModel, filename FROM CaptureTask "
                       "WHERE id = ?"),
        {r.id}, STR_TASK_DB);
    ASSERT_EQ(taskRows.size(), 1);
    EXPECT_EQ(taskRows[0], (DbRow{1234, 0, task.name, task.url, 0.0, QStringLiteral("UTF-8"), task.save, 2, QString()}));

    const DbRows setup = getDatabFromSQL(
        QStringLiteral("SELECT type, code, model, name, arrt, value, regular FROM CaptureSetup WHERE task_id = ? "
                       "ORDER BY type"),
        {r.id}, STR_TASK_DB);
    const DbRows expected = {
        {0, QStringLiteral("GBK"), 0, QStringLiteral("dd"), QString(), QString(), 0},
        {1, QStringLiteral("UTF-8"), 3, QStringLiteral("div"), QStringLiteral("id"), QStringLiteral("content"), 0},
        {2, QString(), 0, QStringLiteral("h1"), QString(), QString(), 0},
        {3, QString(), 5, QStringLiteral("0"), QStringLiteral("_2"), QString(), 0},
        {4, QStringLiteral("广告.*"), 2, QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("=HYPERLINK(\"x\")"), 1},
    };
    EXPECT_EQ(setup, expected);

    const DbRows chapters = getDatabFromSQL(
        QStringLiteral("SELECT serial, name, url, complete, filename FROM ChaptersList WHERE task_id = ? ORDER BY id"),
        {r.id}, STR_TASK_DB);
    ASSERT_EQ(chapters.size(), 1234);
    for (int i = 0; i < chapters.size(); ++i)
        ASSERT_EQ(chapters[i].value(0).toInt(), i + 1);
    EXPECT_EQ(chapters.first().value(4).toString(), QStringLiteral("0001 第1章 名1.txt"));
    EXPECT_EQ(chapters.last().value(4).toString(), QStringLiteral("1234 第1234章 名1234.txt"));
    EXPECT_EQ(chapters[6].value(1).toString(), QStringLiteral("第7章 是/否?"));
    EXPECT_EQ(chapters[6].value(4).toString(), QStringLiteral("0007 第7章 是／否？.txt"));
    EXPECT_EQ(chapters[6].value(3).toInt(), 0);

    const DbRows log = getDatabFromSQL(
        QStringLiteral("SELECT task_id, url, name, savepath, chapter, capture, time FROM log"), {}, STR_SETUP_DB);
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].mid(0, 6), (DbRow{r.id, task.url, task.name, task.save, 1234, 0}));
    EXPECT_TRUE(QDateTime::fromString(log[0].value(6).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid());

    // A second task gets the next id.
    NewTask next = sampleTask(3, task.save);
    next.sharedFolder = true;
    const StoreResult second = saveRulesInDatabase(next);
    EXPECT_EQ(second.id, r.id + 1);
}

TEST(TaskStore, FailureHalfWayLeavesNoRow)
{
    test::TestProgramFolder folder;
    ASSERT_TRUE(saveRulesInDatabase(sampleTask(2, folder.file(QStringLiteral("a")))).id > 0);
    // The 600th chapter row is refused by the database.
    ASSERT_TRUE(setDatabFromSQL(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON ChaptersList WHEN NEW.serial = 600 "
                                               "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                                {}, STR_TASK_DB));
    const StoreResult r = saveRulesInDatabase(sampleTask(1000, folder.file(QStringLiteral("b"))));
    EXPECT_EQ(r.id, 0);
    EXPECT_TRUE(r.message.contains(QStringLiteral("任务未保存"))) << r.message.toStdString();
    EXPECT_EQ(countRows(QStringLiteral("CaptureTask")), 1);
    EXPECT_EQ(countRows(QStringLiteral("CaptureSetup")), 5);
    EXPECT_EQ(countRows(QStringLiteral("ChaptersList")), 2);
    EXPECT_EQ(countRows(QStringLiteral("log"), STR_SETUP_DB), 1);
}

TEST(TaskStore, RefusesWhatCannotBeStored)
{
    test::TestProgramFolder folder;
    EXPECT_EQ(saveRulesInDatabase(sampleTask(0, folder.file(QStringLiteral("x")))).message,
              QStringLiteral("未发现有章节链接存在，无法创建任务！"));
    // A file where a folder of the save path should be: refused with the folder named, nothing stored.
    ASSERT_TRUE(test::writeFile(folder.file(QStringLiteral("blocker")), "x"));
    const StoreResult r = saveRulesInDatabase(sampleTask(3, folder.file(QStringLiteral("blocker/书"))));
    EXPECT_EQ(r.id, 0);
    EXPECT_TRUE(r.message.contains(QDir::toNativeSeparators(folder.file(QStringLiteral("blocker/书")))))
        << r.message.toStdString();
    EXPECT_TRUE(r.message.contains(QStringLiteral("不是文件夹"))) << r.message.toStdString();
    EXPECT_EQ(countRows(QStringLiteral("CaptureTask")), 0);
}

TEST(TaskStore, SaveFolders)
{
    test::TestProgramFolder folder;
    // A relative save path lives in the program folder.
    EXPECT_EQ(createSaveFolder(QStringLiteral("download/a/b")), QString());
    EXPECT_TRUE(QFileInfo(folder.file(QStringLiteral("download/a/b"))).isDir());
    EXPECT_FALSE(createSaveFolder(QStringLiteral("  ")).isEmpty());

    // The default: SavePath (or the program's download folder) and the book name fit for a folder.
    EXPECT_EQ(defaultSavePath(QStringLiteral("书名")), QDir::cleanPath(programPath(QStringLiteral("download/书名"))));
    EXPECT_EQ(defaultSavePath(QStringLiteral("a/b:c")), QDir::cleanPath(programPath(QStringLiteral("download/a／b：c"))));
    for (const char *odd : {"", ".", ".."})
        EXPECT_EQ(defaultSavePath(QString::fromUtf8(odd)),
                  QDir::cleanPath(programPath(QStringLiteral("download/未命名书籍"))))
            << odd;
    ASSERT_TRUE(schema::createSetupTable());
    ASSERT_TRUE(updateDbSetup(QStringLiteral("SavePath"), folder.file(QStringLiteral("books"))));
    EXPECT_EQ(defaultSavePath(QStringLiteral("书名")), folder.file(QStringLiteral("books/书名")));
}

namespace {

// Two tasks of one book never share a folder by accident, and one contents page makes one task.
TEST(TaskStore, EachTaskGetsItsOwnFolderAndEachPageOneTask)
{
    test::TestProgramFolder folder;
    NewTask first = sampleTask(3, defaultSavePath(QStringLiteral("雪中悍刀行")));
    first.again = false;
    const StoreResult a = saveRulesInDatabase(first);
    ASSERT_GT(a.id, 0) << a.message.toStdString();
    EXPECT_EQ(taskOfContentsUrl(first.url).id, a.id);

    // The next default folder of the same book is numbered; the ones after it too.
    const QString second = defaultSavePath(QStringLiteral("雪中悍刀行"));
    EXPECT_EQ(second, QDir::cleanPath(programPath(QStringLiteral("download/雪中悍刀行（2）"))));
    NewTask other = sampleTask(3, second);
    other.url = QStringLiteral("http://127.0.0.1/other-site/12/");
    other.again = false;
    ASSERT_GT(saveRulesInDatabase(other).id, 0);
    EXPECT_EQ(defaultSavePath(QStringLiteral("雪中悍刀行")), QDir::cleanPath(programPath(QStringLiteral("download/雪中悍刀行（3）"))));

    struct Case {
        const char *what;
        QString url;
        QString save;
        bool again, shared;
        const char *refusal; // nullptr: stored
    };
    const QString used = folder.file(QStringLiteral("download/雪中悍刀行"));
    const Case cases[] = {
        {"the same contents page", first.url, folder.file(QStringLiteral("x")), false, false, "任务已存在"},
        {"the same page with again", first.url, folder.file(QStringLiteral("y")), true, false, nullptr},
        {"a folder in use, as an absolute path", QStringLiteral("http://127.0.0.1/c/"), used, false, false, "已被任务"},
        {"a folder in use, as a relative path", QStringLiteral("http://127.0.0.1/d/"), QStringLiteral("download/雪中悍刀行/"),
         false, false, "已被任务"},
        {"a folder in use, shared on purpose", QStringLiteral("http://127.0.0.1/e/"), used, false, true, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        NewTask t = sampleTask(2, c.save);
        t.url = c.url;
        t.again = c.again;
        t.sharedFolder = c.shared;
        const qint64 before = countRows(QStringLiteral("CaptureTask"));
        const StoreResult r = saveRulesInDatabase(t);
        if (c.refusal) {
            EXPECT_EQ(r.id, 0);
            EXPECT_TRUE(r.message.contains(QString::fromUtf8(c.refusal))) << r.message.toStdString();
            EXPECT_TRUE(r.message.contains(QString::number(a.id))) << "the task in the way is named";
            EXPECT_EQ(countRows(QStringLiteral("CaptureTask")), before);
        } else {
            EXPECT_GT(r.id, 0) << r.message.toStdString();
        }
    }
}

} // namespace
