// Waits for sites that push back, and the per-host worker limits of a run.

#include "web/pacing.h"

#include <QSet>
#include <QTimeZone>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace tess;

namespace {

TEST(RetryAfter, SecondsAndHttpDates)
{
    const QDateTime now = QDateTime(QDate(2026, 12, 24), QTime(9, 0, 0), QTimeZone::utc());
    struct Case {
        const char *value;
        std::optional<qint64> seconds;
    };
    const Case cases[] = {
        {"2", 2},
        {" 120 ", 120},
        {"0", 0},
        {"600", 600},
        {"Thu, 24 Dec 2026 09:00:05 GMT", 5},
        {"Thu, 24 Dec 2026 09:02:00 GMT", 120},
        {"Thu, 24 Dec 2026 08:59:00 GMT", 0},    // already past: no wait
        {"Thursday, 24-Dec-26 09:00:30 GMT", 30}, // the obsolete forms HTTP still accepts
        {"Thu Dec 24 09:01:00 2026", 60},
        {"99999999999999999999", 999999999999},  // too many digits is a very long wait, not a wrap
        {"", std::nullopt},
        {"-5", std::nullopt},
        {"1.5", std::nullopt},
        {"soon", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(retryAfterSeconds(QByteArray(c.value), now), c.seconds);
    }
    const QList<QPair<QByteArray, QByteArray>> headers = {{"Content-Type", "text/html"}, {"retry-after", "7"}};
    EXPECT_EQ(retryAfterSeconds(headers, now), 7);
    EXPECT_EQ(retryAfterSeconds(QList<QPair<QByteArray, QByteArray>>{{"Date", "x"}}, now), std::nullopt);
}

TEST(Backoff, DoublesPerWaitWithJitterAndACap)
{
    for (int round = 0; round < 200; ++round) {
        for (int wait = 1; wait <= 8; ++wait) {
            const qint64 nominal = qMin<qint64>(qint64(1000) << (wait - 1), INT_FETCH_BACKOFF_MAX_MS);
            const int ms = backoffDelayMs(wait, 1000);
            EXPECT_GE(ms, nominal / 2) << wait;
            EXPECT_LT(ms, nominal * 3 / 2) << wait;
        }
    }
    // Jitter: workers sent away together come back at different times.
    QSet<int> seen;
    for (int i = 0; i < 20; ++i)
        seen.insert(backoffDelayMs(1, 1000));
    EXPECT_GT(seen.size(), 1);
}

TEST(PacingHost, HostAndPortInLowerCase)
{
    EXPECT_EQ(pacingHost(QStringLiteral("http://Example.COM/a")), QStringLiteral("example.com:80"));
    EXPECT_EQ(pacingHost(QStringLiteral("https://example.com/a")), QStringLiteral("example.com:443"));
    EXPECT_EQ(pacingHost(QStringLiteral("http://127.0.0.1:8080/c1.html")), QStringLiteral("127.0.0.1:8080"));
}

const QString kHost = QStringLiteral("site:80");

// A request of the host that starts and is answered at once.
void answer(HostPacer &pacer, HostAnswer how, const QString &host = kHost)
{
    pacer.end(host, pacer.begin(host), how);
}

// Takes slots until the host has none free.
void fill(HostPacer &pacer)
{
    while (pacer.tryReserve(kHost)) {
    }
}

// As many requests as the host's limit, all in flight and then answered plainly.
void fullRound(HostPacer &pacer)
{
    QList<RequestTicket> round;
    for (int i = pacer.limit(kHost); i > 0; --i)
        round.append(pacer.begin(kHost));
    for (const RequestTicket &t : round)
        pacer.end(kHost, t, HostAnswer::Plain);
}

TEST(HostPacer, StartsWithAFewRequestsAndGrowsByOnePerAnswerOnlyWhileAllAreInFlight)
{
    HostPacer pacer(5);
    EXPECT_EQ(pacer.limit(kHost), INT_PACE_START);
    EXPECT_EQ(HostPacer(1).limit(kHost), 1); // never more than the setting
    // Workers are as many as the setting: the limit holds their requests back.
    fill(pacer);
    EXPECT_EQ(pacer.busy(kHost), 5);
    while (pacer.busy(kHost) > 0)
        pacer.release(kHost);
    // One request at a time of two allowed proves nothing about a second.
    for (int i = 0; i < 10; ++i)
        answer(pacer, HostAnswer::Plain);
    EXPECT_EQ(pacer.limit(kHost), 2);
    // While the limit is small, only the request that was at it shows the host takes that many.
    const RequestTicket first = pacer.begin(kHost);
    const RequestTicket second = pacer.begin(kHost);
    pacer.end(kHost, first, HostAnswer::Plain);
    EXPECT_EQ(pacer.limit(kHost), 2);
    pacer.end(kHost, second, HostAnswer::Plain);
    EXPECT_EQ(pacer.limit(kHost), 3);
    fullRound(pacer);
    EXPECT_EQ(pacer.limit(kHost), 4);
    // From there every answer while all are in flight, a request that started with one idle
    // included once the others filled the limit during it.
    const RequestTicket early = pacer.begin(kHost);
    const RequestTicket others[] = {pacer.begin(kHost), pacer.begin(kHost), pacer.begin(kHost)};
    pacer.end(kHost, early, HostAnswer::Plain);
    EXPECT_EQ(pacer.limit(kHost), 5);
    for (const RequestTicket &t : others)
        pacer.end(kHost, t, HostAnswer::Plain);
    EXPECT_EQ(pacer.limit(kHost), 5); // up to the setting, not above
    EXPECT_EQ(pacer.learned(kHost), 0);
    EXPECT_EQ(pacer.inFlight(kHost), 0);
    EXPECT_EQ(pacer.peakInFlight(kHost), 4);
}

TEST(HostPacer, ARefusalSetsTheLimitBelowTheNumberInFlightOncePerRoundWhateverItsKind)
{
    HostPacer pacer(10);
    while (pacer.limit(kHost) < 10)
        fullRound(pacer);
    QList<RequestTicket> round;
    for (int i = 0; i < 5; ++i)
        round.append(pacer.begin(kHost));
    // Those started after the third have ended otherwise (time-outs, say): nothing to learn.
    pacer.end(kHost, round[4], HostAnswer::Failed);
    pacer.end(kHost, round[3], HostAnswer::Failed);
    EXPECT_EQ(pacer.limit(kHost), 10);
    // The third request in flight was refused: the host takes two, workers included.
    pacer.end(kHost, round[2], HostAnswer::PushedBack);
    EXPECT_EQ(pacer.limit(kHost), 2);
    EXPECT_EQ(pacer.learned(kHost), 2);
    EXPECT_EQ(pacer.epoch(kHost), 1u);
    fill(pacer);
    EXPECT_EQ(pacer.busy(kHost), 2);
    // The others of that round teach nothing more, a 429, a 503 or a dropped connection alike.
    pacer.end(kHost, round[1], HostAnswer::PushedBack);
    pacer.end(kHost, round[0], HostAnswer::PushedBack);
    EXPECT_EQ(pacer.limit(kHost), 2);
    EXPECT_EQ(pacer.epoch(kHost), 1u);
    EXPECT_EQ(pacer.inFlight(kHost), 0);
    // Requests started together reach the host in any order: one refused may have started
    // before others that the host had taken, and those count too.
    {
        HostPacer other(10);
        while (other.limit(kHost) < 10)
            fullRound(other);
        const RequestTicket first = other.begin(kHost), second = other.begin(kHost), third = other.begin(kHost);
        other.end(kHost, first, HostAnswer::PushedBack);
        EXPECT_EQ(other.limit(kHost), 2);
        other.end(kHost, second, HostAnswer::Plain);
        other.end(kHost, third, HostAnswer::Plain);
    }
    // A refusal of a lone request in a later round: one, and never fewer.
    answer(pacer, HostAnswer::PushedBack);
    answer(pacer, HostAnswer::PushedBack);
    EXPECT_EQ(pacer.limit(kHost), 1);
    EXPECT_EQ(pacer.epoch(kHost), 3u);
    EXPECT_EQ(pacer.limit(QStringLiteral("other:80")), INT_PACE_START); // hosts are paced apart
}

TEST(HostPacer, AboveWhatTheHostTookOneMoreIsTriedAfterManyAnswersAndARefusalThereGoesBackAtOnce)
{
    HostPacer pacer(10);
    fullRound(pacer);
    ASSERT_GE(pacer.limit(kHost), 3);
    const RequestTicket a = pacer.begin(kHost), b = pacer.begin(kHost), c = pacer.begin(kHost);
    pacer.end(kHost, c, HostAnswer::PushedBack);
    ASSERT_EQ(pacer.limit(kHost), 2);
    // Answers to requests sent before the slow-down do not count (else the probe below would
    // come two answers early).
    pacer.end(kHost, a, HostAnswer::Plain);
    pacer.end(kHost, b, HostAnswer::Plain);
    // Nor do answers while a slot stays idle.
    ASSERT_TRUE(pacer.tryReserve(kHost));
    for (int i = 0; i < 3 * INT_PACE_PROBE_AFTER; ++i)
        answer(pacer, HostAnswer::Plain);
    EXPECT_EQ(pacer.limit(kHost), 2);
    fill(pacer);
    for (int i = 1; i < INT_PACE_PROBE_AFTER; ++i)
        answer(pacer, HostAnswer::Plain);
    EXPECT_EQ(pacer.limit(kHost), 2);
    answer(pacer, HostAnswer::Plain);
    EXPECT_EQ(pacer.limit(kHost), 3); // the probe
    fill(pacer);
    const RequestTicket first = pacer.begin(kHost), second = pacer.begin(kHost);
    const RequestTicket probe = pacer.begin(kHost);
    pacer.end(kHost, probe, HostAnswer::PushedBack);
    EXPECT_EQ(pacer.limit(kHost), 2);
    EXPECT_EQ(pacer.learned(kHost), 2);
    pacer.end(kHost, first, HostAnswer::Plain);
    pacer.end(kHost, second, HostAnswer::Plain);
    // A probe that the host takes is kept, and the next one is as slow to come.
    pacer.release(kHost);
    for (int i = 0; i < INT_PACE_PROBE_AFTER; ++i)
        answer(pacer, HostAnswer::Plain);
    ASSERT_EQ(pacer.limit(kHost), 3);
    fill(pacer);
    for (int i = 1; i < INT_PACE_PROBE_AFTER; ++i)
        answer(pacer, HostAnswer::Plain);
    EXPECT_EQ(pacer.limit(kHost), 3);
    answer(pacer, HostAnswer::Plain);
    EXPECT_EQ(pacer.limit(kHost), 4);
}

TEST(HostPacer, TheSettingCapsWhatAHostReached)
{
    HostPacer pacer(3);
    fullRound(pacer);
    ASSERT_EQ(pacer.limit(kHost), 3);
    pacer.setCeiling(2);
    EXPECT_EQ(pacer.limit(kHost), 2);
    pacer.setCeiling(8);
    EXPECT_EQ(pacer.limit(kHost), 2); // and it grows on from there
    EXPECT_EQ(pacer.limit(QStringLiteral("new:80")), INT_PACE_START);
}

TEST(HostPacer, ARequestBeyondTheLimitWaitsForAnAnswerOrTheStop)
{
    HostPacer pacer(8);
    const StopFlag stop = std::make_shared<std::atomic<bool>>(false);
    const RequestTicket a = pacer.begin(kHost), b = pacer.begin(kHost);
    std::atomic<int> started{0};
    std::thread held([&] {
        const RequestTicket t = pacer.begin(kHost, stop);
        if (t.fetching)
            ++started;
        const RequestTicket u = pacer.begin(kHost, stop); // stopped while held back
        EXPECT_FALSE(u.fetching);
        pacer.end(kHost, t, HostAnswer::Failed);
    });
    QTest::qWait(50);
    EXPECT_EQ(started.load(), 0);
    pacer.end(kHost, a, HostAnswer::Failed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load() == 1; }, 5000));
    QTest::qWait(20);
    stop->store(true);
    pacer.wakeAll();
    held.join();
    pacer.end(kHost, b, HostAnswer::Failed);
    EXPECT_EQ(pacer.inFlight(kHost), 0);
    EXPECT_EQ(pacer.limit(kHost), 2);
}

// Six workers wait out a Retry-After while two others keep the host at its learned limit and
// are answered many times: when the wait ends together, each of the six takes a slot only as one
// comes free, and none of them counts as an answer. The clock is the test's own, so nothing here
// depends on how fast the machine is.
TEST(HostPacer, WorkersWokenFromAWaitTakeSlotsUnderTheLimitAsItStandsThen)
{
    auto pacer = std::make_shared<HostPacer>(10);
    std::atomic<qint64> now{0};
    pacer->setClock([&] { return now.load(); });
    fullRound(*pacer);
    ASSERT_GE(pacer->limit(kHost), 3);
    // The third request in flight is refused.
    const RequestTicket a = pacer->begin(kHost), b = pacer->begin(kHost), c = pacer->begin(kHost);
    pacer->end(kHost, c, HostAnswer::PushedBack);
    pacer->end(kHost, a, HostAnswer::Plain);
    pacer->end(kHost, b, HostAnswer::Plain);
    ASSERT_EQ(pacer->limit(kHost), 2);
    fill(*pacer);
    ASSERT_EQ(pacer->busy(kHost), 2);

    const StopFlag stop = std::make_shared<std::atomic<bool>>(false);
    constexpr int kSleepers = 6;
    std::atomic<int> back{0};
    std::vector<std::thread> workers;
    std::vector<std::unique_ptr<FetchControl>> controls;
    for (int i = 0; i < kSleepers; ++i) {
        controls.push_back(std::make_unique<FetchControl>(pacer, kHost, stop, false));
        FetchControl *control = controls.back().get();
        workers.emplace_back([control, &back] {
            if (control->pause(1000))
                ++back;
        });
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return pacer->sleeping() == kSleepers; }, 5000));
    // Meanwhile the two at work are answered again and again, short of a probe.
    for (int i = 1; i < INT_PACE_PROBE_AFTER; ++i)
        answer(*pacer, HostAnswer::Plain);
    now = 999;
    pacer->wakeAll();
    QTest::qWait(20);
    EXPECT_EQ(pacer->sleeping(), kSleepers); // not yet
    now = 1000;
    pacer->wakeAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pacer->waiting(kHost) == kSleepers; }, 5000));
    EXPECT_EQ(pacer->busy(kHost), 2);
    EXPECT_EQ(back.load(), 0);
    // Each slot given up goes to one of them, and no more than that.
    for (int i = 1; i <= kSleepers; ++i) {
        pacer->release(kHost);
        ASSERT_TRUE(QTest::qWaitFor([&] { return back.load() == i; }, 5000)) << i;
        EXPECT_EQ(pacer->busy(kHost), 2);
        EXPECT_EQ(pacer->waiting(kHost), kSleepers - i);
    }
    for (std::thread &t : workers)
        t.join();
    // Waking took no answer for a success: one more answer is still needed for the probe.
    EXPECT_EQ(pacer->limit(kHost), 2);
    answer(*pacer, HostAnswer::Plain);
    EXPECT_EQ(pacer->limit(kHost), 3);
    for (auto &control : controls)
        control->finish();
}

TEST(HostPacer, SlotsFollowTheLimitAndWaitingWorkersComeFirst)
{
    HostPacer pacer(2);
    std::atomic<int> freed{0};
    pacer.setOnSlotFree([&] { ++freed; });
    EXPECT_TRUE(pacer.tryReserve(kHost));
    EXPECT_TRUE(pacer.tryReserve(kHost));
    EXPECT_FALSE(pacer.tryReserve(kHost));
    EXPECT_EQ(pacer.busy(kHost), 2);

    // A worker back from a wait asks for a slot while both are taken.
    const StopFlag stop = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> got{false};
    std::thread waiter([&] { got = pacer.acquire(kHost, stop); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return pacer.waiting(kHost) == 1; }, 5000));
    pacer.release(kHost); // goes to the waiter, not to the dispatcher
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.load(); }, 5000));
    waiter.join();
    EXPECT_EQ(freed.load(), 0);
    EXPECT_EQ(pacer.busy(kHost), 2);
    pacer.release(kHost);
    EXPECT_EQ(freed.load(), 1);
    EXPECT_TRUE(pacer.tryReserve(kHost));
}

TEST(HostPacer, AStopEndsEveryWaitAtOnce)
{
    HostPacer pacer(1);
    ASSERT_TRUE(pacer.tryReserve(kHost));
    const StopFlag stop = std::make_shared<std::atomic<bool>>(false);
    std::atomic<int> ended{0};
    std::atomic<bool> slept{true}, acquired{true};
    std::thread sleeper([&] {
        slept = pacer.sleep(600000, stop); // ten minutes, unless stopped
        ++ended;
    });
    std::thread waiter([&] {
        acquired = pacer.acquire(kHost, stop);
        ++ended;
    });
    QTest::qWait(50);
    EXPECT_EQ(ended.load(), 0);
    stop->store(true);
    pacer.wakeAll();
    const bool bothEnded = QTest::qWaitFor([&] { return ended.load() == 2; }, 5000);
    if (!bothEnded) {
        // Let the threads go before failing, so the test ends instead of hanging.
        pacer.release(kHost);
    }
    sleeper.join();
    waiter.join();
    ASSERT_TRUE(bothEnded);
    EXPECT_FALSE(slept.load());
    EXPECT_FALSE(acquired.load());
    EXPECT_EQ(pacer.busy(kHost), 1);
}

TEST(HostPacer, FetchControlGivesItsSlotUpWhileItWaits)
{
    auto pacer = std::make_shared<HostPacer>(1);
    ASSERT_TRUE(pacer->tryReserve(kHost));
    const StopFlag stop = std::make_shared<std::atomic<bool>>(false);
    FetchControl control(pacer, kHost, stop, true, 10);
    std::atomic<bool> done{false};
    std::atomic<int> busyDuringWait{-1};
    std::thread worker([&] {
        EXPECT_TRUE(control.pause(200));
        done = true;
    });
    // While it waits, the slot is free for another worker, which ends before it comes back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pacer->tryReserve(kHost); }, 1000));
    busyDuringWait = pacer->busy(kHost);
    pacer->release(kHost);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 5000));
    worker.join();
    EXPECT_EQ(busyDuringWait.load(), 1);
    EXPECT_TRUE(control.holding());
    EXPECT_FALSE(control.interrupted());
    EXPECT_EQ(pacer->busy(kHost), 1);
    control.finish();
    EXPECT_EQ(pacer->busy(kHost), 0);
    control.finish(); // once only
    EXPECT_EQ(pacer->busy(kHost), 0);
}

TEST(HostPacer, TellsOfTheFirstSlowDownAndTheFirstTooLongWaitOncePerHost)
{
    HostPacer pacer(8);
    QStringList told;
    pacer.setOnSlowDown([&](const QString &host, int limit) { told.append(QStringLiteral("%1 %2").arg(host).arg(limit)); });
    pacer.setOnTooLongWait([&](const QString &host, qint64 s) { told.append(QStringLiteral("%1 wait %2").arg(host).arg(s)); });
    const RequestTicket one = pacer.begin(kHost), two = pacer.begin(kHost);
    pacer.end(kHost, two, HostAnswer::PushedBack);
    pacer.end(kHost, one, HostAnswer::Plain);
    for (int i = 0; i < 2; ++i)
        answer(pacer, HostAnswer::PushedBack);
    const QString other = QStringLiteral("b:80");
    const RequestTicket first = pacer.begin(other), second = pacer.begin(other);
    pacer.end(other, second, HostAnswer::PushedBack);
    pacer.end(other, first, HostAnswer::Plain);
    pacer.noteTooLongWait(kHost, 600);
    pacer.noteTooLongWait(kHost, 900);
    EXPECT_EQ(told, (QStringList{QStringLiteral("site:80 1"), QStringLiteral("b:80 1"), QStringLiteral("site:80 wait 600")}));
}

// Runs sharing a pacer: the host's limit is one for all; the highest setting of the runs caps it;
// each run hears of a slow-down of a host it took slots of, once, and nothing after it left.
TEST(HostPacer, RunsSharingAPacerKeepToOneLimitPerHostAndHearOfTheirHostsOnly)
{
    HostPacer pacer;
    QStringList heard;
    const auto listener = [&heard](const QString &who) {
        PacerListener l;
        l.slowDown = [&heard, who](const QString &host, int limit) { heard.append(QStringLiteral("%1 %2 %3").arg(who, host).arg(limit)); };
        l.tooLongWait = [&heard, who](const QString &host, qint64 s) { heard.append(QStringLiteral("%1 %2 wait %3").arg(who, host).arg(s)); };
        return l;
    };
    const int a = pacer.join(listener(QStringLiteral("a")), 3);
    const int b = pacer.join(listener(QStringLiteral("b")), 6);
    const int c = pacer.join(listener(QStringLiteral("c")), 2);
    EXPECT_EQ(pacer.ceiling(), 6);
    // Until the host refuses, the workers of both runs together are as many as the higher setting.
    int taken = 0;
    while (pacer.tryReserve(kHost, taken % 2 ? a : b))
        ++taken;
    EXPECT_EQ(taken, 6);
    ASSERT_TRUE(pacer.tryReserve(QStringLiteral("other:80"), c));
    const RequestTicket first = pacer.begin(kHost), second = pacer.begin(kHost);
    pacer.end(kHost, second, HostAnswer::PushedBack);
    pacer.end(kHost, first, HostAnswer::Plain);
    answer(pacer, HostAnswer::PushedBack); // once per run and host
    pacer.noteTooLongWait(kHost, 600);
    heard.sort(); // runs hear in no particular order
    EXPECT_EQ(heard, (QStringList{QStringLiteral("a site:80 1"), QStringLiteral("a site:80 wait 600"), QStringLiteral("b site:80 1"),
                                  QStringLiteral("b site:80 wait 600")}));
    // One slot for both now.
    for (int i = 0; i < taken; ++i)
        pacer.release(kHost);
    EXPECT_TRUE(pacer.tryReserve(kHost, a));
    EXPECT_FALSE(pacer.tryReserve(kHost, b));
    pacer.leave(b);
    EXPECT_EQ(pacer.ceiling(), 3);
    heard.clear();
    pacer.noteTooLongWait(QStringLiteral("other:80"), 900);
    EXPECT_EQ(heard, QStringList{QStringLiteral("c other:80 wait 900")});
    pacer.leave(a);
    pacer.leave(c);
    EXPECT_EQ(pacer.ceiling(), 1);
    // The program's runs share one pacer while any of them is alive.
    const std::shared_ptr<HostPacer> one = sharedHostPacer();
    EXPECT_EQ(sharedHostPacer().get(), one.get());
}

} // namespace
