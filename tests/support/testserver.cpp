#include "support/testserver.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <zlib.h>

#include <QHash>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tess::test {

QByteArray gzipBytes(const QByteArray &bytes)
{
    z_stream zs{};
    // 15 window bits + 16: a gzip wrapper rather than zlib's.
    if (deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out;
    out.resize(qsizetype(deflateBound(&zs, uLong(bytes.size())) + 32));
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    zs.avail_in = uInt(bytes.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(qsizetype(zs.total_out));
    deflateEnd(&zs);
    return rc == Z_STREAM_END ? out : QByteArray();
}

namespace {

// A throw-away certificate for 127.0.0.1, signed by itself: clients that verify must refuse it.
struct SelfSigned {
    EVP_PKEY *key = nullptr;
    X509 *cert = nullptr;
    SelfSigned()
    {
        key = EVP_EC_gen("P-256");
        cert = X509_new();
        if (!key || !cert)
            return;
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
        X509_set_pubkey(cert, key);
        X509_NAME *name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        X509_sign(cert, key, EVP_sha256());
    }
    ~SelfSigned()
    {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

TestHeaders toHeaders(const httplib::Headers &h)
{
    TestHeaders out;
    for (const auto &[k, v] : h)
        out.append({QByteArray::fromStdString(k), QByteArray::fromStdString(v)});
    return out;
}

} // namespace

struct TestServer::Impl {
    Tls tls;
    std::unique_ptr<SelfSigned> certificate;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;

    mutable std::mutex mutex;
    std::condition_variable wake; // ends delays at stop
    bool stopping = false;
    QHash<QString, TestRoute> routes;
    QHash<QString, std::function<TestRoute(const TestRequest &)>> handlers;
    std::function<TestRoute(const TestRequest &)> fallback;
    QHash<QString, int> counts;
    QList<TestRequest> log;
    std::atomic<int> inFlight{0};
    std::atomic<int> maxInFlight{0};

    void enter()
    {
        const int now = ++inFlight;
        int seen = maxInFlight.load();
        while (now > seen && !maxInFlight.compare_exchange_weak(seen, now)) {
        }
    }
    void leave() { --inFlight; }

    // Waits `ms` unless the server is stopping; false when it is.
    bool sleepFor(int ms)
    {
        std::unique_lock lock(mutex);
        return !wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
    }

    void answer(const httplib::Request &req, httplib::Response &res)
    {
        enter();
        TestRequest request;
        request.path = QByteArray::fromStdString(req.path);
        const auto q = req.target.find('?');
        if (q != std::string::npos)
            request.query = QByteArray::fromStdString(req.target.substr(q + 1));
        request.headers = toHeaders(req.headers);
        const QString path = QString::fromUtf8(request.path);

        TestRoute route;
        std::function<TestRoute(const TestRequest &)> handler;
        bool found = false;
        {
            std::lock_guard lock(mutex);
            request.count = ++counts[path];
            log.append(request);
            if (auto h = handlers.find(path); h != handlers.end()) {
                handler = h.value();
            } else if (auto r = routes.find(path); r != routes.end()) {
                route = r.value();
                found = true;
            } else if (fallback) {
                handler = fallback;
            }
        }
        if (handler) {
            route = handler(request);
            found = true;
        }
        if (!found) {
            route.status = 404;
            route.body.clear();
        }

        if (route.delayMs > 0 && (route.delayedRequests < 0 || request.count <= route.delayedRequests)) {
            if (!sleepFor(route.delayMs)) {
                res.status = 503;
                leave();
                return;
            }
        }

        res.status = route.status;
        for (const auto &[k, v] : route.headers)
            res.set_header(k.toStdString(), v.toStdString());
        QByteArray body = route.body;
        if (route.gzip) {
            body = gzipBytes(body);
            res.set_header("Content-Encoding", "gzip");
        }
        if (body.isEmpty()) {
            leave();
            return;
        }
        // A provider with a known length: the library then sends the bytes as they are (it
        // compresses only chunked or in-memory bodies) and lets us cut the connection.
        auto data = std::make_shared<std::string>(body.toStdString());
        const qint64 cut = route.closeAfterBytes;
        const qint64 stallAt = route.stallAfterBytes;
        const int stallMs = route.stallMs;
        const int trickleMs = route.trickleMs;
        auto stalled = std::make_shared<bool>(false);
        res.set_content_provider(
            data->size(), route.contentType.toStdString(),
            [this, data, cut, stallAt, stallMs, trickleMs, stalled](size_t offset, size_t length,
                                                                    httplib::DataSink &sink) {
                if (stallAt >= 0 && !*stalled && offset >= size_t(stallAt)) {
                    *stalled = true;
                    if (!sleepFor(stallMs))
                        return false;
                }
                size_t limit = data->size();
                if (cut >= 0)
                    limit = std::min(limit, size_t(cut));
                if (stallAt >= 0 && !*stalled)
                    limit = std::min(limit, size_t(stallAt));
                if (offset >= limit)
                    return false; // the cut: the connection closes before the announced length
                if (trickleMs > 0) {
                    if (offset > 0 && !sleepFor(trickleMs))
                        return false;
                    sink.write(data->data() + offset, 1);
                    return true;
                }
                sink.write(data->data() + offset, std::min(length, limit - offset));
                return true;
            },
            [this](bool) { leave(); });
    }
};

TestServer::TestServer(Tls tls) : d(std::make_unique<Impl>())
{
    d->tls = tls;
}

TestServer::~TestServer()
{
    stop();
}

bool TestServer::start()
{
    if (d->server)
        return true;
    if (d->tls == Tls::SelfSigned) {
        d->certificate = std::make_unique<SelfSigned>();
        if (!d->certificate->key || !d->certificate->cert)
            return false;
        d->server = std::make_unique<httplib::SSLServer>(d->certificate->cert, d->certificate->key);
    } else {
        d->server = std::make_unique<httplib::Server>();
    }
    if (!d->server->is_valid())
        return false;
    d->server->set_keep_alive_max_count(100);
    d->server->set_read_timeout(5, 0);
    d->server->set_write_timeout(5, 0);
    d->server->new_task_queue = [] { return new httplib::ThreadPool(32); };
    d->server->Get(R"(.*)",
                   [this](const httplib::Request &req, httplib::Response &res) { d->answer(req, res); });
    d->port = d->server->bind_to_any_port("127.0.0.1");
    if (d->port <= 0)
        return false;
    {
        std::lock_guard lock(d->mutex);
        d->stopping = false;
    }
    d->thread = std::thread([this] { d->server->listen_after_bind(); });
    for (int i = 0; i < 500 && !d->server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return d->server->is_running();
}

void TestServer::stop()
{
    if (!d->server)
        return;
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->wake.notify_all();
    d->server->stop();
    if (d->thread.joinable())
        d->thread.join();
    d->server.reset();
}

int TestServer::port() const
{
    return d->port;
}

QString TestServer::url(const QString &path) const
{
    QString p = path.isEmpty() ? QStringLiteral("/") : path;
    if (!p.startsWith(u'/'))
        p.prepend(u'/');
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(d->tls == Tls::SelfSigned ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(d->port)
        .arg(p);
}

void TestServer::setRoute(const QString &path, const TestRoute &route)
{
    std::lock_guard lock(d->mutex);
    d->routes.insert(path, route);
}

void TestServer::setRoute(const QString &path, int status, const QByteArray &body,
                          const QByteArray &contentType)
{
    TestRoute r;
    r.status = status;
    r.body = body;
    r.contentType = contentType;
    setRoute(path, r);
}

void TestServer::setRedirect(const QString &path, const QString &target, int status)
{
    TestRoute r;
    r.status = status;
    r.headers.append({"Location", target.toUtf8()});
    setRoute(path, r);
}

void TestServer::setHandler(const QString &path, std::function<TestRoute(const TestRequest &)> handler)
{
    std::lock_guard lock(d->mutex);
    d->handlers.insert(path, std::move(handler));
}

void TestServer::setFallback(std::function<TestRoute(const TestRequest &)> handler)
{
    std::lock_guard lock(d->mutex);
    d->fallback = std::move(handler);
}

int TestServer::requestCount(const QString &path) const
{
    std::lock_guard lock(d->mutex);
    return d->counts.value(path);
}

int TestServer::totalRequests() const
{
    std::lock_guard lock(d->mutex);
    return int(d->log.size());
}

int TestServer::inFlight() const
{
    return d->inFlight.load();
}
int TestServer::maxInFlight() const
{
    return d->maxInFlight.load();
}

QList<TestRequest> TestServer::requests() const
{
    std::lock_guard lock(d->mutex);
    return d->log;
}

void TestServer::resetCounters()
{
    std::lock_guard lock(d->mutex);
    d->counts.clear();
    d->log.clear();
    d->maxInFlight = d->inFlight.load();
}

} // namespace tess::test
