// Waits for sites that push back, and the per-host worker limits of a run.

#include "web/pacing.h"

#include <QSet>
#include <QTimeZone>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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

TEST(HostPacer, HalvesOncePerRoundAndNotBelowOne)
{
    HostPacer pacer(10);
    QList<int> limits;
    for (int i = 0; i < 6; ++i) {
        const quint64 round = pacer.epoch(kHost);
        pacer.record(kHost, HostAnswer::PushedBack, round);
        // Answers to requests sent before this slow-down slow the host no further.
        pacer.record(kHost, HostAnswer::PushedBack, round);
        limits.append(pacer.limit(kHost));
    }
    EXPECT_EQ(limits, (QList<int>{5, 3, 2, 1, 1, 1}));
    EXPECT_EQ(pacer.limit(QStringLiteral("other:80")), 10); // hosts are paced apart
}

TEST(HostPacer, GrowsByOneAfterARunOfPlainAnswersUpToTheCeiling)
{
    HostPacer pacer(3);
    pacer.record(kHost, HostAnswer::PushedBack, 0);
    pacer.record(kHost, HostAnswer::PushedBack, 1);
    ASSERT_EQ(pacer.limit(kHost), 1);
    for (int i = 1; i < INT_PACE_GROW_AFTER; ++i)
        pacer.record(kHost, HostAnswer::Plain, pacer.epoch(kHost));
    EXPECT_EQ(pacer.limit(kHost), 1);
    // A push-back breaks the run.
    pacer.record(kHost, HostAnswer::PushedBack, 0);
    for (int i = 1; i < INT_PACE_GROW_AFTER; ++i)
        pacer.record(kHost, HostAnswer::Plain, pacer.epoch(kHost));
    EXPECT_EQ(pacer.limit(kHost), 1);
    pacer.record(kHost, HostAnswer::Plain, pacer.epoch(kHost));
    EXPECT_EQ(pacer.limit(kHost), 2);
    for (int i = 0; i < 5 * INT_PACE_GROW_AFTER; ++i)
        pacer.record(kHost, HostAnswer::Plain, pacer.epoch(kHost));
    EXPECT_EQ(pacer.limit(kHost), 3);
    // A lower setting caps a learned limit; a higher one lets it grow on from where it is.
    pacer.setCeiling(2);
    EXPECT_EQ(pacer.limit(kHost), 2);
    pacer.setCeiling(8);
    EXPECT_EQ(pacer.limit(kHost), 2);
    EXPECT_EQ(pacer.limit(QStringLiteral("new:80")), 8);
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
    for (int i = 0; i < 3; ++i)
        pacer.record(kHost, HostAnswer::PushedBack, pacer.epoch(kHost));
    pacer.record(QStringLiteral("b:80"), HostAnswer::PushedBack, 0);
    pacer.noteTooLongWait(kHost, 600);
    pacer.noteTooLongWait(kHost, 900);
    EXPECT_EQ(told, (QStringList{QStringLiteral("site:80 4"), QStringLiteral("b:80 4"), QStringLiteral("site:80 wait 600")}));
}

} // namespace
