#include "samples.h"
#include "support/testserver.h"
#include "web/fetch.h"
#include "web/pacing.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QMutex>
#include <QTest>
#include <QTemporaryFile>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tess;
using namespace tess::test;

namespace {

// Collects what is written to the process's stderr (the console) while it lives.
class ConsoleCapture {
public:
    ConsoleCapture()
    {
        m_file.open();
        std::fflush(stderr);
        m_saved = ::dup(2);
        ::dup2(m_file.handle(), 2);
    }
    ~ConsoleCapture() { restore(); }
    QStringList lines()
    {
        restore();
        QFile f(m_file.fileName());
        f.open(QIODevice::ReadOnly);
        const QString text = QString::fromUtf8(f.readAll());
        return text.split(u'\n', Qt::SkipEmptyParts);
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

QList<QByteArray> headerValues(const TestHeaders &headers, const QByteArray &name)
{
    QList<QByteArray> out;
    for (const auto &[k, v] : headers) {
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            out.append(v);
    }
    return out;
}

class Fetch : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A proxy set in the environment must not see the loopback requests.
        qputenv("no_proxy", "127.0.0.1,localhost");
        qputenv("NO_PROXY", "127.0.0.1,localhost");
        initHttpClient();
    }
    void SetUp() override { ASSERT_TRUE(server.start()); }
    TestServer server;
};

TEST_F(Fetch, SendsTheOneUserAgentAndKeepsNoCookies)
{
    TestRoute route;
    route.body = "ok";
    route.addHeader("Set-Cookie", "session=1; Path=/");
    server.setRoute(QStringLiteral("/ua"), route);
    ASSERT_TRUE(getHtmlRequests(server.url(QStringLiteral("/ua")), 2, 0));
    ASSERT_TRUE(getHtmlRequests(server.url(QStringLiteral("/ua")), 2, 0));
    const QList<TestRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    for (const TestRequest &r : requests) {
        EXPECT_EQ(headerValues(r.headers, "User-Agent"), QList<QByteArray>{QByteArray(STR_USER_AGENT)});
        EXPECT_TRUE(headerValues(r.headers, "Cookie").isEmpty());
        EXPECT_TRUE(headerValues(r.headers, "Accept-Encoding").value(0).contains("gzip"));
    }
    EXPECT_TRUE(QByteArray(STR_USER_AGENT).startsWith("Mozilla/5.0(Windows NT 6.1; Win64; x64)"));
}

TEST_F(Fetch, PagesWithoutCharsetAreGuessedAndDecoded)
{
    const struct {
        const char *path;
        const char *encoding;
        const char *guess;
    } pages[] = {{"/gbk", "GBK", "GB18030"}, {"/big5", "Big5", "BIG5"}, {"/utf8", "UTF-8", "UTF-8"}};
    for (const auto &p : pages) {
        const QString page =
            chinesePage(QByteArray(p.encoding) == "Big5" ? traditionalParagraph() : chineseParagraph());
        server.setRoute(QString::fromUtf8(p.path), 200, encoded(page, p.encoding), "text/html");
        const OptionalResponse res = getHtmlRequests(server.url(QString::fromUtf8(p.path)), 2, 0);
        ASSERT_TRUE(res) << p.path;
        EXPECT_EQ(res->status, 200);
        const QString code = getSiteCode(res);
        EXPECT_EQ(code, QString::fromUtf8(p.guess)) << p.path;
        EXPECT_EQ(getHtmlContent(*res, 0, code), page) << p.path;
    }
}

TEST_F(Fetch, GzipBodiesArriveDecompressed)
{
    const QString page = chinesePage();
    TestRoute route;
    route.body = page.toUtf8();
    route.gzip = true;
    server.setRoute(QStringLiteral("/gz"), route);
    const OptionalResponse res = getHtmlRequests(server.url(QStringLiteral("/gz")), 2, 0);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, page.toUtf8());
    EXPECT_EQ(headerValues(res->headers, "Content-Encoding"), QList<QByteArray>{"gzip"});

    // deflate: a zlib stream (qCompress puts four length bytes before one).
    TestRoute deflate;
    deflate.body = qCompress(page.toUtf8()).mid(4);
    deflate.addHeader("Content-Encoding", "deflate");
    server.setRoute(QStringLiteral("/deflate"), deflate);
    const OptionalResponse inflated = getHtmlRequests(server.url(QStringLiteral("/deflate")), 2, 0);
    ASSERT_TRUE(inflated);
    EXPECT_EQ(inflated->body, page.toUtf8());
}

TEST_F(Fetch, FollowsRedirectChainsButNotLoops)
{
    server.setRedirect(QStringLiteral("/r1"), QStringLiteral("/r2"), 301);
    server.setRedirect(QStringLiteral("/r2"), server.url(QStringLiteral("/r3")), 302);
    server.setRedirect(QStringLiteral("/r3"), QStringLiteral("/final"), 307);
    server.setRoute(QStringLiteral("/final"), 200, "arrived");
    const OptionalResponse res = getHtmlRequests(server.url(QStringLiteral("/r1")), 2, 0);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, QByteArray("arrived"));
    EXPECT_EQ(res->url, server.url(QStringLiteral("/final")));
    EXPECT_TRUE(headerValues(res->headers, "Location").isEmpty()); // the last response's headers only

    server.setRedirect(QStringLiteral("/loop"), QStringLiteral("/loop"));
    ConsoleCapture console;
    EXPECT_FALSE(getHtmlRequests(server.url(QStringLiteral("/loop")), 2, 0));
    EXPECT_EQ(console.lines().size(), 1);
    EXPECT_GT(server.requestCount(QStringLiteral("/loop")), 1);
    EXPECT_LE(server.requestCount(QStringLiteral("/loop")), 21);
}

TEST_F(Fetch, ErrorPagesAreResponses)
{
    server.setRoute(QStringLiteral("/missing"), 404, encoded(chinesePage(), "GBK"));
    const OptionalResponse res = getHtmlRequests(server.url(QStringLiteral("/missing")), 2, 0);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    EXPECT_FALSE(res->usable());
    EXPECT_EQ(res->body, encoded(chinesePage(), "GBK"));
    EXPECT_EQ(getSiteCode(res, QStringLiteral("BIG5")), QStringLiteral("BIG5")); // not asked of the detector
    EXPECT_EQ(server.requestCount(QStringLiteral("/missing")), 1);               // not retried
}

TEST_F(Fetch, AStallEndsTheAttemptAndTheNextOneAnswers)
{
    TestRoute route;
    route.body = "second";
    route.delayMs = 3000;
    route.delayedRequests = 1;
    server.setRoute(QStringLiteral("/slow"), route);
    ConsoleCapture console;
    const OptionalResponse res = getHtmlRequests(server.url(QStringLiteral("/slow")), 1, 3);
    const QStringList lines = console.lines();
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, QByteArray("second"));
    EXPECT_EQ(server.requestCount(QStringLiteral("/slow")), 2);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(server.url(QStringLiteral("/slow")))) << lines[0].toStdString();
}

TEST_F(Fetch, AStallInTheMiddleOfTheBodyEndsTheAttempt)
{
    TestRoute route;
    route.body = QByteArray(20000, 'y');
    route.stallAfterBytes = 5000;
    route.stallMs = 3000;
    server.setRoute(QStringLiteral("/halfway"), route);
    TestRoute quick = route;
    quick.stallMs = 200; // shorter than the time-out: only slow, not stalled
    server.setRoute(QStringLiteral("/pause"), quick);
    ConsoleCapture console;
    EXPECT_FALSE(getHtmlRequests(server.url(QStringLiteral("/halfway")), 1, 0));
    const OptionalResponse res = getHtmlRequests(server.url(QStringLiteral("/pause")), 1, 0);
    EXPECT_EQ(console.lines().size(), 1);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, QByteArray(20000, 'y'));
}

TEST_F(Fetch, WithoutFurtherAttemptsOneRequestIsMade)
{
    TestRoute route;
    route.body = "late";
    route.delayMs = 3000;
    server.setRoute(QStringLiteral("/late"), route);
    ConsoleCapture console;
    EXPECT_FALSE(getHtmlRequests(server.url(QStringLiteral("/late")), 1, 0));
    EXPECT_EQ(console.lines().size(), 1);
    EXPECT_EQ(server.requestCount(QStringLiteral("/late")), 1);
}

TEST_F(Fetch, ACutConnectionFailsEveryAttempt)
{
    TestRoute route;
    route.body = QByteArray(4000, 'x');
    route.closeAfterBytes = 1000;
    server.setRoute(QStringLiteral("/cut"), route);
    ConsoleCapture console;
    EXPECT_FALSE(getHtmlRequests(server.url(QStringLiteral("/cut")))); // the default: four attempts
    EXPECT_EQ(console.lines().size(), 4);
    EXPECT_EQ(server.requestCount(QStringLiteral("/cut")), 4);
}

TEST_F(Fetch, RefusedConnectionsAndBadAddressesGiveNothing)
{
    TestServer closed;
    ASSERT_TRUE(closed.start());
    const QString url = closed.url(QStringLiteral("/x"));
    closed.stop();
    ConsoleCapture console;
    EXPECT_FALSE(getHtmlRequests(url, 1, 3));
    EXPECT_FALSE(getHtmlRequests(QStringLiteral("file:///etc/passwd"), 1, 0)); // only http and https
    EXPECT_FALSE(getHtmlRequests(QString(), 1, 0));
    EXPECT_FALSE(getHtmlRequests(QStringLiteral("http://"), 1, 0));
    // An address without its scheme is malformed, not fetched as http; the scheme's case is free.
    const QString hostAndPath = server.url(QStringLiteral("/x")).mid(int(qstrlen("http://")));
    server.setRoute(QStringLiteral("/x"), 200, "found");
    EXPECT_FALSE(getHtmlRequests(hostAndPath, 1, 1));
    EXPECT_EQ(server.requestCount(QStringLiteral("/x")), 0);
    EXPECT_TRUE(getHtmlRequests(QStringLiteral("HTTP://") + hostAndPath, 1, 0));
    // The address without a scheme is tried once: it fails the same way every time.
    EXPECT_EQ(console.lines().size(), 4 + 3 + 1);
}

TEST_F(Fetch, ASelfSignedCertificateFailsVerification)
{
    TestServer tls(TestServer::Tls::SelfSigned);
    ASSERT_TRUE(tls.start());
    tls.setRoute(QStringLiteral("/secret"), 200, "should not arrive");
    ASSERT_TRUE(tls.url().startsWith(QLatin1String("https://127.0.0.1:")));
    ConsoleCapture console;
    EXPECT_FALSE(getHtmlRequests(tls.url(QStringLiteral("/secret")), 2, 0));
    const QStringList lines = console.lines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QLatin1String("certificate"), Qt::CaseInsensitive))
        << lines[0].toStdString();
    EXPECT_EQ(tls.requestCount(QStringLiteral("/secret")), 0);
}

TEST_F(Fetch, ABodyAboveTheCapEndsTheFetchWithoutFurtherAttempts)
{
    // One byte above the cap of blanks shrinks to a few KiB on the wire.
    TestRoute bomb;
    bomb.body = gzipBytes(QByteArray(INT_MAX_PAGE_BYTES + 1, ' '));
    bomb.addHeader("Content-Encoding", "gzip");
    server.setRoute(QStringLiteral("/bomb"), bomb);
    ConsoleCapture console;
    FetchFailure failure;
    EXPECT_FALSE(getHtmlRequests(server.url(QStringLiteral("/bomb")), 5, 3, &failure));
    const QStringList lines = console.lines();
    // The same body would be refused again: one attempt, not four.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(server.requestCount(QStringLiteral("/bomb")), 1);
    EXPECT_TRUE(lines[0].contains(QLatin1String("8 MiB"))) << lines[0].toStdString();
    EXPECT_TRUE(failure.deterministic);

    TestRoute fits = bomb;
    fits.body = gzipBytes(QByteArray(INT_MAX_PAGE_BYTES, ' '));
    server.setRoute(QStringLiteral("/fits"), fits);
    const OptionalResponse res = getHtmlRequests(server.url(QStringLiteral("/fits")), 5, 0);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body.size(), INT_MAX_PAGE_BYTES);
}

TEST_F(Fetch, AServerSendingOneBytePerSecondIsCutAtTheDeadline)
{
    // No gap between bytes reaches the time-out, so only the deadline of the whole attempt ends it.
    TestRoute trickle;
    trickle.body = QByteArray(200, 'x');
    trickle.trickleMs = 1000;
    server.setRoute(QStringLiteral("/trickle"), trickle);
    ConsoleCapture console;
    FetchFailure failure;
    QElapsedTimer clock;
    clock.start();
    // Further attempts allowed, but an attempt cut by the deadline is not tried again.
    EXPECT_FALSE(getHtmlRequests(server.url(QStringLiteral("/trickle")), 2, 3, &failure));
    const qint64 took = clock.elapsed();
    const QStringList lines = console.lines();
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("8 秒内未完成"))) << lines[0].toStdString();
    EXPECT_FALSE(failure.deterministic);
    // Ended at 2 s x INT_FETCH_DEADLINE_FACTOR, far before the 200 s the body would take.
    EXPECT_LT(took, 30000);
    std::fprintf(stderr, "one byte per second, --timeout 2: ended after %lld ms\n", static_cast<long long>(took));
    server.stop();
}

TEST_F(Fetch, NonAsciiAddressesAreSentPercentEncoded)
{
    server.setRoute(QString::fromUtf8("/书/第 1 章.html"), 200, "found");
    const OptionalResponse res = getHtmlRequests(server.url(QString::fromUtf8("/书/第 1 章.html")), 2, 0);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, QByteArray("found"));
}

TEST_F(Fetch, ManyThreadsFetchAtOnce)
{
    TestRoute route;
    route.body = encoded(chinesePage(), "GBK");
    route.delayMs = 50;
    server.setRoute(QStringLiteral("/page"), route);
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i) {
                const OptionalResponse res = getHtmlRequests(server.url(QStringLiteral("/page")), 5, 0);
                if (res && getHtmlContent(*res, 1, getSiteCode(res)) == chinesePage())
                    ++good;
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(good.load(), 40);
    EXPECT_EQ(server.requestCount(QStringLiteral("/page")), 40);
    EXPECT_GT(server.maxInFlight(), 1);
    // The server counts a request as ended once it has sent the last byte, which the client may
    // have read a moment before.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.inFlight() == 0; }, 5000)) << server.inFlight();
}

// ---------------------------------------------------------------- sites that push back

// Answers `refusals` requests with `status` (and the Retry-After `retryAfter` gives, when set),
// then the page; notes the milliseconds between the first request and each later one.
struct PushingBackSite {
    int status = 429;
    int refusals = 1;
    std::function<QByteArray()> retryAfter;
    QElapsedTimer clock;
    QMutex lock;
    QList<qint64> arrivals;

    void serve(TestServer &server, const QString &path)
    {
        server.setHandler(path, [this](const TestRequest &request) {
            {
                QMutexLocker l(&lock);
                if (!clock.isValid())
                    clock.start();
                arrivals.append(clock.elapsed());
            }
            if (request.count > refusals)
                return TestRoute{200, encoded(chinesePage(), "GBK")};
            TestRoute route{status, QByteArrayLiteral("<html><body>Too Many Requests</body></html>")};
            if (retryAfter)
                route.addHeader("Retry-After", retryAfter());
            return route;
        });
    }
};

struct Pacing {
    std::shared_ptr<HostPacer> pacer = std::make_shared<HostPacer>(4);
    StopFlag stop = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<FetchControl> control(const QString &url, int baseMs = 20)
    {
        EXPECT_TRUE(pacer->tryReserve(pacingHost(url)));
        return std::make_unique<FetchControl>(pacer, pacingHost(url), stop, true, baseMs);
    }
};

QByteArray httpDateIn(int seconds)
{
    return QLocale::c()
        .toString(QDateTime::currentDateTimeUtc().addSecs(seconds), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"))
        .toLatin1();
}

TEST_F(Fetch, RetryAfterInSecondsOrAsAnHttpDateIsWaitedForWithoutCountingAsAnAttempt)
{
    struct Case {
        const char *name;
        int status;
        std::function<QByteArray()> retryAfter;
        qint64 leastGapMs; // what the header asks for, less the rounding of a date to seconds
    };
    const Case cases[] = {
        {"429 seconds", 429, [] { return QByteArrayLiteral("2"); }, 2000},
        {"503 HTTP date", 503, [] { return httpDateIn(2); }, 1000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QStringLiteral("/%1").arg(c.status);
        PushingBackSite site;
        site.status = c.status;
        site.retryAfter = c.retryAfter;
        site.serve(server, path);
        const QString url = server.url(path);
        Pacing pacing;
        const auto control = pacing.control(url);
        ConsoleCapture console;
        FetchFailure failure;
        // No further attempts: a wait the site asked for is not one.
        const OptionalResponse res = getHtmlRequests(url, 5, 0, &failure, control.get());
        const QStringList lines = console.lines();
        ASSERT_TRUE(res) << failure.error.toStdString();
        EXPECT_EQ(res->status, 200);
        ASSERT_EQ(site.arrivals.size(), 2);
        EXPECT_GE(site.arrivals[1] - site.arrivals[0], c.leastGapMs - 50);
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].contains(QString::number(c.status))) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral("Retry-After"))) << lines[0].toStdString();
        // The host was slowed down: it refused a request alone in flight.
        EXPECT_EQ(pacing.pacer->limit(pacingHost(url)), 1);
        EXPECT_TRUE(control->holding());
    }
}

// Outside a capture run the user is waiting: a short Retry-After is waited for, within a bound
// of its own; otherwise the answer is given as it is.
TEST_F(Fetch, OutsideARunAShortRetryAfterIsWaitedForWithinItsBound)
{
    struct Case {
        const char *name;
        int refusals;
        std::function<QByteArray()> retryAfter;
        int status;       // of the answer given
        int arrivals;     // requests the site saw
        qint64 leastGapMs; // between the first two
    };
    const QList<Case> cases = {
        {"one refusal asking for 1 s", 1, [] { return QByteArrayLiteral("1"); }, 200, 2, 950},
        {"asking for more than the bound", 1,
         [] { return QByteArray::number(INT_USER_RETRY_AFTER_MAX_SECONDS + 1); }, 429, 1, 0},
        {"without Retry-After", 1, {}, 429, 1, 0},
        {"asking for no wait again and again", 1000, [] { return QByteArrayLiteral("0"); }, 429,
         1 + INT_PUSHBACK_WAITS_MAX, 0},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QStringLiteral("/user%1").arg(++n);
        PushingBackSite site;
        site.refusals = c.refusals;
        site.retryAfter = c.retryAfter;
        site.serve(server, path);
        // No further attempts: waits are not attempts.
        const OptionalResponse res = getHtmlRequests(server.url(path), 5, 0);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        ASSERT_EQ(site.arrivals.size(), c.arrivals);
        if (c.arrivals > 1) {
            EXPECT_GE(site.arrivals[1] - site.arrivals[0], c.leastGapMs);
        }
    }
}

// The user who cancels a busy wait does not sit out the site's Retry-After.
TEST_F(Fetch, CancellingEndsAWaitForRetryAfterOutsideARun)
{
    PushingBackSite site;
    site.retryAfter = [] { return QByteArray::number(INT_USER_RETRY_AFTER_MAX_SECONDS); };
    site.serve(server, QStringLiteral("/cancelled"));
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    std::thread user([cancel] {
        QThread::msleep(200);
        cancel->store(true);
    });
    QElapsedTimer waited;
    waited.start();
    FetchFailure failure;
    {
        const FetchCancelScope scope(cancel);
        EXPECT_FALSE(getHtmlRequests(server.url(QStringLiteral("/cancelled")), 5, 0, &failure));
    }
    user.join();
    EXPECT_LT(waited.elapsed(), INT_USER_RETRY_AFTER_MAX_SECONDS * 1000 / 2); // not the whole wait
    EXPECT_EQ(site.arrivals.size(), 1);
    EXPECT_EQ(failure.error, QStringLiteral("已取消"));
}

TEST_F(Fetch, ARetryAfterAboveTheBoundFailsTheFetchWithAMessage)
{
    PushingBackSite site;
    site.refusals = 100;
    site.retryAfter = [] { return QByteArrayLiteral("600"); };
    site.serve(server, QStringLiteral("/busy"));
    const QString url = server.url(QStringLiteral("/busy"));
    Pacing pacing;
    qint64 told = 0;
    pacing.pacer->setOnTooLongWait([&](const QString &, qint64 seconds) { told = seconds; });
    const auto control = pacing.control(url);
    FetchFailure failure;
    EXPECT_FALSE(getHtmlRequests(url, 5, 3, &failure, control.get()));
    EXPECT_EQ(site.arrivals.size(), 1); // no wait, and no further attempt into the same refusal
    EXPECT_TRUE(failure.error.contains(QStringLiteral("600"))) << failure.error.toStdString();
    EXPECT_TRUE(failure.error.contains(QString::number(INT_RETRY_AFTER_MAX_SECONDS)));
    EXPECT_EQ(told, 600);
    // Outside a run nothing could cut a wait short: the answer is given as it is.
    const OptionalResponse plain = getHtmlRequests(url, 5, 3, &failure);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->status, 429);
    EXPECT_EQ(site.arrivals.size(), 2);
}

TEST_F(Fetch, WithoutRetryAfterTheWaitsBackOffExponentially)
{
    PushingBackSite site;
    site.status = 503;
    site.refusals = 3;
    site.serve(server, QStringLiteral("/down"));
    const QString url = server.url(QStringLiteral("/down"));
    Pacing pacing;
    const auto control = pacing.control(url, 40);
    ConsoleCapture console;
    const OptionalResponse res = getHtmlRequests(url, 5, 0, nullptr, control.get());
    const QStringList lines = console.lines();
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    ASSERT_EQ(site.arrivals.size(), 4);
    // Waits of 40, 80 and 160 ms, each at least half of it with the jitter.
    EXPECT_GE(site.arrivals[1] - site.arrivals[0], 20);
    EXPECT_GE(site.arrivals[2] - site.arrivals[1], 40);
    EXPECT_GE(site.arrivals[3] - site.arrivals[2], 80);
    EXPECT_EQ(lines.size(), 3); // a console line per wait
    for (const QString &line : lines)
        EXPECT_TRUE(line.contains(QStringLiteral("HTTP 503"))) << line.toStdString();
}

TEST_F(Fetch, ASiteThatKeepsPushingBackFailsTheFetchAfterItsWaits)
{
    PushingBackSite site;
    site.refusals = 1000;
    site.serve(server, QStringLiteral("/never"));
    const QString url = server.url(QStringLiteral("/never"));
    Pacing pacing;
    const auto control = pacing.control(url, 1);
    FetchFailure failure;
    EXPECT_FALSE(getHtmlRequests(url, 5, 3, &failure, control.get()));
    EXPECT_EQ(site.arrivals.size(), 1 + INT_PUSHBACK_WAITS_MAX);
    EXPECT_TRUE(failure.error.contains(QStringLiteral("429"))) << failure.error.toStdString();
    EXPECT_FALSE(failure.deterministic);
}

TEST_F(Fetch, WaitsOfOneFetchAddUpToOneLongWaitAtMost)
{
    PushingBackSite site;
    site.refusals = 1000;
    site.retryAfter = [] { return QByteArrayLiteral("1"); };
    site.serve(server, QStringLiteral("/slow"));
    const QString url = server.url(QStringLiteral("/slow"));
    Pacing pacing;
    const auto control = pacing.control(url);
    control->setWaitBudgetMs(1500); // stands for the 120 s
    FetchFailure failure;
    EXPECT_FALSE(getHtmlRequests(url, 5, 3, &failure, control.get()));
    EXPECT_EQ(site.arrivals.size(), 2); // one wait of 1 s fits, a second one would not
    EXPECT_TRUE(failure.error.contains(QStringLiteral("1500"))) << failure.error.toStdString();
}

TEST_F(Fetch, AStopEndsABackOffWaitAtOnce)
{
    PushingBackSite site;
    site.refusals = 1000;
    site.retryAfter = [] { return QByteArrayLiteral("100"); };
    site.serve(server, QStringLiteral("/wait"));
    const QString url = server.url(QStringLiteral("/wait"));
    Pacing pacing;
    const auto control = pacing.control(url);
    std::atomic<bool> ended{false};
    OptionalResponse res;
    std::thread worker([&] {
        res = getHtmlRequests(url, 5, 3, nullptr, control.get());
        ended = true;
    });
    // The wait has begun when the host's slot is free again.
    const bool waiting = QTest::qWaitFor([&] { return site.arrivals.size() == 1 && pacing.pacer->busy(pacingHost(url)) == 0; }, 5000);
    pacing.stop->store(true);
    pacing.pacer->wakeAll();
    const bool endedSoon = QTest::qWaitFor([&] { return ended.load(); }, 5000);
    worker.join(); // at the latest after the 100 s, should the stop be lost
    ASSERT_TRUE(waiting);
    ASSERT_TRUE(endedSoon);
    EXPECT_FALSE(res);
    EXPECT_TRUE(control->interrupted());
    EXPECT_FALSE(control->holding());
    EXPECT_EQ(site.arrivals.size(), 1);
}

} // namespace

namespace {

// A server on a raw socket that resets its first `resets` connections (RST, no answer) and then
// answers a small page.
class ResettingServer {
public:
    explicit ResettingServer(int resets) : m_resets(resets)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listen, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~ResettingServer()
    {
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        m_thread.join();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/page").arg(m_port); }
    int connections() const { return m_connections.load(); }

private:
    void serve()
    {
        for (;;) {
            const int c = ::accept(m_listen, nullptr, nullptr);
            if (c < 0)
                return;
            const int n = ++m_connections;
            char buffer[4096];
            (void)::recv(c, buffer, sizeof buffer, 0); // the request
            if (n <= m_resets) {
                const linger reset{1, 0}; // close with RST
                ::setsockopt(c, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            } else {
                const char answer[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
                (void)::send(c, answer, sizeof answer - 1, 0);
            }
            ::close(c);
        }
    }
    int m_resets;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};

TEST_F(Fetch, AHostThatResetsConnectionsIsSlowedDownAndGivenAMomentBeforeTheNextAttempt)
{
    ResettingServer server(2);
    Pacing pacing;
    const QString host = pacingHost(server.url());
    ASSERT_TRUE(pacing.pacer->tryReserve(host));
    FetchControl control(pacing.pacer, host, pacing.stop, true, 5);
    ConsoleCapture console;
    const OptionalResponse res = getHtmlRequests(server.url(), 5, 2, nullptr, &control);
    const QStringList lines = console.lines();
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, QByteArray("ok"));
    EXPECT_EQ(server.connections(), 3);
    EXPECT_EQ(lines.size(), 2); // one per failed attempt
    EXPECT_EQ(pacing.pacer->limit(host), 1); // 4 -> 2 -> 1: each reset came after the last slow-down
    EXPECT_TRUE(control.holding());
}

} // namespace
