// The scheduler with the real chapter capture against the in-process web server.

#include "runfixture.h"
#include "storage/filewrite.h"
#include "support/clirun.h"
#include "support/smalldisk.h"
#include "support/testserver.h"
#include "web/fetch.h"
#include "web/pacing.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>
#include <thread>

using namespace tess;
using namespace tess::test;

namespace {

QByteArray chapterPage(const QByteArray &path)
{
    return "<html><head><meta charset=\"utf-8\"></head><body><h1>" + path + "</h1><div id=\"content\">"
           + QStringLiteral("这是本章的正文，足够长的一段文字。").toUtf8() + path + "</div></body></html>";
}

// A site that answers 429 to a request arriving while more than two are in flight (with
// "Retry-After: 1" when `retryAfter`), and its chapter page after 10 ms otherwise. `refused`
// counts the refusals.
void refuseBeyondTwo(TestServer &server, std::atomic<int> &refused, bool retryAfter = true)
{
    server.setFallback([&server, &refused, retryAfter](const TestRequest &request) {
        TestRoute route;
        if (server.inFlight() > 2) {
            ++refused;
            route.status = 429;
            if (retryAfter)
                route.addHeader("Retry-After", "1");
            return route;
        }
        route.delayMs = 10;
        route.body = chapterPage(request.path);
        return route;
    });
}

class RealRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        QDir().mkpath(folder.file(QStringLiteral("books")));
        save = folder.file(QStringLiteral("books/书"));
    }

    std::unique_ptr<CaptureScheduler> open(const StoredTask &task, int startMode, int thread, int autoTry = 3)
    {
        auto s = std::make_unique<CaptureScheduler>();
        s->setEngine(defaultRunEngine());
        RunTimings t;
        t.autoStart = 1;
        t.smartSwitch = 300;
        t.backoffBase = 20;
        s->setTimings(t);
        EXPECT_TRUE(s->load(task.id, false, startMode));
        s->setThread(thread);
        s->setAutoTry(autoTry);
        return s;
    }

    TestServer server;
    TestProgramFolder folder;
    QString save;
};

TEST_F(RealRunTest, ServerNeverSeesMoreRequestsAtOnceThanThreads)
{
    QMutex lock;
    QList<int> endedBeforeArrival; // in arrival order
    std::atomic<int> ended{0};
    server.setFallback([&](const TestRequest &request) {
        {
            QMutexLocker l(&lock);
            endedBeforeArrival.append(ended.load());
        }
        QThread::msleep(80); // the page is slow to come (on the server's thread)
        TestRoute route;
        route.body = chapterPage(request.path);
        ++ended;
        return route;
    });
    const StoredTask task = storeTask(20, save, server.url(QString()).chopped(1));
    auto s = open(task, StartMulti, 5);
    QSignalSpy done(s.get(), &CaptureScheduler::finished);
    s->begin();
    ASSERT_TRUE(done.wait(20000));
    EXPECT_TRUE(done.at(0).value(0).toBool());
    EXPECT_EQ(server.maxInFlight(), 5);
    EXPECT_EQ(server.totalRequests(), 20);
    ASSERT_EQ(endedBeforeArrival.size(), 20);
    // A site is not met with every worker at once: a few requests first, more as they are
    // answered, up to the setting.
    for (int i = 0; i < INT_PACE_START; ++i)
        EXPECT_EQ(endedBeforeArrival[i], 0) << i;
    EXPECT_GE(endedBeforeArrival[INT_PACE_START], 1);
    for (const RunChapter &row : s->chapters())
        EXPECT_TRUE(QFileInfo(s->chapterPath(row)).isFile()) << row.filename.toStdString();
    EXPECT_EQ(storedComplete(task.id), QList<int>(20, 1));
}

TEST_F(RealRunTest, SmartModeFallsBackToOneAtATimeOnASiteThatRefusesParallelRequests)
{
    server.setFallback([&](const TestRequest &request) {
        TestRoute route;
        route.delayMs = 20;
        // A plain server error: the answer of a site that limits its visitors politely (429 or
        // 503) is waited for instead, and the analysis would see nothing to judge.
        if (server.inFlight() > 1) {
            route.status = 500;
            return route;
        }
        route.body = chapterPage(request.path);
        return route;
    });
    // Many workers at once: the failures must be seen although most taken chapters still run.
    const QList<QPair<int, int>> cases = {{40, 5}, {20, 5}, {20, 10}, {20, 64}, {12, 10}};
    for (const auto &[chapters, threads] : cases) {
        SCOPED_TRACE(testing::Message() << chapters << " chapters, " << threads << " workers");
        const StoredTask task = storeTask(chapters, save, server.url(QString()).chopped(1));
        auto s = open(task, StartSmart, threads);
        QSignalSpy started(s.get(), &CaptureScheduler::passStarted);
        QSignalSpy done(s.get(), &CaptureScheduler::finished);
        s->begin();
        ASSERT_TRUE(done.wait(30000));
        EXPECT_TRUE(done.at(0).value(0).toBool());
        EXPECT_TRUE(s->isAnalysised());
        ASSERT_GE(started.size(), 2);
        EXPECT_FALSE(started.at(1).value(0).toBool()); // the switch to one at a time came first
        EXPECT_EQ(storedComplete(task.id), QList<int>(chapters, 1));
    }
}

TEST_F(RealRunTest, AlwaysFailingSiteUsesUpTheRetryBudget)
{
    server.setFallback([](const TestRequest &) { return TestRoute{500, QByteArray()}; });
    const StoredTask task = storeTask(4, save, server.url(QString()).chopped(1));
    auto s = open(task, StartSmart, 5, 3);
    QSignalSpy done(s.get(), &CaptureScheduler::finished);
    s->begin();
    ASSERT_TRUE(done.wait(20000));
    EXPECT_FALSE(done.at(0).value(0).toBool());
    EXPECT_EQ(s->passes(), 3);
    EXPECT_EQ(server.totalRequests(), 12);
    EXPECT_EQ(storedComplete(task.id), QList<int>(4, 0));
}

// ---------------------------------------------------------------- sites that push back

QStringList messagesWith(const QSignalSpy &spy, const QString &part)
{
    QStringList found;
    for (const QList<QVariant> &args : spy)
        if (args.value(0).toString().contains(part))
            found.append(args.value(0).toString());
    return found;
}

TEST_F(RealRunTest, AHostThatRefusesParallelRequestsIsCapturedToTheEndWithManyWorkers)
{
    // Any request while another one is answered gets 429 (or a 503), as such sites do.
    std::atomic<int> refused{0};
    server.setFallback([&](const TestRequest &request) {
        TestRoute route;
        if (server.inFlight() > 1) {
            route.status = request.count % 2 ? 429 : 503;
            ++refused;
            return route;
        }
        route.delayMs = 10;
        route.body = chapterPage(request.path);
        return route;
    });
    // In any start mode, without the user choosing one at a time.
    const QList<QPair<int, int>> cases = {{StartMulti, 10}, {StartSmart, 16}, {StartMulti, 64}};
    for (const auto &[mode, threads] : cases) {
        SCOPED_TRACE(testing::Message() << "start mode " << mode << ", " << threads << " workers");
        refused = 0;
        const StoredTask task = storeTask(40, save, server.url(QString()).chopped(1));
        auto s = open(task, mode, threads, 1); // one pass, no retry: it must capture all
        QSignalSpy lines(s.get(), &CaptureScheduler::message);
        QSignalSpy ended(s.get(), &CaptureScheduler::passEnded);
        QSignalSpy done(s.get(), &CaptureScheduler::finished);
        QStringList titles;
        QObject::connect(s.get(), &CaptureScheduler::controlsChanged, s.get(),
                         [&titles, &s] { titles.append(s->titleSuffix()); });
        s->begin();
        ASSERT_TRUE(done.wait(60000));
        EXPECT_TRUE(done.at(0).value(0).toBool());
        EXPECT_EQ(s->passes(), 1);
        ASSERT_EQ(ended.size(), 1);
        EXPECT_TRUE(ended.at(0).value(0).value<QList<qint64>>().isEmpty());
        EXPECT_EQ(storedComplete(task.id), QList<int>(40, 1));
        EXPECT_GT(refused.load(), 0);
        const QString host = pacingHost(server.url());
        EXPECT_LT(s->pacer().limit(host), threads);
        // The user hears of the slow-down once.
        EXPECT_EQ(messagesWith(lines, QStringLiteral("限制了访问频率")).size(), 1);
        EXPECT_EQ(messagesWith(lines, host).size(), 1);
        // The title keeps saying it after the next chapter's line has replaced the message.
        EXPECT_TRUE(titles.contains(QStringLiteral("【多线程下载中，已为网站自动减速】"))) << titles.join(u' ').toStdString();
    }
}

// A site that refuses any request beyond 2 in flight, as the site itself counts them: the run
// keeps to what it allows (one more now and then, to see whether it allows more) and is refused
// seldom, with or without a Retry-After, while ten workers could fetch.
TEST_F(RealRunTest, ASiteRefusingBeyondTwoInFlightSeesAtMostThreeAndIsRarelyRefused)
{
    struct Case {
        const char *what;
        bool retryAfter;
    };
    const Case cases[] = {{"Retry-After: 1", true}, {"no Retry-After", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<int> refused{0};
        refuseBeyondTwo(server, refused, c.retryAfter);
        server.resetCounters();
        const StoredTask task = storeTask(222, save, server.url(QString()).chopped(1));
        auto s = open(task, StartMulti, 10, 1);
        QSignalSpy done(s.get(), &CaptureScheduler::finished);
        s->begin();
        ASSERT_TRUE(done.wait(60000));
        EXPECT_TRUE(done.at(0).value(0).toBool());
        EXPECT_EQ(storedComplete(task.id), QList<int>(222, 1));
        const int requests = server.totalRequests();
        EXPECT_LE(server.maxInFlight(), 3) << "ours " << s->pacer().peakInFlight(pacingHost(server.url()));
        EXPECT_LE(refused.load() * 100, 3 * requests) << refused.load() << " of " << requests;
        EXPECT_GT(refused.load(), 0);
    }
}

// Two tasks of one site captured at the same time keep to the site's limit together: the site
// sees no more at once than it would from one.
TEST_F(RealRunTest, TwoTasksOfOneSiteAtOnceShareItsLimit)
{
    std::atomic<int> refused{0};
    refuseBeyondTwo(server, refused);
    const QString site = server.url(QString()).chopped(1);
    const StoredTask first = storeTask(120, save, site);
    const StoredTask second = storeTask(120, folder.file(QStringLiteral("books/another")), site);
    auto a = open(first, StartMulti, 10, 1);
    auto b = open(second, StartMulti, 10, 1);
    EXPECT_EQ(&a->pacer(), &b->pacer());
    QSignalSpy doneA(a.get(), &CaptureScheduler::finished);
    QSignalSpy doneB(b.get(), &CaptureScheduler::finished);
    a->begin();
    b->begin();
    ASSERT_TRUE(QTest::qWaitFor([&] { return doneA.size() == 1 && doneB.size() == 1; }, 60000));
    EXPECT_TRUE(doneA.at(0).value(0).toBool());
    EXPECT_TRUE(doneB.at(0).value(0).toBool());
    EXPECT_EQ(storedComplete(first.id), QList<int>(120, 1));
    EXPECT_EQ(storedComplete(second.id), QList<int>(120, 1));
    EXPECT_LE(server.maxInFlight(), 3);
    EXPECT_LE(refused.load() * 100, 3 * server.totalRequests()) << refused.load() << " of " << server.totalRequests();
}

TEST_F(RealRunTest, PauseDuringABackOffWaitEndsItAtOnceAndQueuesTheChapterAgain)
{
    server.setFallback([&](const TestRequest &request) {
        TestRoute route;
        if (request.path == "/c1.html") {
            route.status = 429;
            route.addHeader("Retry-After", "100");
            return route;
        }
        route.body = chapterPage(request.path);
        return route;
    });
    const StoredTask task = storeTask(3, save, server.url(QString()).chopped(1));
    auto s = open(task, StartManual, 1);
    QSignalSpy ended(s.get(), &CaptureScheduler::passEnded);
    s->multithreadingStart();
    const QString host = pacingHost(server.url());
    // The worker waits when it has given its slot up.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return server.requestCount(QStringLiteral("/c1.html")) == 1 && s->pacer().busy(host) == 0; }, 10000));
    EXPECT_EQ(s->running(), 1);
    s->stop();
    ASSERT_TRUE(ended.wait(5000)); // not after the 100 s
    // Not a failure: the chapter waits at the head of the queue, and nothing else was started.
    EXPECT_TRUE(ended.at(0).value(0).value<QList<qint64>>().isEmpty());
    EXPECT_EQ(s->queue(), task.chapters);
    EXPECT_FALSE(s->retryLabels());
    EXPECT_EQ(server.requestCount(QStringLiteral("/c1.html")), 1);
    EXPECT_EQ(server.totalRequests(), 1);
    EXPECT_EQ(storedComplete(task.id), QList<int>(3, 0));
}

TEST_F(RealRunTest, ResetAndCloseDuringABackOffWaitEndItAtOnce)
{
    server.setFallback([&](const TestRequest &request) {
        TestRoute route{429, QByteArray()};
        route.addHeader("Retry-After", "100");
        if (request.path != "/c1.html")
            route = TestRoute{200, chapterPage(request.path)};
        return route;
    });
    const QString host = pacingHost(server.url());
    for (const bool reset : {true, false}) {
        SCOPED_TRACE(reset ? "reset" : "close");
        server.resetCounters();
        const StoredTask task = storeTask(2, save, server.url(QString()).chopped(1));
        auto s = open(task, StartManual, 2);
        QSignalSpy resetDone(s.get(), &CaptureScheduler::resetDone);
        QSignalSpy done(s.get(), &CaptureScheduler::finished);
        s->multithreadingStart();
        // One worker waits for c1 while the other captures c2.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return server.requestCount(QStringLiteral("/c1.html")) == 1 && s->pacer().busy(host) == 0; }, 10000));
        if (reset) {
            s->recaptureBook(false);
            ASSERT_TRUE(resetDone.wait(5000));
            EXPECT_EQ(s->queue(), task.chapters);
        } else {
            s->confirmClose();
            ASSERT_TRUE(done.wait(5000));
        }
        EXPECT_EQ(server.requestCount(QStringLiteral("/c1.html")), 1);
    }
}

TEST_F(RealRunTest, ASiteAskingForTooLongAWaitFailsItsChaptersWithAMessage)
{
    server.setFallback([&](const TestRequest &request) {
        TestRoute route;
        if (request.path == "/c2.html") {
            route.status = 503;
            route.addHeader("Retry-After", "600");
            return route;
        }
        route.body = chapterPage(request.path);
        return route;
    });
    const StoredTask task = storeTask(3, save, server.url(QString()).chopped(1));
    auto s = open(task, StartMulti, 2, 1);
    QSignalSpy lines(s.get(), &CaptureScheduler::message);
    QSignalSpy done(s.get(), &CaptureScheduler::finished);
    s->begin();
    ASSERT_TRUE(done.wait(20000));
    EXPECT_FALSE(done.at(0).value(0).toBool());
    EXPECT_EQ(storedComplete(task.id), (QList<int>{1, 0, 1}));
    EXPECT_EQ(messagesWith(lines, QStringLiteral("@1600@1秒")).size(), 1); // once, not once per pass
    EXPECT_EQ(server.requestCount(QStringLiteral("/c2.html")), 1);         // and then one per pass
}

} // namespace

namespace {

// `tessarine-cli --home HOME ARGS...`: its exit status and everything it printed.
QPair<int, QString> cli(const QString &home, const QStringList &arguments)
{
    const CliRun r = runCli(home, arguments, 30000);
    EXPECT_NE(r.code, -1) << "tessarine-cli crashed or did not end";
    return {r.code, r.out + r.err};
}

TEST(CommandLineTasks, ListsEveryStoredTaskWithItsCounts)
{
    TestProgramFolder home;
    const StoredTask a = storeTask(4, home.file(QStringLiteral("a")), QStringLiteral("http://127.0.0.1:1"), {1, 3});
    const StoredTask b = storeTask(2, home.file(QStringLiteral("b")), QStringLiteral("http://127.0.0.1:1"), {}, 0,
                                   QStringLiteral("UTF-8"), QStringLiteral("第二\t本"));
    const auto [code, text] = cli(home.path(), {QStringLiteral("tasks")});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(text, QStringLiteral("%1\t测试书\t4\t2\n%2\t第二 本\t2\t0\n").arg(a.id).arg(b.id));
}

struct BadRun {
    const char *name;
    QStringList arguments;
    int code;
};

TEST(CommandLineRun, RefusesBadArgumentsAndUnknownTasks)
{
    TestProgramFolder home;
    storeTask(1, home.file(QStringLiteral("a")));
    const QList<BadRun> cases{
        {"no id", {QStringLiteral("run")}, 2},
        {"not a number", {QStringLiteral("run"), QStringLiteral("x1")}, 2},
        {"unknown mode", {QStringLiteral("run"), QStringLiteral("1"), QStringLiteral("--mode"), QStringLiteral("fast")}, 2},
        {"unknown task", {QStringLiteral("run"), QStringLiteral("99")}, 1},
    };
    for (const BadRun &c : cases) {
        const auto [code, text] = cli(home.path(), c.arguments);
        EXPECT_EQ(code, c.code) << c.name << ": " << text.toStdString();
        EXPECT_FALSE(text.isEmpty()) << c.name;
    }
}

TEST(CommandLineRun, GivesUpWithExitCodeOneWhenTheBudgetIsUsed)
{
    TestServer server;
    ASSERT_TRUE(server.start());
    server.setFallback([](const TestRequest &) { return TestRoute{500, QByteArray()}; });
    TestProgramFolder home;
    const StoredTask task = storeTask(3, home.file(QStringLiteral("a")), server.url(QString()).chopped(1));
    ASSERT_TRUE(updateDbSetup(QStringLiteral("AutoTry"), 2));
    const auto [code, text] = cli(home.path(), {QStringLiteral("run"), QString::number(task.id),
                                   QStringLiteral("--mode"), QStringLiteral("single")});
    EXPECT_EQ(code, 1) << text.toStdString();
    EXPECT_EQ(server.totalRequests(), 6);
    EXPECT_TRUE(text.contains(QStringLiteral("共尝试下载3个章节，其中有3章节未下载成功")));
    // The advice names the option, not the window's button.
    EXPECT_TRUE(text.contains(QStringLiteral("尝试无效可换用 --mode single 单线程下载。"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("普通下载")));
    EXPECT_TRUE(text.contains(QStringLiteral("《测试书》仍有 3 个章节未下载成功"))) << text.toStdString();
}

// The command line against a site that refuses any request beyond 2 in flight (Retry-After: 1)
// with ten workers allowed: every chapter, few refusals, never more than one request beyond what
// the site takes, and the slow-down said on a line of its own.
TEST(CommandLineRun, ASiteRefusingBeyondTwoInFlightIsCapturedPolitelyAndTheSlowDownIsALineOfItsOwn)
{
    TestServer server;
    ASSERT_TRUE(server.start());
    std::atomic<int> refused{0};
    refuseBeyondTwo(server, refused);
    TestProgramFolder home;
    const StoredTask task = storeTask(222, home.file(QStringLiteral("a")), server.url(QString()).chopped(1));
    ASSERT_TRUE(updateDbSetup(QStringLiteral("Thread"), 10));
    const CliRun r = runCli(home.path(), {QStringLiteral("run"), QString::number(task.id), QStringLiteral("--mode"),
                                          QStringLiteral("multi")},
                            60000);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(storedComplete(task.id), QList<int>(222, 1));
    EXPECT_LE(server.maxInFlight(), 3);
    EXPECT_LE(refused.load() * 100, 3 * server.totalRequests()) << refused.load() << " of " << server.totalRequests();
    const QString host = QStringLiteral("127.0.0.1:%1").arg(server.port());
    const QString said = QStringLiteral("站点%1限制了访问频率，已自动减为同时下载2章，之后逐步恢复。").arg(host);
    EXPECT_TRUE(r.err.split(u'\n').contains(said)) << r.err.toStdString();
}

} // namespace

namespace {

TEST(CommandLineRun, KilledInTheMiddleLosesNoMarkedChapterAndTheNextRunFetchesOnlyTheRest)
{
    TestServer server;
    ASSERT_TRUE(server.start());
    QMutex lock;
    QStringList requested;
    server.setFallback([&](const TestRequest &request) {
        {
            QMutexLocker l(&lock);
            requested.append(request.path);
        }
        QThread::msleep(40);
        TestRoute route;
        route.body = chapterPage(request.path);
        return route;
    });
    TestProgramFolder home;
    QDir().mkpath(home.file(QStringLiteral("books")));
    const QString save = home.file(QStringLiteral("books/书"));
    const int n = 40;
    const StoredTask task = storeTask(n, save, server.url(QString()).chopped(1));
    ASSERT_TRUE(updateDbSetup(QStringLiteral("Thread"), 3));

    QProcess run;
    run.start(QStringLiteral(TESS_PROGRAM_DIR "/tessarine-cli"),
              {QStringLiteral("--home"), home.path(), QStringLiteral("run"), QString::number(task.id),
               QStringLiteral("--mode"), QStringLiteral("multi")});
    ASSERT_TRUE(run.waitForStarted());
    // Killed without warning once some chapters are marked, with others in flight.
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedComplete(task.id).count(1) >= 8; }, 20000));
    run.kill();
    ASSERT_TRUE(run.waitForFinished(10000));

    const QList<int> marked = storedComplete(task.id);
    ASSERT_LT(marked.count(1), n);
    for (int i = 0; i < n; ++i) {
        if (marked[i] != 1)
            continue;
        // A marked chapter's file is there and whole.
        const QString file = QDir(save).filePath(fakeFilename(i + 1, n, QStringLiteral("第%1章").arg(i + 1)));
        EXPECT_TRUE(getTextfileContent(file, QStringLiteral("UTF-8")).endsWith(QStringLiteral("/c%1.html").arg(i + 1)))
            << file.toStdString();
    }

    {
        QMutexLocker l(&lock);
        requested.clear();
    }
    const auto [code, text] = cli(home.path(), {QStringLiteral("run"), QString::number(task.id),
                                   QStringLiteral("--mode"), QStringLiteral("multi")});
    EXPECT_EQ(code, 0) << text.toStdString();
    EXPECT_EQ(storedComplete(task.id), QList<int>(n, 1));
    QStringList expected;
    for (int i = 0; i < n; ++i) {
        if (marked[i] != 1)
            expected.append(QStringLiteral("/c%1.html").arg(i + 1));
    }
    QMutexLocker l(&lock);
    QStringList got = requested;
    got.sort();
    expected.sort();
    EXPECT_EQ(got, expected);
}

} // namespace

// ---------------------------------------------------------------- faults of disk, database and site

namespace {

bool anyLineContains(const QSignalSpy &spy, int argument, const QString &text)
{
    for (const QList<QVariant> &call : spy) {
        if (call.value(argument).toString().contains(text))
            return true;
    }
    return false;
}

// Every chapter file in the save folder is either absent or holds its whole page text.
void expectNoEmptyChapterFile(const QString &save)
{
    for (const QFileInfo &file : QDir(save).entryInfoList(QDir::Files))
        EXPECT_GT(file.size(), 0) << file.fileName().toStdString();
}

struct InjectionGuard {
    ~InjectionGuard() { injectWriteFailure(0); }
};

TEST_F(RealRunTest, AFullDiskMarksNoChapterAndReportsNoSuccessThenTheNextRunCompletes)
{
    server.setFallback([](const TestRequest &request) {
        TestRoute route;
        route.body = chapterPage(request.path);
        return route;
    });
    const StoredTask task = storeTask(6, save, server.url(QString()).chopped(1), {}, 1);
    InjectionGuard guard;
    injectWriteFailure(1, true);
    {
        auto s = open(task, StartMulti, 3, 1);
        QSignalSpy lines(s.get(), &CaptureScheduler::message);
        QSignalSpy done(s.get(), &CaptureScheduler::finished);
        s->begin();
        ASSERT_TRUE(done.wait(20000));
        EXPECT_FALSE(done.at(0).value(0).toBool());
        EXPECT_FALSE(anyLineContains(lines, 0, QStringLiteral("已成功下载")));
        // The first file that cannot be written stops the run: the book is not fetched again and again.
        EXPECT_TRUE(anyLineContains(lines, 0, QStringLiteral("已停止下载")));
        EXPECT_TRUE(anyLineContains(lines, 0, QStringLiteral("磁盘空间不足")));
        EXPECT_LE(server.totalRequests(), 3) << "one page per worker at most";
        EXPECT_EQ(storedComplete(task.id), QList<int>(6, 0));
        expectNoEmptyChapterFile(save);
    }
    injectWriteFailure(0);
    auto s = open(task, StartMulti, 3, 1);
    QSignalSpy done(s.get(), &CaptureScheduler::finished);
    s->begin();
    ASSERT_TRUE(done.wait(20000));
    EXPECT_TRUE(done.at(0).value(0).toBool());
    EXPECT_EQ(storedComplete(task.id), QList<int>(6, 1));
    const QString book = getTextfileContent(QDir(save).filePath(QStringLiteral("测试书.txt")), QStringLiteral("UTF-8"));
    for (int i = 1; i <= 6; ++i)
        EXPECT_TRUE(book.contains(QStringLiteral("/c%1.html").arg(i))) << i;
}

TEST_F(RealRunTest, ARealDiskThatFillsMidRunKeepsEveryMarkedChapterWhole)
{
    SmallDisk disk(48);
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a small tmpfs here";
    server.setFallback([](const TestRequest &request) {
        TestRoute route;
        route.body = chapterPage(request.path + QByteArray(3000, 'x'));
        return route;
    });
    const QString small = disk.file(QStringLiteral("书"));
    const int n = 30;
    const StoredTask task = storeTask(n, small, server.url(QString()).chopped(1), {}, 1);
    {
        auto s = open(task, StartMulti, 3, 1);
        QSignalSpy lines(s.get(), &CaptureScheduler::message);
        QSignalSpy done(s.get(), &CaptureScheduler::finished);
        s->begin();
        ASSERT_TRUE(done.wait(20000));
        EXPECT_FALSE(done.at(0).value(0).toBool());
        EXPECT_FALSE(anyLineContains(lines, 0, QStringLiteral("已成功下载%1个章节").arg(n)));
        EXPECT_TRUE(anyLineContains(lines, 0, QStringLiteral("磁盘空间不足")));
        const QList<int> marked = storedComplete(task.id);
        EXPECT_GT(marked.count(0), 0);
        for (int i = 0; i < n; ++i) {
            const QString file = QDir(small).filePath(fakeFilename(i + 1, n, QStringLiteral("第%1章").arg(i + 1)));
            if (marked[i] == 1) {
                EXPECT_TRUE(getTextfileContent(file, QStringLiteral("UTF-8")).contains(QStringLiteral("/c%1.html").arg(i + 1)))
                    << i;
            }
        }
        expectNoEmptyChapterFile(small);
    }
    ASSERT_TRUE(disk.resize(4096));
    auto s = open(task, StartMulti, 3, 1);
    QSignalSpy done(s.get(), &CaptureScheduler::finished);
    s->begin();
    ASSERT_TRUE(done.wait(20000));
    EXPECT_TRUE(done.at(0).value(0).toBool());
    EXPECT_EQ(storedComplete(task.id), QList<int>(n, 1));
    EXPECT_GT(QFileInfo(QDir(small).filePath(QStringLiteral("测试书.txt"))).size(), n * 3000);
}

TEST_F(RealRunTest, AnOutputThatFailsIsReportedAndWrittenByTheNextStartFromTheKeptFiles)
{
    server.setFallback([](const TestRequest &request) {
        TestRoute route;
        route.body = chapterPage(request.path);
        return route;
    });
    const StoredTask task = storeTask(4, save, server.url(QString()).chopped(1), {}, 1);
    InjectionGuard guard;
    // The four chapter files are written; the merged book is not.
    injectWriteFailure(5, true);
    {
        auto s = open(task, StartMulti, 2, 1);
        QSignalSpy written(s.get(), &CaptureScheduler::outputWritten);
        QSignalSpy done(s.get(), &CaptureScheduler::finished);
        s->begin();
        ASSERT_TRUE(done.wait(20000));
        EXPECT_FALSE(done.at(0).value(0).toBool());
        ASSERT_FALSE(written.isEmpty());
        EXPECT_TRUE(written.last().value(0).toString().contains(STR_WRITE_ERR_DISK_FULL))
            << written.last().value(0).toString().toStdString();
        EXPECT_EQ(storedComplete(task.id), QList<int>(4, 1));
    }
    injectWriteFailure(0);
    EXPECT_FALSE(QFileInfo::exists(QDir(save).filePath(QStringLiteral("测试书.txt"))));
    server.resetCounters();
    {
        auto s = open(task, StartMulti, 2, 1);
        EXPECT_TRUE(s->outputMissing());
        QSignalSpy done(s.get(), &CaptureScheduler::finished);
        s->begin();
        ASSERT_TRUE(done.wait(20000));
        EXPECT_TRUE(done.at(0).value(0).toBool());
    }
    // Written from the kept files, nothing fetched again; model 1 removes them once it is whole.
    EXPECT_EQ(server.totalRequests(), 0);
    EXPECT_TRUE(getTextfileContent(QDir(save).filePath(QStringLiteral("测试书.txt")), QStringLiteral("UTF-8"))
                    .contains(QStringLiteral("/c4.html")));
    auto again = open(task, StartMulti, 2, 1);
    EXPECT_FALSE(again->outputMissing());
}

TEST(CommandLineRun, AFinishedTaskWithoutItsOutputIsWrittenAndGoneChapterFilesAreFetchedAgain)
{
    // As after a kill during the output step: every chapter marked, no book.
    TestServer server;
    ASSERT_TRUE(server.start());
    server.setFallback([](const TestRequest &request) {
        TestRoute route;
        route.body = chapterPage(request.path);
        return route;
    });
    TestProgramFolder home;
    const QString save = home.file(QStringLiteral("books/书"));
    const StoredTask task = storeTask(3, save, server.url(QString()).chopped(1), {1, 2, 3}, 2);
    auto run = [&] {
        return cli(home.path(), {QStringLiteral("run"), QString::number(task.id),
                    QStringLiteral("--mode"), QStringLiteral("multi")});
    };
    {
        const auto [code, text] = run();
        EXPECT_EQ(code, 0) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("任务已下载完成"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("输出文件不存在"))) << text.toStdString();
        EXPECT_EQ(server.totalRequests(), 0);
        EXPECT_TRUE(getTextfileContent(QDir(save).filePath(QStringLiteral("测试书.txt")), QStringLiteral("UTF-8"))
                        .contains(QStringLiteral("正文3")));
    }
    {
        // With the book in place the task is finished indeed.
        const auto [code, text] = run();
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(text.contains(QStringLiteral("任务已下载完成"))) << text.toStdString();
    }
    // The book and one chapter file gone: said so, and that chapter is fetched again.
    ASSERT_TRUE(QFile::remove(QDir(save).filePath(QStringLiteral("测试书.txt"))));
    ASSERT_TRUE(QFile::remove(QDir(save).filePath(fakeFilename(2, 3, QStringLiteral("第2章")))));
    const auto [code, text] = run();
    EXPECT_EQ(code, 0) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("有1个章节文件也已不在"))) << text.toStdString();
    EXPECT_EQ(server.requestCount(QStringLiteral("/c2.html")), 1);
    EXPECT_EQ(server.totalRequests(), 1);
    EXPECT_EQ(storedComplete(task.id), QList<int>(3, 1));
}

TEST_F(RealRunTest, SymbolsAGbkBookLacksAreReplacedAndCountedOnceInTheProgress)
{
    server.setFallback([](const TestRequest &request) {
        TestRoute route;
        // Chapters 2 and 3 hold a bullet and an emoji that GBK cannot hold.
        const bool odd = request.path == "/c2.html" || request.path == "/c3.html";
        route.body = chapterPage(request.path + (odd ? QStringLiteral("•😀").toUtf8() : QByteArray()));
        return route;
    });
    const StoredTask task = storeTask(4, save, server.url(QString()).chopped(1), {}, 1, QStringLiteral("GBK"));
    auto s = open(task, StartMulti, 2, 1);
    QSignalSpy lines(s.get(), &CaptureScheduler::message);
    QSignalSpy done(s.get(), &CaptureScheduler::finished);
    s->begin();
    ASSERT_TRUE(done.wait(20000));
    EXPECT_TRUE(done.at(0).value(0).toBool());
    int said = 0;
    for (const QList<QVariant> &line : lines) {
        const QString text = line.value(0).toString();
        if (text.contains(QStringLiteral("无法以GBK保存"))) {
            ++said;
            EXPECT_TRUE(text.startsWith(QStringLiteral("有@14@1个字符"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("第2章")) && text.contains(QStringLiteral("第3章"))) << text.toStdString();
        }
    }
    EXPECT_EQ(said, 1);
    EXPECT_TRUE(getTextfileContent(QDir(save).filePath(QStringLiteral("测试书.txt")), QStringLiteral("GBK"))
                    .contains(QStringLiteral("/c2.html·?")));
}

TEST_F(RealRunTest, AChapterCutAtThePageCapIsNamedInTheProgressLine)
{
    // Chapter 2's pages lead on without end; the others are one page each.
    server.setFallback([](const TestRequest &request) {
        TestRoute route;
        const int page = request.query.startsWith("p=") ? request.query.mid(2).toInt() : 1;
        QByteArray body = chapterPage(request.path + "?p=" + QByteArray::number(page));
        if (request.path == "/c2.html")
            body.replace("</body>", "<a href=\"/c2.html?p=" + QByteArray::number(page + 1) + "\">下一页</a></body>");
        route.body = body;
        return route;
    });
    const StoredTask task = storeTask(3, save, server.url(QString()).chopped(1));
    // Paging by next links, at most 3 pages a chapter.
    setDatabFromSQL(QStringLiteral("UPDATE CaptureSetup SET model = 3, name = '2' WHERE task_id = ? AND type = 3"),
                    {task.id}, STR_TASK_DB);
    auto s = open(task, StartMulti, 2, 1);
    QSignalSpy lines(s.get(), &CaptureScheduler::message);
    QSignalSpy done(s.get(), &CaptureScheduler::finished);
    s->begin();
    ASSERT_TRUE(done.wait(20000));
    EXPECT_TRUE(done.at(0).value(0).toBool());
    EXPECT_EQ(server.requestCount(QStringLiteral("/c2.html")), 3);
    QStringList said;
    for (const QList<QVariant> &line : lines) {
        if (line.value(0).toString().contains(QStringLiteral("“下一页”")))
            said.append(line.value(0).toString());
    }
    EXPECT_EQ(said, QStringList{QStringLiteral("有@11@1个章节的“下一页”链接超过 3 页，只捕获了前 3 页（第2章）。")});
}

TEST_F(RealRunTest, APageRefusedForItsSizeIsNotFetchedAgainByTheAutomaticRetries)
{
    QByteArray huge = "<html><body><div id=\"content\">";
    for (qsizetype i = 0; i <= INT_MAX_HTML_ELEMENTS; ++i)
        huge += "<br>";
    huge += "</div></body></html>";
    server.setFallback([&](const TestRequest &request) {
        TestRoute route;
        route.body = request.path == "/c2.html" ? huge : chapterPage(request.path);
        return route;
    });
    const StoredTask task = storeTask(3, save, server.url(QString()).chopped(1));
    auto s = open(task, StartMulti, 2, 3);
    QSignalSpy done(s.get(), &CaptureScheduler::finished);
    s->begin();
    ASSERT_TRUE(done.wait(20000));
    EXPECT_FALSE(done.at(0).value(0).toBool());
    EXPECT_EQ(s->passes(), 3);
    EXPECT_EQ(server.requestCount(QStringLiteral("/c2.html")), 1);
    EXPECT_EQ(storedComplete(task.id), (QList<int>{1, 0, 1}));
    EXPECT_EQ(s->pacer().busy(pacingHost(server.url())), 0); // a chapter passed over holds no slot
}

TEST_F(RealRunTest, TheTimeoutAndTryTimeSettingsReachEveryPageOfTheRun)
{
    TestRoute stalled;
    stalled.body = chapterPage("/stalled");
    stalled.stallAfterBytes = 10;
    stalled.stallMs = 30000;
    server.setFallback([&](const TestRequest &) { return stalled; });
    const StoredTask task = storeTask(2, save, server.url(QString()).chopped(1));
    ASSERT_TRUE(updateDbSetup(QStringLiteral("Timeout"), 2));
    ASSERT_TRUE(updateDbSetup(QStringLiteral("TryTime"), 1));
    auto s = open(task, StartMulti, 2, 1);
    EXPECT_EQ(s->fetchTimeout(), 2);
    EXPECT_EQ(s->fetchTries(), 1);
    QSignalSpy done(s.get(), &CaptureScheduler::finished);
    QElapsedTimer clock;
    clock.start();
    s->begin();
    // With the built-in 15 s and 3 the run would take a minute; with 2 s and 1 it takes seconds.
    ASSERT_TRUE(done.wait(25000));
    std::printf("Timeout 2, TryTime 1, a stalling server: the run ended after %lld ms\n",
                static_cast<long long>(clock.elapsed()));
    EXPECT_FALSE(done.at(0).value(0).toBool());
    EXPECT_EQ(server.totalRequests(), 4); // 2 chapters x (1 + 1)
    server.stop();
}

TEST_F(RealRunTest, ALockedTaskDbNeitherStallsTheWindowThreadNorLosesAMark)
{
    server.setFallback([](const TestRequest &request) {
        TestRoute route;
        route.delayMs = 30;
        route.body = chapterPage(request.path);
        return route;
    });
    const int n = 30;
    const StoredTask task = storeTask(n, save, server.url(QString()).chopped(1), {}, 1);
    auto s = open(task, StartMulti, 3, 1);

    // Another program holds task.db in an exclusive transaction for 12 s, from the run's start.
    std::atomic<bool> locked{false};
    std::thread holder([&] {
        sqlite3 *db = nullptr;
        if (sqlite3_open(QFile::encodeName(databasePath(STR_TASK_DB)).constData(), &db) == SQLITE_OK &&
            sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK) {
            locked = true;
            std::this_thread::sleep_for(std::chrono::seconds(12));
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        sqlite3_close(db);
        locked = false;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return locked.load(); }, 5000));

    // A 10 ms timer on the window thread, and how late it ever fired.
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 worst = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worst = std::max(worst, now - last - 10);
        last = now;
    });
    tick.start(10);
    QSignalSpy lines(s.get(), &CaptureScheduler::message);
    QSignalSpy done(s.get(), &CaptureScheduler::finished);
    s->begin();
    const bool finished = done.wait(40000);
    tick.stop();
    holder.join();
    ASSERT_TRUE(finished);
    std::printf("task.db locked for 12 s during a run: the 10 ms window timer was at most %lld ms late\n",
                static_cast<long long>(worst));
    // The figure is printed (about 11 ms on a quiet machine). The bound catches the fault this
    // guards against, a window thread held for the 5 s busy time-out per batch, without failing
    // on a machine that is busy with other work.
    EXPECT_LT(worst, 1000);
    EXPECT_TRUE(done.at(0).value(0).toBool());
    EXPECT_TRUE(anyLineContains(lines, 0, QStringLiteral("正被其他程序占用")));
    // Every captured chapter is marked, and the book's output is on record.
    EXPECT_EQ(storedComplete(task.id), QList<int>(n, 1));
    EXPECT_TRUE(taskValue(task.id, QStringLiteral("filename")).toString().endsWith(QStringLiteral("测试书.txt")));
}

} // namespace
