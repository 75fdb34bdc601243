#include "samples.h"
#include "support/testserver.h"
#include "web/fetch.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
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
    EXPECT_EQ(console.lines().size(), 4 + 3 + 2);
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
    EXPECT_FALSE(getHtmlRequests(server.url(QStringLiteral("/trickle")), 2, 0, &failure));
    const qint64 took = clock.elapsed();
    const QStringList lines = console.lines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QLatin1String("not complete after 8 s"))) << lines[0].toStdString();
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
    EXPECT_EQ(server.inFlight(), 0);
}

} // namespace
