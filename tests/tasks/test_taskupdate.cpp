// Updating a stored task from its contents page: only addresses the task lacks are added, in
// page order, and nothing stored changes when the page fails or the rule finds nothing.

#include "capture/output.h"
#include "storage/bookinfo.h"
#include "run/runfixture.h"
#include "support/clirun.h"
#include "support/testserver.h"
#include "tasks/taskupdate.h"
#include "web/fetch.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <atomic>
#include <memory>

using namespace tess;
using namespace tess::test;

namespace {

struct Link {
    int n;            // address c<n>.html
    QString name = {}; // "" gives 第n章
};

QByteArray contentsPage(const QList<Link> &latest, const QList<Link> &list)
{
    auto items = [](const QList<Link> &links) {
        QString html;
        for (const Link &l : links)
            html += QStringLiteral("<li><a href=\"c%1.html\">%2</a></li>\n")
                        .arg(l.n)
                        .arg(l.name.isEmpty() ? QStringLiteral("第%1章").arg(l.n) : l.name);
        return html;
    };
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><h1>测试书</h1>");
    if (!latest.isEmpty())
        html += QStringLiteral("<ul class=\"latest\">%1</ul>").arg(items(latest));
    html += QStringLiteral("<ul class=\"all\">%1</ul></body></html>").arg(items(list));
    return html.toUtf8();
}

QList<Link> range(int from, int to)
{
    QList<Link> links;
    if (from <= to)
        for (int i = from; i <= to; ++i)
            links.append(Link{i});
    else
        for (int i = from; i >= to; --i)
            links.append(Link{i});
    return links;
}

struct Row {
    int serial;
    QString name;
    QString url;
    int complete;
    QString filename;
};

QList<Row> rows(qint64 taskId)
{
    QList<Row> list;
    for (const DbRow &r : getDatabFromSQL(
             QStringLiteral("SELECT serial, name, url, complete, filename FROM ChaptersList WHERE task_id = ? ORDER BY id"),
             {taskId}, STR_TASK_DB))
        list.append({r.value(0).toInt(), r.value(1).toString(), r.value(2).toString(), r.value(3).toInt(),
                     r.value(4).toString()});
    return list;
}

int storedCount(qint64 taskId, const QString &file, const QString &sql)
{
    return getDatabFromSQL(sql, {taskId}, file).value(0).value(0).toInt();
}

class TaskUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        save = folder.file(QStringLiteral("books/测试书"));
        QDir().mkpath(save);
    }

    // A task of `n` chapters whose contents rule takes every link of the page.
    StoredTask store(int n, const QList<int> &done = {}, int saveModel = 0)
    {
        StoredTask task = storeTask(n, save, server.url(QString()).chopped(1), done, saveModel);
        setDatabFromSQL(QStringLiteral("UPDATE CaptureSetup SET name = 'a' WHERE task_id = ? AND type = 0"), {task.id},
                        STR_TASK_DB);
        return task;
    }

    void serve(const QByteArray &page) { server.setRoute(QStringLiteral("/index.html"), 200, page, "text/html"); }
    QString link(int n) const { return server.url(QStringLiteral("/c%1.html").arg(n)); }

    TestServer server;
    TestProgramFolder folder;
    QString save;
};

TEST_F(TaskUpdateTest, AppendsOnlyAddressesTheTaskLacksInPageOrder)
{
    struct Case {
        const char *what;
        int stored;
        QList<Link> latest;
        QList<Link> list;
        QList<int> added; // addresses of the appended rows, in order
        int gone;
    };
    const QList<Case> cases = {
        {"three new chapters at the end", 5, {}, range(1, 8), {6, 7, 8}, 0},
        {"an old chapter renamed, one inserted in the middle",
         5,
         {},
         {{1}, {2, QStringLiteral("第二章（修订）")}, {40}, {3}, {4}, {5}},
         {40},
         0},
        {"a latest block repeating the last nine above the list", 12, range(15, 7), range(1, 15), {13, 14, 15}, 0},
        {"a latest block of new chapters only", 5, range(14, 6), range(1, 14), {6, 7, 8, 9, 10, 11, 12, 13, 14}, 0},
        {"a latest block below the list", 10, {}, range(1, 12) + range(12, 5), {11, 12}, 0},
        {"a list that shrank adds nothing and removes nothing", 5, {}, range(1, 3), {}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const StoredTask task = store(c.stored, {1, 2});
        serve(contentsPage(c.latest, c.list));
        const QList<Row> before = rows(task.id);

        const TaskUpdateResult r = updateTaskChapters(task.id, 5, 0);
        EXPECT_TRUE(r.ok()) << r.message.toStdString();
        EXPECT_EQ(r.added, c.added.size());
        EXPECT_EQ(r.gone, c.gone);
        EXPECT_EQ(r.outcome, c.added.isEmpty() ? TaskUpdateResult::Outcome::NothingNew
                                               : TaskUpdateResult::Outcome::NewChapters);
        const QList<Row> after = rows(task.id);
        ASSERT_EQ(after.size(), c.stored + c.added.size());
        for (int i = 0; i < c.stored; ++i) { // stored rows untouched, the renamed one too
            EXPECT_EQ(after[i].name, before[i].name);
            EXPECT_EQ(after[i].complete, before[i].complete);
            EXPECT_EQ(after[i].filename, before[i].filename);
        }
        for (int k = 0; k < c.added.size(); ++k) {
            const Row &row = after[c.stored + k];
            EXPECT_EQ(row.url, link(c.added[k]));
            EXPECT_EQ(row.serial, c.stored + k + 1);
            EXPECT_EQ(row.complete, 0);
            EXPECT_EQ(row.filename, getChapterFilename(row.serial, int(after.size()), row.name));
        }
        const int total = int(after.size());
        EXPECT_EQ(storedCount(task.id, STR_TASK_DB, QStringLiteral("SELECT chapter FROM CaptureTask WHERE id = ?")), total);
        EXPECT_EQ(storedCount(task.id, STR_SETUP_DB, QStringLiteral("SELECT chapter FROM log WHERE task_id = ?")),
                  c.added.isEmpty() ? c.stored : total);
        if (c.gone > 0) {
            EXPECT_TRUE(r.message.contains(QString::number(c.gone))) << r.message.toStdString();
        }
    }
}

TEST_F(TaskUpdateTest, FailuresChangeNothingAndSaySo)
{
    struct Case {
        const char *what;
        std::function<void()> prepare;
        TaskUpdateResult::Outcome outcome;
        const char *says;
    };
    const QList<Case> cases = {
        {"the contents page fails", [&] { server.setRoute(QStringLiteral("/index.html"), 404, "gone", "text/html"); },
         TaskUpdateResult::Outcome::FetchFailed, "无法打开目录页"},
        {"the rule finds nothing (the layout changed)",
         [&] { serve("<html><body><h1>测试书</h1><p>目录已改版</p></body></html>"); },
         TaskUpdateResult::Outcome::NoChapters, "未找到任何章节"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const StoredTask task = store(5, {1});
        c.prepare();
        const QList<Row> before = rows(task.id);
        const TaskUpdateResult r = updateTaskChapters(task.id, 2, 0);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_TRUE(r.message.contains(QString::fromUtf8(c.says))) << r.message.toStdString();
        EXPECT_EQ(rows(task.id).size(), before.size());
        EXPECT_EQ(storedCount(task.id, STR_TASK_DB, QStringLiteral("SELECT chapter FROM CaptureTask WHERE id = ?")), 5);
    }
    EXPECT_EQ(updateTaskChapters(9999, 2, 0).outcome, TaskUpdateResult::Outcome::TaskMissing);
}

// A site that refuses the first request with a short Retry-After is waited for, in the window
// and on the command line alike; one that asks for longer than the user is kept waiting fails.
TEST_F(TaskUpdateTest, AShortRetryAfterIsWaitedForAndALongOneFails)
{
    struct Case {
        const char *what;
        int status;
        QByteArray retryAfter;
        bool ok;
    };
    const QList<Case> cases = {
        {"429, then the page", 429, "1", true},
        {"503 asking for more than the user waits", 503, "30", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const StoredTask task = store(5, {1});
        const QByteArray page = contentsPage({}, range(1, 6));
        std::atomic<int> refused{0};
        server.setHandler(QStringLiteral("/index.html"), [&](const TestRequest &request) {
            if (request.count == 1) {
                ++refused;
                TestRoute route{c.status, QByteArray()};
                route.addHeader("Retry-After", c.retryAfter);
                return route;
            }
            return TestRoute{200, page};
        });
        server.resetCounters();
        const TaskUpdateResult r = updateTaskChapters(task.id, 5, 0);
        EXPECT_EQ(r.ok(), c.ok) << r.message.toStdString();
        EXPECT_EQ(r.added, c.ok ? 1 : 0);
        EXPECT_EQ(refused.load(), 1);
        EXPECT_EQ(server.requestCount(QStringLiteral("/index.html")), c.ok ? 2 : 1);
    }
}

TEST_F(TaskUpdateTest, GrowingPastAPowerOfTenKeepsTheStoredFileNames)
{
    const StoredTask task = store(99, {1, 50, 99});
    serve(contentsPage({}, range(1, 102)));
    const TaskUpdateResult r = updateTaskChapters(task.id, 5, 0);
    ASSERT_EQ(r.added, 3);
    const QList<Row> after = rows(task.id);
    EXPECT_EQ(after[0].filename, QStringLiteral("01 第1章.txt"));
    EXPECT_EQ(after[98].filename, QStringLiteral("99 第99章.txt"));
    EXPECT_EQ(after[99].filename, QStringLiteral("100 第100章.txt"));
    EXPECT_EQ(after[101].filename, QStringLiteral("102 第102章.txt"));
    EXPECT_EQ(r.recapture, 0); // every captured file is where its stored name says

    // The run keeps using the stored names: the three captured chapters are not captured again.
    CaptureScheduler s;
    s.setEngine(defaultRunEngine());
    ASSERT_TRUE(s.load(task.id, false, StartMulti));
    EXPECT_EQ(s.queue().size(), 99);
    EXPECT_EQ(s.chapters()[0].filename, QStringLiteral("01 第1章.txt"));
}

TEST_F(TaskUpdateTest, ABookWhoseChapterFilesWereRemovedComesOutWholeAfterTheUpdate)
{
    server.setFallback([](const TestRequest &request) {
        TestRoute route;
        route.body = "<html><head><meta charset=\"utf-8\"></head><body><div id=\"content\">" +
                     QStringLiteral("正文").toUtf8() + request.path + "</div></body></html>";
        return route;
    });
    // Save model 7 (EPUB, chapter files removed): five chapters captured, their files gone.
    const StoredTask task = store(5, {1, 2, 3, 4, 5}, 7);
    for (const QString &f : QDir(save).entryList(QDir::Files))
        QFile::remove(QDir(save).filePath(f));
    serve(contentsPage({}, range(1, 7)));
    const TaskUpdateResult r = updateTaskChapters(task.id, 5, 0);
    ASSERT_EQ(r.added, 2);
    EXPECT_EQ(r.recapture, 5);

    CaptureScheduler s;
    s.setEngine(defaultRunEngine());
    RunTimings t;
    t.autoStart = 1;
    s.setTimings(t);
    ASSERT_TRUE(s.load(task.id, false, StartMulti));
    EXPECT_EQ(s.queue().size(), 7);
    QSignalSpy written(&s, &CaptureScheduler::outputWritten);
    QSignalSpy done(&s, &CaptureScheduler::finished);
    initHttpClient();
    s.begin();
    ASSERT_TRUE(done.wait(20000));
    EXPECT_TRUE(done.at(0).value(0).toBool());
    ASSERT_EQ(written.size(), 1);
    const QString epub = written.at(0).value(1).toString();
    ASSERT_TRUE(QFileInfo(epub).isFile()) << epub.toStdString();
    EXPECT_EQ(storedComplete(task.id), QList<int>(7, 1));
}

TEST_F(TaskUpdateTest, CommandLinePrintsOneLinePerTaskAndCapturesWithRun)
{
    if (!QFileInfo(cliProgram()).isExecutable())
        GTEST_SKIP() << "tessarine-cli is not built";
    server.setFallback([](const TestRequest &request) {
        TestRoute route;
        route.body = "<html><head><meta charset=\"utf-8\"></head><body><div id=\"content\">" +
                     QStringLiteral("正文").toUtf8() + request.path + "</div></body></html>";
        return route;
    });
    const StoredTask grows = store(5, {1, 2, 3, 4, 5});
    serve(contentsPage({}, range(1, 7)));
    auto run = [&](const QStringList &args, QString *out) {
        const CliRun r = runCli(folder.path(), QStringList{QStringLiteral("update")} + args, 60000);
        *out = r.out;
        return r.code;
    };
    QString out;
    EXPECT_EQ(run({QString::number(grows.id), QStringLiteral("--run")}, &out), 0);
    EXPECT_EQ(out, QStringLiteral("%1\t测试书\t2\t7\n").arg(grows.id));
    EXPECT_EQ(storedComplete(grows.id), QList<int>(7, 1));

    EXPECT_EQ(run({QString::number(grows.id)}, &out), 0); // nothing new is no failure
    EXPECT_EQ(out, QStringLiteral("%1\t测试书\t0\t7\n").arg(grows.id));

    server.setRoute(QStringLiteral("/index.html"), 500, "down", "text/html");
    EXPECT_EQ(run({QStringLiteral("--all")}, &out), 1);
    EXPECT_EQ(run({QStringLiteral("x")}, &out), 2);
}

TEST(NewChapterPositions, PicksTheOccurrenceThatKeepsStoredOrder)
{
    const QStringList known = {"a", "b", "c"};
    // Latest block on top holding known chapters: the full list's order wins.
    EXPECT_EQ(newChapterPositions({"e", "d", "c", "a", "b", "c", "d", "e"}, known), (QList<int>{6, 7}));
    // Latest block below the list: the first occurrences are the list's.
    EXPECT_EQ(newChapterPositions({"a", "b", "c", "d", "e", "e", "d", "c"}, known), (QList<int>{3, 4}));
    EXPECT_TRUE(newChapterPositions({"a", "b"}, known).isEmpty());
    EXPECT_EQ(newChapterPositions({"x", "x", "y"}, {}), (QList<int>{1, 2}));
}

} // namespace

TEST_F(TaskUpdateTest, ContentsOverSeveralPagesByTheTasksNextText)
{
    const StoredTask task = store(4, {1, 2});
    setDatabFromSQL(QStringLiteral("UPDATE CaptureSetup SET name = 'li' WHERE task_id = ? AND type = 0"), {task.id},
                    STR_TASK_DB);
    setDatabFromSQL(QStringLiteral("UPDATE CaptureSetup SET code = ? WHERE task_id = ? AND type = 2"),
                    {QStringLiteral("下一页"), task.id}, STR_TASK_DB);
    auto paged = [](const QList<Link> &latest, const QList<Link> &list, const QString &next) {
        QByteArray page = contentsPage(latest, list);
        if (!next.isEmpty())
            page.replace("</body>", QStringLiteral("<a href=\"%1\">下一页</a></body>").arg(next).toUtf8());
        return page;
    };
    // Three pages, the latest chapters above the list on each.
    serve(paged(range(7, 6), range(1, 3), QStringLiteral("index_2.html")));
    server.setRoute(QStringLiteral("/index_2.html"), 200, paged(range(7, 6), range(4, 5), QStringLiteral("index_3.html")));
    server.setRoute(QStringLiteral("/index_3.html"), 200, paged(range(7, 6), range(6, 7), QString()));

    TaskUpdateResult r = updateTaskChapters(task.id, 5, 0);
    ASSERT_EQ(r.outcome, TaskUpdateResult::Outcome::NewChapters) << r.message.toStdString();
    QStringList urls;
    for (const Row &row : rows(task.id))
        urls.append(row.url);
    EXPECT_EQ(urls, (QStringList{link(1), link(2), link(3), link(4), link(5), link(6), link(7)}));
    EXPECT_EQ(r.gone, 0);

    // A page of the contents that fails leaves the task as it was.
    server.setRoute(QStringLiteral("/index_3.html"), 200, paged(range(9, 8), range(6, 9), QString()));
    server.setRoute(QStringLiteral("/index_2.html"), 503, "");
    const QList<Row> before = rows(task.id);
    r = updateTaskChapters(task.id, 5, 0);
    EXPECT_EQ(r.outcome, TaskUpdateResult::Outcome::FetchFailed);
    EXPECT_TRUE(r.message.contains(QStringLiteral("第2页目录页"))) << r.message.toStdString();
    EXPECT_EQ(rows(task.id).size(), before.size());

    // Without a next text (a task stored before it existed) the first page alone is read.
    setDatabFromSQL(QStringLiteral("UPDATE CaptureSetup SET code = NULL WHERE task_id = ? AND type = 2"), {task.id},
                    STR_TASK_DB);
    r = updateTaskChapters(task.id, 5, 0);
    EXPECT_EQ(r.outcome, TaskUpdateResult::Outcome::NothingNew) << r.message.toStdString();
}

TEST_F(TaskUpdateTest, BookInformationIsFilledInWhereItIsStillEmpty)
{
    const QByteArray page = "<html><head><meta charset=\"utf-8\"><meta property=\"og:novel:author\" content=\"新作者\">"
                            "<meta property=\"og:novel:status\" content=\"完本\"><meta property=\"og:image\" content=\"/c.jpg\">"
                            "</head><body><ul><li><a href=\"c1.html\">第1章</a></li><li><a href=\"c2.html\">第2章</a></li>"
                            "</ul></body></html>";
    serve(page);
    // A task from before book information: it gets the page's, without a cover it never had.
    const StoredTask old = store(2);
    updateTaskChapters(old.id, 2, 0);
    const BookInfo gained = readBookInfo(old.id);
    EXPECT_TRUE(gained.stored);
    EXPECT_EQ(gained.author, QStringLiteral("新作者"));
    EXPECT_EQ(gained.coverUrl, server.url(QStringLiteral("/c.jpg")));
    EXPECT_EQ(gained.cover, STR_BOOK_NO_COVER);
    EXPECT_FALSE(gained.headings);

    // What the user wrote stays; the status follows the book.
    const StoredTask edited = store(2);
    BookInfo mine;
    mine.stored = true;
    mine.author = QStringLiteral("我写的");
    mine.status = QStringLiteral("连载中");
    ASSERT_TRUE(writeBookInfo(edited.id, mine));
    updateTaskChapters(edited.id, 2, 0);
    const BookInfo after = readBookInfo(edited.id);
    EXPECT_EQ(after.author, QStringLiteral("我写的"));
    EXPECT_EQ(after.status, QStringLiteral("完本"));
    EXPECT_EQ(after.cover, QString());
}
