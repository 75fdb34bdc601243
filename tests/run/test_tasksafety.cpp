// Where a task meets a second writer or a failing disk: two processes on one task, an update
// during a run, chapter files gone between passes, a task.db that cannot be written, an output
// older than the chapter list.

#include "runfixture.h"
#include "base/programfolder.h"
#include "storage/tasklock.h"
#include "support/clirun.h"
#include "support/smalldisk.h"
#include "support/testserver.h"
#include "tasks/taskupdate.h"
#include "web/fetch.h"

#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace tess;
using namespace tess::test;

namespace {

QByteArray chapterPage(const QByteArray &path)
{
    return "<html><head><meta charset=\"utf-8\"></head><body><div id=\"content\">" +
           QStringLiteral("这是本章的正文，足够长的一段文字。").toUtf8() + path + "</div></body></html>";
}

// The contents page of storeTask's rule (the links of the "ul"): chapters `first` to `last`.
QByteArray contentsPage(int first, int last, const QString &prefix = QStringLiteral("c"))
{
    QByteArray links;
    for (int i = first; i <= last; ++i)
        links += QStringLiteral("<ul><a href=\"/%1%2.html\">第%2章</a></ul>").arg(prefix).arg(i).toUtf8();
    return "<html><head><meta charset=\"utf-8\"></head><body><h1>测试书</h1>" + links + "</body></html>";
}

QPair<int, QString> cli(const QString &home, const QStringList &arguments, int timeoutMs = 60000)
{
    const CliRun r = runCli(home, arguments, timeoutMs);
    EXPECT_NE(r.code, -1) << "tessarine-cli crashed or did not end";
    return {r.code, r.out + r.err};
}

QProcess *startCli(const QString &home, const QStringList &arguments)
{
    auto *process = new QProcess;
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(cliProgram(), QStringList{QStringLiteral("--home"), home} + arguments);
    EXPECT_TRUE(process->waitForStarted());
    return process;
}

class TaskSafety : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.setFallback([](const TestRequest &request) {
            TestRoute route;
            route.body = chapterPage(request.path);
            return route;
        });
        initHttpClient();
    }
    QString base() const { return server.url(QString()).chopped(1); }

    TestProgramFolder home;
    TestServer server;
};

TEST_F(TaskSafety, ASecondRunOfATaskIsRefusedWhileTheFirstFinishes)
{
    server.setFallback([](const TestRequest &request) {
        TestRoute route;
        route.body = chapterPage(request.path);
        route.delayMs = 150;
        return route;
    });
    const StoredTask task = storeTask(8, home.file(QStringLiteral("书")), base());
    std::unique_ptr<QProcess> first(startCli(home.path(), {QStringLiteral("run"), QString::number(task.id),
                                                           QStringLiteral("--mode"), QStringLiteral("single")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.totalRequests() > 0; }, 20000));

    const auto [code, text] = cli(home.path(), {QStringLiteral("run"), QString::number(task.id)});
    EXPECT_EQ(code, 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("正在其他窗口或进程中下载或更新"))) << text.toStdString();
    // Not the whole book twice: the second run fetched nothing.
    ASSERT_TRUE(first->waitForFinished(60000));
    EXPECT_EQ(first->exitCode(), 0) << first->readAll().toStdString();
    EXPECT_EQ(storedComplete(task.id), QList<int>(8, 1));
    EXPECT_EQ(server.totalRequests(), 8);
}

TEST_F(TaskSafety, AnUpdateWaitsForNoRunAndTwoUpdatesStoreNoChapterTwice)
{
    const StoredTask task = storeTask(5, home.file(QStringLiteral("书")), base());
    // A run window holds the task: an update is refused and changes nothing.
    {
        CaptureScheduler run;
        run.setEngine(defaultRunEngine());
        ASSERT_TRUE(run.load(task.id, false, StartManual)) << run.lastError().toStdString();
        const TaskUpdateResult busy = updateTaskChapters(task.id, 5, 0);
        EXPECT_EQ(busy.outcome, TaskUpdateResult::Outcome::Busy) << busy.message.toStdString();
        EXPECT_EQ(server.totalRequests(), 0);
        // And a second window of the same task is refused too.
        CaptureScheduler second;
        EXPECT_FALSE(second.load(task.id, false, StartManual));
        EXPECT_TRUE(second.lockRefused());
    }

    // Two update processes at once against a slow contents page.
    server.setFallback([](const TestRequest &request) {
        TestRoute route;
        route.body = request.path.startsWith("/index") ? contentsPage(1, 9) : chapterPage(request.path);
        route.delayMs = request.path.startsWith("/index") ? 400 : 0;
        return route;
    });
    std::unique_ptr<QProcess> a(startCli(home.path(), {QStringLiteral("update"), QString::number(task.id)}));
    std::unique_ptr<QProcess> b(startCli(home.path(), {QStringLiteral("update"), QString::number(task.id)}));
    ASSERT_TRUE(a->waitForFinished(30000));
    ASSERT_TRUE(b->waitForFinished(30000));
    const QString said = QString::fromUtf8(a->readAll() + b->readAll());
    EXPECT_TRUE(a->exitCode() == 0 || b->exitCode() == 0) << said.toStdString();
    const DbRows rows = getDatabFromSQL(QStringLiteral("SELECT url FROM ChaptersList WHERE task_id = ?"), {task.id}, STR_TASK_DB);
    QSet<QString> urls;
    for (const DbRow &r : rows)
        urls.insert(r.value(0).toString());
    EXPECT_EQ(rows.size(), 9) << said.toStdString();
    EXPECT_EQ(urls.size(), 9);
}

TEST_F(TaskSafety, UpdateChangesNothingWhenEveryAddressMovedAndRunAllRunsEveryPendingTask)
{
    const StoredTask task = storeTask(4, home.file(QStringLiteral("书")), base());
    server.setRoute(QStringLiteral("/index.html"), 200, contentsPage(1, 6, QStringLiteral("new/c")));
    const TaskUpdateResult moved = updateTaskChapters(task.id, 5, 0);
    EXPECT_EQ(moved.outcome, TaskUpdateResult::Outcome::Moved);
    EXPECT_TRUE(moved.message.contains(QStringLiteral("更换了章节地址"))) << moved.message.toStdString();
    EXPECT_EQ(storedComplete(task.id).size(), 4);

    // Nothing new on the page, but chapters found earlier wait for their capture: --run takes them.
    server.setRoute(QStringLiteral("/index.html"), 200, contentsPage(1, 4));
    const auto [code, text] = cli(home.path(), {QStringLiteral("update"), QStringLiteral("--all"), QStringLiteral("--run")});
    EXPECT_EQ(code, 0) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("没有发现新章节"))) << text.toStdString();
    EXPECT_EQ(storedComplete(task.id), QList<int>(4, 1));
}

TEST_F(TaskSafety, ChapterFilesGoneBetweenPassesAreFetchedAgainAtTheNextStart)
{
    const QString save = home.file(QStringLiteral("books/书"));
    const StoredTask task = storeTask(4, save, base(), {}, 2);
    CaptureScheduler s;
    s.setEngine(defaultRunEngine());
    ASSERT_TRUE(s.load(task.id, false, StartManual));
    QSignalSpy written(&s, &CaptureScheduler::outputWritten);
    s.multithreadingStart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return written.size() == 1 && !s.passRunning(); }, 20000));
    EXPECT_EQ(storedComplete(task.id), QList<int>(4, 1));

    // The user empties the save folder while the window stays open, then starts again.
    ASSERT_TRUE(QDir(save).removeRecursively());
    QStringList lines;
    QObject::connect(&s, &CaptureScheduler::message, [&](const QString &line) { lines.append(line); });
    s.multithreadingStart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return written.size() == 2 && !s.passRunning(); }, 20000)) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.join(u'\n').contains(QStringLiteral("4@1个已下载章节的文件已不在"))) << lines.join(u'\n').toStdString();
    EXPECT_EQ(storedComplete(task.id), QList<int>(4, 1));
    for (const RunChapter &row : s.chapters())
        EXPECT_TRUE(QFileInfo(s.chapterPath(row)).isFile()) << row.name.toStdString();
    EXPECT_TRUE(QFileInfo(written.at(1).at(1).toString()).isFile());
}

TEST_F(TaskSafety, AnOutputOlderThanTheChapterListIsWrittenAgain)
{
    const QString save = home.file(QStringLiteral("书"));
    const StoredTask task = storeTask(3, save, base(), {}, 1);
    auto [code, text] = cli(home.path(), {QStringLiteral("run"), QString::number(task.id)});
    ASSERT_EQ(code, 0) << text.toStdString();
    const QString output = getDatabFromSQL(QStringLiteral("SELECT filename FROM CaptureTask WHERE id = ?"), {task.id},
                                           STR_TASK_DB).value(0).value(0).toString();
    ASSERT_TRUE(QFileInfo(output).isFile());

    // A fourth chapter joined the list with its file after the output was written.
    ASSERT_TRUE(writeFile(QDir(save).filePath(QStringLiteral("4 第4章.txt")), QStringLiteral("第四章的正文").toUtf8()));
    ASSERT_TRUE(setDatabFromSQL(QStringLiteral("INSERT INTO ChaptersList (task_id, serial, name, url, complete, filename) "
                                               "VALUES (?, 4, '第4章', ?, 1, '4 第4章.txt')"),
                                {task.id, base() + QStringLiteral("/c4.html")}, STR_TASK_DB));
    std::tie(code, text) = cli(home.path(), {QStringLiteral("run"), QString::number(task.id)});
    EXPECT_EQ(code, 0) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("任务已下载完成"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("输出文件早于任务现在的章节列表"))) << text.toStdString();
    EXPECT_TRUE(readFile(output).contains(QStringLiteral("第四章的正文").toUtf8()));
    // Once written, the book is current: the next run has nothing to do.
    std::tie(code, text) = cli(home.path(), {QStringLiteral("run"), QString::number(task.id)});
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(text.contains(QStringLiteral("任务已下载完成"))) << text.toStdString();
}

// task.db on a disk that cannot take a write: the run says why at once and exits 1, instead of capturing the book and then waiting for a lock that is not there.
TEST_F(TaskSafety, AReadOnlyOrFullTaskDbStopsTheRunAtOnceWithItsCause)
{
    struct Case {
        const char *what;
        bool full;
        const char *cause;
    };
    const Case cases[] = {{"read-only", false, "只读"}, {"full", true, "磁盘空间不足"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SmallDisk disk(512);
        if (!disk.mounted())
            GTEST_SKIP() << "this machine cannot make the fault (no right to mount)";
        setSelfPath(disk.path());
        const StoredTask task = storeTask(5, home.file(QStringLiteral("书")), base());
        setSelfPath(home.path());
        if (c.full)
            disk.fill();
        else
            ASSERT_TRUE(disk.makeReadOnly());
        server.resetCounters();
        const auto [code, text] = cli(disk.path(), {QStringLiteral("run"), QString::number(task.id)});
        EXPECT_EQ(code, 1) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("task.db无法写入"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.cause))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("等待写入"))) << text.toStdString();
        // A read-only task.db refuses the run's first write; a full one may take that small
        // write and refuse the first batch of marks.
        if (!c.full) {
            EXPECT_EQ(server.totalRequests(), 0) << text.toStdString();
        }
    }
}

TEST(TaskLocks, AreHeldOncePerTaskAndFreedWithTheirHolder)
{
    TestProgramFolder home;
    {
        const FileLock first = lockTask(7, QStringLiteral("下载"));
        ASSERT_TRUE(first.held()) << first.holder().toStdString();
        const FileLock second = lockTask(7, QStringLiteral("检查更新"));
        EXPECT_FALSE(second.held());
        EXPECT_TRUE(second.busy());
        EXPECT_TRUE(taskLockRefusal(7, second).contains(QStringLiteral("下载，进程"))) << taskLockRefusal(7, second).toStdString();
        EXPECT_TRUE(lockTask(8, QStringLiteral("下载")).held()) << "another task is not held up";
    }
    EXPECT_TRUE(lockTask(7, QStringLiteral("下载")).held()) << "freed with its holder";

    // A holder that dies frees it too: a run that took the lock (on a page that keeps it waiting)
    // and was killed. Its lock file names it; looking there takes no lock.
    TestServer slow;
    ASSERT_TRUE(slow.start());
    slow.setFallback([](const TestRequest &) {
        TestRoute route;
        route.body = chapterPage("/slow");
        route.delayMs = 20000;
        return route;
    });
    const StoredTask task = storeTask(2, home.file(QStringLiteral("书")), slow.url(QString()).chopped(1));
    QProcess holder;
    holder.start(cliProgram(), {QStringLiteral("--home"), home.path(), QStringLiteral("run"), QString::number(task.id)});
    ASSERT_TRUE(holder.waitForStarted());
    const QString lockFile = home.file(QStringLiteral("locks/task-%1.lock").arg(task.id));
    const QString pid = QString::number(holder.processId());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QString::fromUtf8(readFile(lockFile)).contains(pid); }, 20000));
    EXPECT_TRUE(lockTask(task.id, QStringLiteral("下载")).busy());
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(10000));
    EXPECT_TRUE(lockTask(task.id, QStringLiteral("下载")).held());
}

} // namespace
