// The capture scheduler run headless against a scripted engine.

#include "runfixture.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace tess;
using namespace tess::test;

namespace {

RunTimings fastTimings()
{
    RunTimings t;
    t.autoStart = 1;
    t.smartSwitch = 300;
    t.manualGrace = 200;
    t.closeDelay = 50;
    return t;
}

class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(folder.file(QStringLiteral("books")));
        save = folder.file(QStringLiteral("books/测试书"));
    }

    CaptureScheduler &open(const StoredTask &task, int startMode, int thread = 5, int autoTry = 3, bool see = false)
    {
        scheduler = std::make_unique<CaptureScheduler>();
        scheduler->setEngine(site.engine());
        scheduler->setTimings(fastTimings());
        EXPECT_TRUE(scheduler->load(task.id, see, startMode)) << scheduler->lastError().toStdString();
        scheduler->setThread(thread);
        scheduler->setAutoTry(autoTry);
        messages = std::make_unique<QSignalSpy>(scheduler.get(), &CaptureScheduler::message);
        ended = std::make_unique<QSignalSpy>(scheduler.get(), &CaptureScheduler::passEnded);
        done = std::make_unique<QSignalSpy>(scheduler.get(), &CaptureScheduler::finished);
        return *scheduler;
    }

    QStringList messageTexts() const
    {
        QStringList texts;
        for (const QList<QVariant> &m : *messages)
            texts.append(m.value(0).toString());
        return texts;
    }

    bool waitPasses(int n, int ms = 10000)
    {
        return QTest::qWaitFor([&] { return int(ended->size()) >= n && !scheduler->passRunning(); }, ms);
    }

    TestProgramFolder folder;
    QString save;
    FakeSite site;
    std::unique_ptr<CaptureScheduler> scheduler;
    std::unique_ptr<QSignalSpy> messages, ended, done;
};

TEST_F(SchedulerTest, NeverMoreWorkersThanThreadAndAFreedSlotIsTakenAtOnce)
{
    const StoredTask task = storeTask(12, save);
    site.workMs = 40;
    CaptureScheduler &s = open(task, StartMulti, 5);
    s.begin();
    ASSERT_TRUE(done->wait(10000));
    EXPECT_TRUE(done->at(0).value(0).toBool());
    EXPECT_EQ(site.maxInFlight.load(), 5);
    const QList<FakeSite::Call> calls = site.calls();
    ASSERT_EQ(calls.size(), 12);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(calls[i].finishedBefore, 0) << i;
    EXPECT_GE(calls[5].finishedBefore, 1);
    EXPECT_EQ(storedComplete(task.id), QList<int>(12, 1));
    EXPECT_EQ(site.outputs, 1);
    // The output path is recorded in this task's own row.
    EXPECT_EQ(taskValue(task.id, QStringLiteral("filename")).toString(), save + QStringLiteral("/测试书.txt"));
    EXPECT_EQ(taskValue(task.id, QStringLiteral("capture")).toInt(), 12);
    EXPECT_EQ(getDatabFromSQL(QStringLiteral("SELECT capture FROM log WHERE task_id = ?"), {task.id}).value(0).value(0).toInt(), 12);
}

TEST_F(SchedulerTest, EachChapterKnowsItsNextChapterAndTheNextPageTexts)
{
    const StoredTask task = storeTask(3, save, QStringLiteral("http://127.0.0.1:1"), {2});
    ASSERT_TRUE(setDatabFromSQL(QStringLiteral("UPDATE CaptureSetup SET model = 20, name = '2', value = ? WHERE task_id = ? AND type = 3"),
                                {QStringLiteral("下一页|next"), task.id}, STR_TASK_DB));
    CaptureScheduler &s = open(task, StartSingle, 1);
    s.begin();
    ASSERT_TRUE(done->wait(10000));
    QList<FakeSite::Call> calls = site.calls();
    ASSERT_EQ(calls.size(), 2);
    std::sort(calls.begin(), calls.end(), [](const auto &a, const auto &b) { return a.url < b.url; });
    EXPECT_EQ(calls[0].url, QStringLiteral("http://127.0.0.1:1/c1.html"));
    // The next chapter in the list, captured already or not, ends this one's next-page links.
    EXPECT_EQ(calls[0].full.nextChapterUrl, QStringLiteral("http://127.0.0.1:1/c2.html"));
    EXPECT_EQ(calls[1].full.nextChapterUrl, QString()); // the last chapter
    for (const auto &call : calls) {
        EXPECT_EQ(call.full.PageModel, 2);
        EXPECT_EQ(call.full.ContentPage, 20);
        EXPECT_EQ(call.full.PageNext, QStringLiteral("下一页|next"));
        EXPECT_EQ(call.full.contentsUrl, QStringLiteral("http://127.0.0.1:1/index.html"));
        EXPECT_EQ(call.rules.size(), CaptureRuleList::kSize);
    }
}

TEST_F(SchedulerTest, SmartModeSwitchesToOneAtATimeAfterTheDelayWithoutARetryStep)
{
    const StoredTask task = storeTask(40, save);
    site.workMs = 20;
    site.decide = [](const QString &, bool othersRunning) { return !othersRunning; };
    CaptureScheduler &s = open(task, StartSmart, 5);
    QSignalSpy started(&s, &CaptureScheduler::passStarted);
    QElapsedTimer clock;
    clock.start();
    s.begin();
    ASSERT_TRUE(done->wait(20000));
    EXPECT_TRUE(done->at(0).value(0).toBool());
    EXPECT_TRUE(s.isAnalysised());
    ASSERT_EQ(started.size(), 2);
    EXPECT_TRUE(started.at(0).value(0).toBool());
    EXPECT_FALSE(started.at(1).value(0).toBool());
    EXPECT_EQ(s.tryTimc(), 1); // the switch used no retry
    EXPECT_GE(clock.elapsed(), s.timings().smartSwitch);
    // The multi-thread pass stopped taking chapters soon after the analysis point.
    EXPECT_LE(site.calls().size(), 16 + 5 + 40);
    EXPECT_EQ(storedComplete(task.id), QList<int>(40, 1));
}

struct AnalysisCase {
    const char *name;
    int chapters;
    int firstIndex; // the analysis point is the first group that takes the queue past this
};

class AnalysisPointTest : public SchedulerTest, public ::testing::WithParamInterface<AnalysisCase> {};

TEST_P(AnalysisPointTest, SwitchHappensAtTheFirstGroupPastThePoint)
{
    const StoredTask task = storeTask(GetParam().chapters, save);
    site.decide = [](const QString &, bool others) { return !others; };
    site.workMs = 2;
    CaptureScheduler &s = open(task, StartSmart, 5, 1);
    int takenBySwitch = -1;
    QObject::connect(&s, &CaptureScheduler::passStarted, [&](bool multi) {
        if (!multi)
            takenBySwitch = int(site.calls().size());
    });
    s.begin();
    ASSERT_TRUE(done->wait(20000));
    // Every failure so far stops multi-thread capture once the finished chapters pass the point;
    // by then at most `thread` more have been taken.
    EXPECT_GT(takenBySwitch, GetParam().firstIndex);
    EXPECT_LE(takenBySwitch, GetParam().firstIndex + 5);
}

INSTANTIATE_TEST_SUITE_P(Queues, AnalysisPointTest,
                         ::testing::Values(AnalysisCase{"Forty", 40, 15}, AnalysisCase{"TwoHundred", 200, 30}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SchedulerTest, ManualWindowAsksBeforeSwitchingAndGoesOnWithNo)
{
    const StoredTask task = storeTask(40, save);
    // The first fourteen chapters fail: of the eleven or more that have ended by the analysis
    // point (index 16, at most five running), at least nine failed.
    site.decide = [](const QString &url, bool) {
        return url.section(u'/', -1).mid(1).section(u'.', 0, 0).toInt() > 14;
    };
    CaptureScheduler &s = open(task, StartManual, 5);
    int asked = 0;
    s.setSwitchQuestion([&] {
        ++asked;
        return false;
    });
    s.multithreadingStart();
    ASSERT_TRUE(waitPasses(1));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ended->size(), 1); // no single-thread pass followed
    EXPECT_EQ(site.calls().size(), 40);
}

TEST_F(SchedulerTest, ManualWindowSwitchesAtOnceAfterThePassEndOnYes)
{
    const StoredTask task = storeTask(40, save);
    // The first fourteen chapters fail the first time they are tried.
    QMutex lock;
    QSet<QString> tried;
    site.decide = [&](const QString &url, bool) {
        QMutexLocker l(&lock);
        const bool first = !tried.contains(url);
        tried.insert(url);
        return !(first && url.section(u'/', -1).mid(1).section(u'.', 0, 0).toInt() <= 14);
    };
    CaptureScheduler &s = open(task, StartManual, 5);
    int asked = 0;
    s.setSwitchQuestion([&] { return ++asked > 0; });
    QSignalSpy started(&s, &CaptureScheduler::passStarted);
    s.multithreadingStart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.size() == 2 && !s.passRunning(); }, 10000));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(started.at(1).value(0).toBool());
    EXPECT_EQ(s.tryTimc(), 0); // no retry step between
    EXPECT_EQ(ended->size(), 2);
    EXPECT_EQ(storedComplete(task.id), QList<int>(40, 1));
    EXPECT_TRUE(s.isOK());
}

TEST_F(SchedulerTest, AManualRunFinishedWithinTheGraceTimeClosesWithoutAsking)
{
    const StoredTask task = storeTask(3, save);
    CaptureScheduler &s = open(task, StartManual, 3);
    s.multithreadingStart();
    ASSERT_TRUE(waitPasses(1));
    ASSERT_TRUE(s.isOK());
    QTest::qWait(s.timings().manualGrace + 100); // the grace timer has fired
    EXPECT_TRUE(s.isOK());
}

TEST_F(SchedulerTest, PassEndCountsTheChaptersOfThePassAndRetryLabelsLeaveWhenNothingFails)
{
    const StoredTask task = storeTask(20, save);
    QMutex lock;
    QSet<QString> tried;
    site.workMs = 20;
    site.decide = [&](const QString &url, bool) { // chapters 1 and 2 fail the first time
        QMutexLocker l(&lock);
        const bool first = !tried.contains(url);
        tried.insert(url);
        return !(first && url.section(u'/', -1).mid(1).section(u'.', 0, 0).toInt() <= 2);
    };
    CaptureScheduler &s = open(task, StartManual, 2);
    s.multithreadingStart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return site.calls().size() >= 6; }, 5000));
    s.stop(); // pause: the pass ends after the running chapters
    ASSERT_TRUE(waitPasses(1));
    const int attempted = int(site.calls().size());
    ASSERT_LT(attempted, 20);
    EXPECT_TRUE(messageTexts().contains(
        QStringLiteral("共尝试下载@1%1@1个章节，其中有@12@1章节未下载成功，尝试无效可换【@2普通下载@2】。").arg(attempted)))
        << messageTexts().join(u'\n').toStdString();
    EXPECT_TRUE(s.retryLabels());
    s.multithreadingStart(); // the failed two and the rest, all captured now
    ASSERT_TRUE(waitPasses(2));
    EXPECT_EQ(storedComplete(task.id), QList<int>(20, 1));
    EXPECT_FALSE(s.retryLabels());
}

TEST_F(SchedulerTest, FailedOutputIsNotAFinishedTask)
{
    const StoredTask task = storeTask(3, save);
    RunEngine e = site.engine();
    e.output = [](const BookInfo &, int, const QStringList &, const QString &, const QString &, const QString &) {
        return RunOutput{QStringLiteral("无法写入输出文件"), QString(), false};
    };
    CaptureScheduler &s = open(task, StartMulti);
    s.setEngine(e);
    s.begin();
    ASSERT_TRUE(done->wait(5000));
    EXPECT_FALSE(done->at(0).value(0).toBool());
    EXPECT_EQ(storedComplete(task.id), QList<int>(3, 1));
    EXPECT_EQ(taskValue(task.id, QStringLiteral("filename")).toString(), QString());
}

TEST_F(SchedulerTest, PauseOnTheLastChaptersKeepsTheOutputForTheNextStart)
{
    const StoredTask task = storeTask(2, save);
    QSemaphore gate;
    site.gate = &gate;
    CaptureScheduler &s = open(task, StartManual, 2);
    s.multithreadingStart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return site.inFlight.load() == 2; }, 5000));
    s.stop();
    gate.release(2);
    ASSERT_TRUE(waitPasses(1));
    EXPECT_TRUE(s.queue().isEmpty());
    EXPECT_EQ(site.outputs, 0);
    EXPECT_FALSE(s.isOK());
    EXPECT_TRUE(s.startEnabled());
    s.multithreadingStart();
    ASSERT_TRUE(waitPasses(2));
    EXPECT_EQ(site.outputs, 1);
    EXPECT_TRUE(s.isOK());
}

TEST_F(SchedulerTest, BarIsFullAfterAPassWhoseChaptersAllFinishedAfterTheLastDispatch)
{
    // Thread above the chapter count: every chapter is dispatched before any finishes, so all
    // of them are recorded at the pass end.
    const StoredTask task = storeTask(4, save);
    site.workMs = 20;
    CaptureScheduler &s = open(task, StartMulti, 10);
    QSignalSpy progress(&s, &CaptureScheduler::progress);
    s.begin();
    ASSERT_TRUE(done->wait(10000));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last().value(0).toInt(), INT_PROGRESSBAR_MAX);
}

TEST_F(SchedulerTest, MultiModeNeverAnalyses)
{
    const StoredTask task = storeTask(40, save);
    site.decide = [](const QString &, bool) { return false; };
    CaptureScheduler &s = open(task, StartMulti, 5, 1);
    s.begin();
    ASSERT_TRUE(done->wait(10000));
    EXPECT_FALSE(s.isAnalysised());
}

TEST_F(SchedulerTest, UsedUpRetryBudgetEndsTheRunAfterExactlyThatManyPasses)
{
    const StoredTask task = storeTask(6, save);
    site.decide = [](const QString &, bool) { return false; };
    CaptureScheduler &s = open(task, StartSmart, 5, 3);
    s.begin();
    ASSERT_TRUE(done->wait(10000));
    EXPECT_FALSE(done->at(0).value(0).toBool());
    EXPECT_FALSE(s.isOK());
    EXPECT_EQ(s.passes(), 3);
    EXPECT_EQ(site.calls().size(), 18);
    EXPECT_EQ(site.outputs, 0);
    EXPECT_TRUE(messageTexts().contains(
        QStringLiteral("共尝试下载@16@1个章节，其中有@16@1章节未下载成功，尝试无效可换【@2普通下载@2】。")));
}

TEST_F(SchedulerTest, PauseLetsRunningWorkersFinishAndAStartResumes)
{
    const StoredTask task = storeTask(10, save);
    QSemaphore gate;
    site.gate = &gate;
    CaptureScheduler &s = open(task, StartManual, 4);
    s.multithreadingStart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return site.inFlight.load() == 4; }, 5000));
    s.stop();
    EXPECT_FALSE(s.isGO());
    gate.release(4);
    ASSERT_TRUE(waitPasses(1));
    EXPECT_EQ(site.calls().size(), 4);
    EXPECT_EQ(storedComplete(task.id), (QList<int>{1, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(s.queue(), task.chapters.mid(4));
    EXPECT_EQ(s.index(), 4);
    EXPECT_EQ(s.passes(), 1); // no retry started by itself
    EXPECT_TRUE(messageTexts().contains(QStringLiteral("任务已暂停，可以重新进行@2多线程@2或@2单线程@2继续下载！")));
    EXPECT_EQ(site.outputs, 0);
    EXPECT_TRUE(s.startEnabled());

    site.gate = nullptr;
    gate.release(100);
    s.generalCaptureStart();
    ASSERT_TRUE(waitPasses(2));
    EXPECT_EQ(s.index(), 10); // the resume kept counting
    EXPECT_TRUE(s.isOK());
    EXPECT_EQ(site.outputs, 1);
    EXPECT_FALSE(s.startEnabled());
}

TEST_F(SchedulerTest, PauseWithFailuresQueuesTheFailedChaptersFirst)
{
    const StoredTask task = storeTask(10, save);
    QSemaphore gate;
    site.gate = &gate;
    site.decide = [](const QString &url, bool) { return !url.endsWith(QStringLiteral("/c2.html")); };
    CaptureScheduler &s = open(task, StartManual, 4);
    s.multithreadingStart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return site.inFlight.load() == 4; }, 5000));
    s.stop();
    gate.release(4);
    ASSERT_TRUE(waitPasses(1));
    QList<qint64> expected{task.chapters[1]};
    expected += task.chapters.mid(4);
    EXPECT_EQ(s.queue(), expected);
    EXPECT_EQ(s.count(), 7);
    EXPECT_TRUE(s.retryLabels());
    QTest::qWait(50);
    EXPECT_EQ(s.passes(), 1);
}

// A Pause that the event loop handles between a pass end and its automatic retry step, as a
// click just then would be, still stops the run.
TEST_F(SchedulerTest, PauseRightAfterAPassEndWithFailuresStartsNoRetry)
{
    const StoredTask task = storeTask(4, save);
    site.decide = [](const QString &url, bool) { return !url.endsWith(QStringLiteral("/c2.html")); };
    CaptureScheduler &s = open(task, StartMulti, 5, 3);
    QObject::connect(&s, &CaptureScheduler::passEnded, &s,
                     [&s] { QMetaObject::invokeMethod(&s, [&s] { s.stop(); }, Qt::QueuedConnection); });
    s.multithreadingStart();
    ASSERT_TRUE(waitPasses(1));
    QTest::qWait(100);
    EXPECT_EQ(s.passes(), 1);
    EXPECT_EQ(s.tryTimc(), 0);
    EXPECT_FALSE(s.isGO());
    EXPECT_TRUE(s.startEnabled());
    EXPECT_EQ(done->size(), 0);
}

TEST_F(SchedulerTest, FreshStartAfterFailuresHandsEveryChapterSeventeenValues)
{
    const StoredTask task = storeTask(5, save);
    std::atomic<int> attempts{0};
    site.decide = [&](const QString &url, bool) { return !(url.endsWith(QStringLiteral("/c3.html")) && attempts++ == 0); };
    CaptureScheduler &s = open(task, StartManual, 2);
    s.multithreadingStart();
    ASSERT_TRUE(waitPasses(1));
    EXPECT_EQ(s.queue(), QList<qint64>{task.chapters[2]});
    s.multithreadingStart(); // the pass ran to its end: a fresh start
    ASSERT_TRUE(waitPasses(2));
    EXPECT_EQ(s.index(), 1);
    const QList<FakeSite::Call> calls = site.calls();
    ASSERT_EQ(calls.size(), 6);
    const FakeSite::Call &last = calls.last();
    ASSERT_EQ(last.rules.size(), 17);
    EXPECT_EQ(last.rules[14].toString(), save);
    EXPECT_EQ(last.rules[15].toString(), QStringLiteral("UTF-8"));
    EXPECT_EQ(last.rules[16].toString(), fakeFilename(3, 5, QStringLiteral("第3章")));
    EXPECT_EQ(last.rules[3].toString(), QStringLiteral("content"));
    EXPECT_EQ(last.rules[6].toInt(), 0);
    EXPECT_TRUE(s.isOK());
}

struct ResetCase {
    const char *name;
    bool deleteFiles;
};

class ResetTest : public SchedulerTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ResetTest, ResetMakesEveryChapterIncompleteAndTheNextStartFresh)
{
    const StoredTask task = storeTask(4, save, QStringLiteral("http://127.0.0.1:1"), {1, 2, 3, 4});
    CaptureScheduler &s = open(task, StartManual, 2, 3, true);
    EXPECT_FALSE(s.outputEnabled());
    QSignalSpy progress(&s, &CaptureScheduler::progress);
    s.recaptureBook(GetParam().deleteFiles);
    EXPECT_EQ(storedComplete(task.id), QList<int>(4, 0));
    EXPECT_EQ(s.queue(), task.chapters);
    EXPECT_EQ(s.count(), 4);
    EXPECT_EQ(s.complete(), 0);
    EXPECT_FALSE(s.see());
    EXPECT_TRUE(s.outputEnabled());
    EXPECT_TRUE(s.startEnabled());
    EXPECT_TRUE(s.isRecapture());
    ASSERT_EQ(progress.size(), 1);
    EXPECT_EQ(progress.at(0).value(0).toInt(), 0);
    EXPECT_EQ(progress.at(0).value(1).toString(), QStringLiteral("@10.00%@1 已将任务重置，请选择合适的方式下载！"));
    for (const RunChapter &row : s.chapters())
        EXPECT_EQ(QFileInfo::exists(s.chapterPath(row)), !GetParam().deleteFiles) << row.filename.toStdString();
    EXPECT_TRUE(QFileInfo(save).isDir());

    // Changing the save folder after a reset: the next start stores it and writes there.
    const QString other = folder.file(QStringLiteral("books/另一处"));
    s.setSavePath(other);
    s.setSaveModel(2);
    s.multithreadingStart();
    ASSERT_TRUE(waitPasses(1));
    EXPECT_EQ(taskValue(task.id, QStringLiteral("save")).toString(), other);
    EXPECT_EQ(taskValue(task.id, QStringLiteral("saveModel")).toInt(), 2);
    for (const RunChapter &row : s.chapters())
        EXPECT_TRUE(QFileInfo::exists(QDir(other).filePath(row.filename)));
    EXPECT_EQ(site.outputModels, QList<int>{2});
    EXPECT_EQ(storedComplete(task.id), QList<int>(4, 1));
}

INSTANTIATE_TEST_SUITE_P(Answers, ResetTest,
                         ::testing::Values(ResetCase{"Yes", true}, ResetCase{"No", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SchedulerTest, ResetDuringAPassWaitsForItsEnd)
{
    const StoredTask task = storeTask(6, save);
    QSemaphore gate;
    site.gate = &gate;
    CaptureScheduler &s = open(task, StartManual, 2);
    QSignalSpy reset(&s, &CaptureScheduler::resetDone);
    s.multithreadingStart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return site.inFlight.load() == 2; }, 5000));
    s.recaptureBook(false);
    EXPECT_EQ(reset.size(), 0);
    gate.release(2);
    ASSERT_TRUE(reset.wait(5000));
    EXPECT_EQ(storedComplete(task.id), QList<int>(6, 0));
    EXPECT_EQ(s.queue(), task.chapters);
}

TEST_F(SchedulerTest, ForcedSingleThreadSelectionCapturesACompleteChapterAgainWithoutOutput)
{
    const StoredTask task = storeTask(3, save, QStringLiteral("http://127.0.0.1:1"), {1, 2, 3});
    CaptureScheduler &s = open(task, StartManual, 5, 3, true);
    QSignalSpy started(&s, &CaptureScheduler::passStarted);
    s.onCaptureSelectionChapters({task.chapters[1]}, 1, false);
    EXPECT_TRUE(messageTexts().contains(QStringLiteral("选择的章节均已下载！！！")));
    EXPECT_EQ(started.size(), 0);

    s.onCaptureSelectionChapters({task.chapters[1]}, 1, true);
    ASSERT_TRUE(waitPasses(1));
    ASSERT_EQ(started.size(), 1);
    EXPECT_FALSE(started.at(0).value(0).toBool());
    ASSERT_EQ(site.calls().size(), 1);
    EXPECT_TRUE(site.calls()[0].url.endsWith(QStringLiteral("/c2.html")));
    EXPECT_TRUE(messageTexts().contains(QStringLiteral("已成功下载@11@1个章节。")));
    EXPECT_EQ(site.outputs, 0);
}

// A complete chapter whose file went away is no longer complete, also when it is captured again
// by force and that capture fails.
TEST_F(SchedulerTest, ForcedSelectionOfAChapterWhoseFileWentAwayMarksItIncomplete)
{
    const StoredTask task = storeTask(3, save, QStringLiteral("http://127.0.0.1:1"), {1, 2, 3});
    site.decide = [](const QString &, bool) { return false; };
    CaptureScheduler &s = open(task, StartManual, 5, 3, true);
    ASSERT_TRUE(QFile::remove(s.chapterPath(s.chapters()[1])));
    QSignalSpy unmarked(&s, &CaptureScheduler::rowStatusChanged);
    s.onCaptureSelectionChapters({task.chapters[1], task.chapters[2]}, 1, true);
    ASSERT_TRUE(waitPasses(1));
    EXPECT_EQ(site.calls().size(), 2);
    EXPECT_EQ(storedComplete(task.id), (QList<int>{1, 0, 1}));
    EXPECT_EQ(s.chapters()[1].status, 0);
    EXPECT_EQ(s.chapters()[2].status, 1); // its file is still there
    EXPECT_EQ(s.complete(), 2);
    ASSERT_EQ(unmarked.size(), 1);
    EXPECT_EQ(unmarked.at(0).value(0).toLongLong(), task.chapters[1]);
}

// In a window with a start mode a failed selected chapter is retried by itself; that retry still
// belongs to the selection: it writes no output over a book whose other chapters are missing, and
// the run goes back to the whole queue instead of ending.
TEST_F(SchedulerTest, RetryOfASelectionWritesNoOutputAndReturnsToTheQueue)
{
    const StoredTask task = storeTask(6, save);
    std::atomic<int> firstTries{0};
    site.decide = [&](const QString &url, bool) {
        return !url.endsWith(QStringLiteral("/c1.html")) || ++firstTries > 1;
    };
    CaptureScheduler &s = open(task, StartMulti, 5, 3);
    s.stop(); // paused before anything ran
    s.onCaptureSelectionChapters({task.chapters[0], task.chapters[1]}, 0, false);
    ASSERT_TRUE(waitPasses(2));
    QTest::qWait(50);
    EXPECT_EQ(s.passes(), 2);
    EXPECT_EQ(site.outputs, 0);
    EXPECT_EQ(done->size(), 0);
    EXPECT_EQ(storedComplete(task.id), (QList<int>{1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(s.queue(), task.chapters.mid(2));
    EXPECT_FALSE(s.isGO());
    EXPECT_TRUE(s.startEnabled());
    EXPECT_TRUE(messageTexts().contains(QStringLiteral("已成功下载@11@1个章节。")));
}

TEST_F(SchedulerTest, SelectionPassWritesNoOutputAndTheNextStartResumesTheWholeQueue)
{
    const StoredTask task = storeTask(6, save, QStringLiteral("http://127.0.0.1:1"), {1});
    CaptureScheduler &s = open(task, StartManual, 3);
    // A complete chapter whose file went away is selected again.
    QFile::remove(s.chapterPath(s.chapters()[0]));
    s.onCaptureSelectionChapters({task.chapters[3], task.chapters[0]}, 0, false);
    ASSERT_TRUE(waitPasses(1));
    EXPECT_EQ(site.calls().size(), 2);
    EXPECT_EQ(site.outputs, 0);
    EXPECT_TRUE(messageTexts().contains(QStringLiteral("已成功下载@12@1个章节。")));
    EXPECT_EQ(s.queue(), (QList<qint64>{task.chapters[1], task.chapters[2], task.chapters[4], task.chapters[5]}));
    EXPECT_FALSE(s.isGO());
    EXPECT_TRUE(s.startEnabled());
    s.multithreadingStart();
    ASSERT_TRUE(waitPasses(2));
    EXPECT_EQ(site.outputs, 1);
    EXPECT_EQ(storedComplete(task.id), QList<int>(6, 1));
}

// The selection captured every chapter still missing: no chapter is left to queue, but the book
// still has no output, so a start stays possible and produces it.
TEST_F(SchedulerTest, SelectionOfTheLastMissingChaptersLeavesTheOutputToTheNextStart)
{
    const StoredTask task = storeTask(4, save, QStringLiteral("http://127.0.0.1:1"), {1, 2});
    CaptureScheduler &s = open(task, StartManual, 3);
    s.onCaptureSelectionChapters({task.chapters[2], task.chapters[3]}, 0, false);
    ASSERT_TRUE(waitPasses(1));
    EXPECT_EQ(site.outputs, 0);
    EXPECT_TRUE(s.queue().isEmpty());
    EXPECT_FALSE(s.isOK());
    EXPECT_TRUE(s.startEnabled());
    s.generalCaptureStart();
    ASSERT_TRUE(waitPasses(2));
    EXPECT_EQ(site.calls().size(), 2);
    EXPECT_EQ(site.outputs, 1);
    EXPECT_TRUE(s.isOK());
    EXPECT_FALSE(s.startEnabled());
}

TEST_F(SchedulerTest, RelativeSaveFolderLivesInTheProgramFolder)
{
    // The working folder is elsewhere; the book must land where the main window and the task's
    // deletion look for it.
    const QString previous = QDir::currentPath();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    const StoredTask task = storeTask(2, QStringLiteral("books/相对路径"));
    CaptureScheduler &s = open(task, StartManual);
    EXPECT_EQ(s.savePath(), folder.file(QStringLiteral("books/相对路径")));
    s.multithreadingStart();
    const bool passed = waitPasses(1);
    QDir::setCurrent(previous);
    ASSERT_TRUE(passed);
    EXPECT_EQ(storedComplete(task.id), QList<int>(2, 1));
    EXPECT_TRUE(QFileInfo(folder.file(QStringLiteral("books/相对路径"))).isDir());
    EXPECT_FALSE(QFileInfo(QDir(elsewhere.path()).filePath(QStringLiteral("books"))).exists());
}

TEST_F(SchedulerTest, EveryMissingFolderOfTheSavePathIsMadeAndOnlyAFailureRefusesTheStart)
{
    // The default save path of a new installation lies several missing levels down.
    const StoredTask task = storeTask(3, folder.file(QStringLiteral("nowhere/deeper/book")));
    CaptureScheduler &s = open(task, StartManual);
    QSignalSpy refused(&s, &CaptureScheduler::startRefused);
    s.multithreadingStart();
    ASSERT_TRUE(waitPasses(1));
    EXPECT_TRUE(refused.isEmpty());
    EXPECT_TRUE(QFileInfo(folder.file(QStringLiteral("nowhere/deeper/book"))).isDir());
    EXPECT_EQ(storedComplete(task.id), QList<int>(3, 1));

    // Typed with a closing separator, the last level is still the book's own folder.
    const StoredTask third = storeTask(2, folder.file(QStringLiteral("books/另一本书/")));
    CaptureScheduler &u = open(third, StartManual);
    u.multithreadingStart();
    ASSERT_TRUE(waitPasses(1));
    EXPECT_TRUE(QFileInfo(folder.file(QStringLiteral("books/另一本书"))).isDir());
    EXPECT_EQ(storedComplete(third.id), QList<int>(2, 1));

    // A file where a folder must be: refused, naming it and why, and nothing is captured.
    QFile plain(folder.file(QStringLiteral("plain.txt")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const StoredTask fourth = storeTask(1, folder.file(QStringLiteral("plain.txt/sub/book")));
    CaptureScheduler &v = open(fourth, StartManual);
    QSignalSpy refusedAgain(&v, &CaptureScheduler::startRefused);
    v.multithreadingStart();
    ASSERT_EQ(refusedAgain.size(), 1);
    EXPECT_EQ(refusedAgain.at(0).value(0).toString(),
              QStringLiteral("@2保存路径@2不正确，请重新设定！@1%1：不是文件夹@1")
                  .arg(QDir::toNativeSeparators(folder.file(QStringLiteral("plain.txt")))));
    EXPECT_FALSE(v.passRunning());
    EXPECT_FALSE(v.isOK());
    EXPECT_EQ(v.queue(), fourth.chapters);
}

TEST_F(SchedulerTest, ConfirmedCloseDuringAPassEndsAfterThePassWithoutRetryOrOutput)
{
    const StoredTask task = storeTask(8, save);
    QSemaphore gate;
    site.gate = &gate;
    site.decide = [](const QString &url, bool) { return !url.endsWith(QStringLiteral("/c1.html")); };
    CaptureScheduler &s = open(task, StartManual, 3);
    s.multithreadingStart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return site.inFlight.load() == 3; }, 5000));
    s.confirmClose();
    QTest::qWait(100); // longer than the close delay: the pass has not ended yet
    EXPECT_EQ(done->size(), 0);
    gate.release(3);
    ASSERT_TRUE(done->wait(5000));
    EXPECT_EQ(site.calls().size(), 3);
    EXPECT_EQ(site.outputs, 0);
    EXPECT_EQ(s.passes(), 1);
    EXPECT_EQ(storedComplete(task.id), (QList<int>{0, 1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(getDatabFromSQL(QStringLiteral("SELECT capture FROM log WHERE task_id = ?"), {task.id}).value(0).value(0).toInt(), 2);
}

TEST_F(SchedulerTest, ManualWindowGraceAndTheFirstAutomaticStep)
{
    const StoredTask task = storeTask(3, save);
    CaptureScheduler &s = open(task, StartManual);
    s.begin();
    EXPECT_TRUE(s.isOK());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.isOK(); }, 5000));
    EXPECT_EQ(s.tryTimc(), 1);
    EXPECT_EQ(s.passes(), 0);
}

TEST_F(SchedulerTest, ChapterReportedWithoutItsFileStaysIncomplete)
{
    const StoredTask task = storeTask(3, save);
    RunEngine e = site.engine();
    e.capture = [](const QString &, const CaptureRuleList &) { return true; }; // claims success, writes nothing
    scheduler = std::make_unique<CaptureScheduler>();
    scheduler->setEngine(e);
    scheduler->setTimings(fastTimings());
    ASSERT_TRUE(scheduler->load(task.id, false, StartManual));
    QSignalSpy endedSpy(scheduler.get(), &CaptureScheduler::passEnded);
    scheduler->multithreadingStart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return endedSpy.size() == 1 && !scheduler->passRunning(); }, 5000));
    EXPECT_EQ(storedComplete(task.id), QList<int>(3, 0));
}

} // namespace

namespace {

// The dispatcher keeps to a host's limit, and starts the next chapter when a worker gives its slot
// up for a wait, not only when one ends.
TEST_F(SchedulerTest, AHostThatPushedBackGetsOneWorkerAndASlotGivenUpForAWaitIsUsed)
{
    const StoredTask task = storeTask(16, save);
    std::atomic<int> active{0};
    std::atomic<bool> slowed{false}, paused{false};
    std::atomic<int> mostAtOnceAfter{0}, startedDuringWait{0};
    QSemaphore firstRoundStarted, firstRoundEnded;
    const auto note = [&](int now) {
        int seen = mostAtOnceAfter.load();
        while (now > seen && !mostAtOnceAfter.compare_exchange_weak(seen, now)) {
        }
    };
    RunEngine engine = site.engine();
    engine.capture = [&](const QString &url, const CaptureRuleList &rules) {
        EXPECT_TRUE(rules.control);
        if (!rules.control)
            return ChapterCapture(false);
        if (url.endsWith(QStringLiteral("/c1.html"))) {
            ++active;
            // The host pushes back once the whole first round has been dispatched.
            EXPECT_TRUE(firstRoundStarted.tryAcquire(7, 10000));
            // Refused while alone in flight: the host takes one at a time.
            rules.control->end(*rules.control->begin(), HostAnswer::PushedBack);
            // The seven others started with it end meanwhile; none may start in their place.
            EXPECT_TRUE(firstRoundEnded.tryAcquire(7, 10000));
            QThread::msleep(30);
            --active;
            slowed = true; // from here on every chapter was dispatched after the slow-down
            paused = true;
            const bool back = rules.control->pause(300);
            paused = false;
            note(++active);
            --active;
            return ChapterCapture(back && writeFile(QDir(rules.save).filePath(rules.filename), "正文"));
        }
        const bool after = slowed.load();
        if (!after)
            firstRoundStarted.release();
        const int now = ++active;
        if (after)
            note(now);
        if (paused)
            ++startedDuringWait;
        QThread::msleep(20);
        --active;
        if (!after)
            firstRoundEnded.release();
        return ChapterCapture(writeFile(QDir(rules.save).filePath(rules.filename), "正文"));
    };
    CaptureScheduler &s = open(task, StartMulti, 8, 1);
    s.setEngine(engine);
    s.begin();
    ASSERT_TRUE(done->wait(20000));
    EXPECT_TRUE(done->at(0).value(0).toBool());
    EXPECT_EQ(storedComplete(task.id), QList<int>(16, 1));
    EXPECT_EQ(s.pacer().limit(pacingHost(s.chapters().first().url)), 1);
    EXPECT_EQ(mostAtOnceAfter.load(), 1);
    EXPECT_GE(startedDuringWait.load(), 1);
    EXPECT_EQ(s.passes(), 1);
}

} // namespace
