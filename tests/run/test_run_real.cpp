// The scheduler with the real chapter capture against the in-process web server.

#include "runfixture.h"
#include "support/testserver.h"
#include "web/fetch.h"
#include "web/pacing.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace tess;
using namespace tess::test;

namespace {

QByteArray chapterPage(const QByteArray &path)
{
    return "<html><head><meta charset=\"utf-8\"></head><body><h1>" + path + "</h1><div id=\"content\">"
           + QStringLiteral("这是本章的正文，足够长的一段文字。").toUtf8() + path + "</div></body></html>";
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
    const StoredTask task = storeTask(12, save, server.url(QString()).chopped(1));
    auto s = open(task, StartMulti, 5);
    QSignalSpy done(s.get(), &CaptureScheduler::finished);
    s->begin();
    ASSERT_TRUE(done.wait(20000));
    EXPECT_TRUE(done.at(0).value(0).toBool());
    EXPECT_EQ(server.maxInFlight(), 5);
    EXPECT_EQ(server.totalRequests(), 12);
    ASSERT_EQ(endedBeforeArrival.size(), 12);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(endedBeforeArrival[i], 0) << i;
    EXPECT_GE(endedBeforeArrival[5], 1); // the sixth waited for a free slot
    for (const RunChapter &row : s->chapters())
        EXPECT_TRUE(QFileInfo(s->chapterPath(row)).isFile()) << row.filename.toStdString();
    EXPECT_EQ(storedComplete(task.id), QList<int>(12, 1));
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
    }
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

QPair<int, QString> cli(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(TESS_PROGRAM_DIR "/tessarine-cli"), arguments);
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

TEST(CommandLineTasks, ListsEveryStoredTaskWithItsCounts)
{
    TestProgramFolder home;
    const StoredTask a = storeTask(4, home.file(QStringLiteral("a")), QStringLiteral("http://127.0.0.1:1"), {1, 3});
    const StoredTask b = storeTask(2, home.file(QStringLiteral("b")), QStringLiteral("http://127.0.0.1:1"), {}, 0,
                                   QStringLiteral("UTF-8"), QStringLiteral("第二\t本"));
    const auto [code, text] = cli({QStringLiteral("--home"), home.path(), QStringLiteral("tasks")});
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
        const auto [code, text] = cli(QStringList{QStringLiteral("--home"), home.path()} + c.arguments);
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
    const auto [code, text] = cli({QStringLiteral("--home"), home.path(), QStringLiteral("run"), QString::number(task.id),
                                   QStringLiteral("--mode"), QStringLiteral("single")});
    EXPECT_EQ(code, 1) << text.toStdString();
    EXPECT_EQ(server.totalRequests(), 6);
    EXPECT_TRUE(text.contains(QStringLiteral("共尝试下载3个章节，其中有3章节未下载成功")));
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
    const auto [code, text] = cli({QStringLiteral("--home"), home.path(), QStringLiteral("run"), QString::number(task.id),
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
