#pragma once
// A small web server for tests, on 127.0.0.1 with an ephemeral port, optionally with TLS and a
// self-signed certificate made at start. Paths are registered with what they answer; the server
// counts requests (per path, in total, and how many are in flight at once).

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>

namespace tess::test {

using TestHeaders = QList<QPair<QByteArray, QByteArray>>;

// What a path answers.
struct TestRoute {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/html";
    TestHeaders headers;      // extra response headers
    int delayMs = 0;          // wait before answering
    int delayedRequests = -1; // only the first N requests of this path wait (-1: every one)
    bool gzip = false;        // send the body gzip-compressed with Content-Encoding: gzip
    qint64 closeAfterBytes =
        -1; // announce the whole length but close the connection after this many body bytes
    qint64 stallAfterBytes = -1; // send this many body bytes, then wait stallMs before the rest
    int stallMs = 0;
    int trickleMs = 0; // send the body one byte at a time, this many milliseconds apart

    TestRoute &addHeader(const QByteArray &name, const QByteArray &value)
    {
        headers.append(qMakePair(name, value));
        return *this;
    }
};

struct TestRequest {
    QByteArray path;  // without the query
    QByteArray query; // "a=1&b=2", as sent
    TestHeaders headers;
    int count = 0; // 1 for the first request of this path, 2 for the second, ...
};

class TestServer {
public:
    enum class Tls { Off, SelfSigned };
    explicit TestServer(Tls tls = Tls::Off);
    ~TestServer(); // stops
    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;

    // Binds 127.0.0.1 on a free port and serves on a thread of its own. False when that failed.
    bool start();
    // Ends waiting delays, stops serving and joins the server thread. Safe to call twice.
    void stop();
    int port() const;
    // "http://127.0.0.1:PORT" (or https) followed by `path` ("/" when empty).
    QString url(const QString &path = QString()) const;

    // Registers what an exact path (without query) answers; replaces an earlier registration.
    void setRoute(const QString &path, const TestRoute &route);
    void setRoute(const QString &path, int status, const QByteArray &body,
                  const QByteArray &contentType = "text/html");
    // A redirect to `target` (a path or a whole address) with the status (301, 302, 303, 307, 308).
    void setRedirect(const QString &path, const QString &target, int status = 302);
    // Answers computed per request; takes precedence over a fixed route of the same path.
    void setHandler(const QString &path, std::function<TestRoute(const TestRequest &)> handler);
    // Answers paths that have neither route nor handler (default: 404 with an empty body).
    void setFallback(std::function<TestRoute(const TestRequest &)> handler);

    int requestCount(const QString &path) const;
    int totalRequests() const;
    int inFlight() const;                // requests being answered now
    int maxInFlight() const;             // the most at once since start or resetCounters
    QList<TestRequest> requests() const; // every request, in arrival order
    void resetCounters();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// gzip-compresses bytes (for fixtures that need a compressed body themselves).
QByteArray gzipBytes(const QByteArray &bytes);

} // namespace tess::test
