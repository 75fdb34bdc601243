// Fetching pages with libcurl: one easy handle per attempt, so threads never share one.

#include "web/fetch.h"
#include "base/console.h"

#include "web/pacing.h"

#include <curl/curl.h>

#include <QByteArray>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace tess {

const char *const STR_USER_AGENT =
    "Mozilla/5.0(Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/64.0.3282.186 Safari/537.36";

namespace {

// Bodies are held whole in memory; a larger one (after decompression) ends the attempt.
constexpr qsizetype INT_MAX_BODY_BYTES = INT_MAX_PAGE_BYTES;
// Enough for every chain a site uses; a loop ends the attempt.
constexpr long INT_MAX_REDIRECTS = 20;

std::once_flag curlInitOnce;

using Clock = std::chrono::steady_clock;

thread_local std::shared_ptr<const std::atomic<bool>> t_cancel;

struct Transfer {
    HttpResponse response;
    bool tooLarge = false;
    bool stalled = false;
    bool late = false;
    Clock::duration stallLimit{};
    Clock::time_point deadline;
    Clock::time_point lastData = Clock::now();
    curl_off_t lastReceived = 0;
};

// A stall is a wait for data longer than the time-out, at any point of the transfer: before the
// response begins or in the middle of its body. (curl's own low-speed check averages over several
// seconds, so a stall after some data would be noticed late.)
int onProgress(void *user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t)
{
    auto *t = static_cast<Transfer *>(user);
    if (fetchCancelled())
        return 1;
    const Clock::time_point now = Clock::now();
    if (now > t->deadline) {
        t->late = true;
        return 1;
    }
    if (received != t->lastReceived) {
        t->lastReceived = received;
        t->lastData = now;
    } else if (now - t->lastData > t->stallLimit) {
        t->stalled = true;
        return 1; // ends the transfer
    }
    return 0;
}

size_t onBody(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t length = size * count;
    if (fetchCancelled())
        return 0;
    if (qsizetype(length) > INT_MAX_BODY_BYTES - t->response.body.size()) {
        t->tooLarge = true;
        return 0; // makes curl end the transfer with a write error
    }
    t->response.body.append(data, qsizetype(length));
    t->lastData = Clock::now();
    return length;
}

size_t onHeader(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t length = size * count;
    t->lastData = Clock::now();
    QByteArray line(data, qsizetype(length));
    if (line.startsWith("HTTP/")) {
        // A new response of a redirect chain (or after 100 Continue): keep only the last one's.
        t->response.headers.clear();
        return length;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon > 0)
        t->response.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    return length;
}

// curl wants the path and query of an address in ASCII; links on Chinese sites often hold raw
// non-ASCII text or blanks there. Those bytes are percent-encoded, everything else goes as
// written. The host stays as it is: curl turns an international name into its ASCII form.
QByteArray addressBytes(const QString &url)
{
    const QByteArray raw = url.trimmed().toUtf8();
    qsizetype pathStart = 0;
    const qsizetype scheme = raw.indexOf("://");
    if (scheme >= 0) {
        pathStart = scheme + 3;
        while (pathStart < raw.size() && raw[pathStart] != '/' && raw[pathStart] != '?' &&
               raw[pathStart] != '#')
            ++pathStart;
    }
    QByteArray out = raw.left(pathStart);
    out.reserve(raw.size());
    static const char hex[] = "0123456789ABCDEF";
    for (qsizetype i = pathStart; i < raw.size(); ++i) {
        const auto b = static_cast<unsigned char>(raw[i]);
        if (b <= 0x20 || b >= 0x7F) {
            out.append('%');
            out.append(hex[b >> 4]);
            out.append(hex[b & 0xF]);
        } else {
            out.append(char(b));
        }
    }
    return out;
}

// An address is used as given: one without its scheme is malformed, as curl would otherwise
// guess "http://" for it.
bool hasWebScheme(const QByteArray &address)
{
    return address.left(7).toLower() == "http://" || address.left(8).toLower() == "https://";
}

// One GET. Gives the response, or nothing with `error` set.
// `reset`: the server dropped the connection or sent nothing, as hosts that limit their visitors do.
OptionalResponse attempt(const QByteArray &address, long timeout, QString &error, bool &deterministic, bool &reset)
{
    deterministic = false;
    reset = false;
    if (!hasWebScheme(address)) {
        error = QStringLiteral("地址不是以 http:// 或 https:// 开头");
        return std::nullopt;
    }
    CURL *curl = curl_easy_init();
    if (!curl) {
        error = QStringLiteral("无法创建网络连接");
        return std::nullopt;
    }
    Transfer t;
    char message[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, STR_USER_AGENT);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, INT_MAX_REDIRECTS);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, ""); // every encoding curl can decode
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout);
    t.stallLimit = std::chrono::seconds(timeout);
    const long total = timeout * INT_FETCH_DEADLINE_FACTOR;
    t.deadline = Clock::now() + std::chrono::seconds(total);
    // curl's own whole-transfer limit backs up the check in onProgress (name lookup included).
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, total + 1);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);

    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    char *effective = nullptr;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
    if (effective)
        t.response.url = QString::fromUtf8(effective);
    curl_easy_cleanup(curl);

    if (fetchCancelled()) {
        error = QStringLiteral("已取消");
        return std::nullopt; // and the loop of attempts ends at its next turn
    }
    if (t.tooLarge) {
        error = QStringLiteral("网页大于 %1 MiB").arg(INT_MAX_BODY_BYTES >> 20);
        deterministic = true;
        return std::nullopt;
    }
    if (t.late) {
        error = QStringLiteral("%1 秒内未完成").arg(total);
        return std::nullopt;
    }
    if (t.stalled) {
        error = QStringLiteral("%1 秒内没有收到数据").arg(timeout);
        return std::nullopt;
    }
    if (rc != CURLE_OK) {
        reset = rc == CURLE_GOT_NOTHING || rc == CURLE_RECV_ERROR || rc == CURLE_SEND_ERROR;
        error = QString::fromUtf8(message[0] ? message : curl_easy_strerror(rc)).trimmed();
        return std::nullopt;
    }
    if (status <= 0) {
        error = QStringLiteral("没有 HTTP 应答");
        return std::nullopt;
    }
    t.response.status = int(status);
    return std::move(t.response);
}

} // namespace

FetchCancelScope::FetchCancelScope(std::shared_ptr<const std::atomic<bool>> flag) : m_previous(std::move(t_cancel))
{
    t_cancel = std::move(flag);
}

FetchCancelScope::~FetchCancelScope() { t_cancel = std::move(m_previous); }

bool fetchCancelled() { return t_cancel && t_cancel->load(); }

void initHttpClient()
{
    std::call_once(curlInitOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

OptionalResponse getHtmlRequests(const QString &url, int timeout, int _try)
{
    return getHtmlRequests(url, timeout, _try, nullptr);
}

OptionalResponse getHtmlRequests(const QString &url, int timeout, int _try, FetchFailure *failure)
{
    return getHtmlRequests(url, timeout, _try, failure, nullptr);
}

namespace {
bool isPushBack(int status) { return status == 429 || status == 503; }

} // namespace

OptionalResponse getHtmlRequests(const QString &url, int timeout, int _try, FetchFailure *failure,
                                 FetchControl *control)
{
    initHttpClient();
    const QByteArray address = addressBytes(url);
    const long seconds = timeout > 0 ? long(timeout) : 1L;
    const int base = control ? control->backoffBaseMs() : INT_FETCH_BACKOFF_BASE_MS;
    // Counted in 64 bits: the largest int of further attempts must not wrap to none at all.
    const qint64 attempts = 1 + qint64(_try > 0 ? _try : 0);
    const auto fail = [&](const QString &error, bool deterministic = false) {
        if (failure)
            *failure = FetchFailure{error, deterministic};
        return std::nullopt;
    };
    const QString stoppedText = QStringLiteral("等待时已停止");
    int waits = 0;  // for a host that pushed back; they are not attempts of their own
    int resets = 0;
    qint64 waitedMs = 0;
    for (qint64 i = 1; i <= attempts;) {
        if (fetchCancelled())
            return fail(QStringLiteral("已取消"));
        const std::optional<RequestTicket> admitted = control ? control->begin() : RequestTicket{};
        if (!admitted)
            return fail(stoppedText);
        const RequestTicket &ticket = *admitted;
        QString error;
        bool deterministic = false;
        bool reset = false;
        OptionalResponse res = attempt(address, seconds, error, deterministic, reset);
        // Outside a run the user waits for the answer: a short Retry-After is waited for, a long
        // one or none gives the answer as it is.
        if (res && !control && isPushBack(res->status)) {
            const std::optional<qint64> asked = retryAfterSeconds(res->headers);
            if (asked && waits < INT_PUSHBACK_WAITS_MAX &&
                waitedMs + *asked * 1000 <= qint64(INT_USER_RETRY_AFTER_MAX_SECONDS) * 1000) {
                ++waits;
                const qint64 ms = qMax<qint64>(*asked * 1000, 1);
                waitedMs += ms;
                consoleLine(QStringLiteral("访问 %1 得到 HTTP %2：按 Retry-After 的要求 %3 毫秒后重试")
                                .arg(url)
                                .arg(res->status)
                                .arg(ms));
                // The user may cancel the wait (see FetchCancelScope).
                const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
                while (!fetchCancelled() && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(qMin(std::chrono::milliseconds(50),
                                                     std::chrono::duration_cast<std::chrono::milliseconds>(
                                                         until - std::chrono::steady_clock::now())));
                continue;
            }
            return res;
        }
        if (res && control && isPushBack(res->status)) {
            control->end(ticket, HostAnswer::PushedBack);
            const std::optional<qint64> asked = retryAfterSeconds(res->headers);
            if (asked && *asked > INT_RETRY_AFTER_MAX_SECONDS) {
                const QString text = QStringLiteral("HTTP %1 with Retry-After %2 s, more than the %3 s a page is waited for")
                                         .arg(res->status)
                                         .arg(*asked)
                                         .arg(INT_RETRY_AFTER_MAX_SECONDS);
                consoleLine(QStringLiteral("访问 %1 失败：%2").arg(url, text));
                control->noteTooLongWait(*asked);
                return fail(text);
            }
            if (++waits > INT_PUSHBACK_WAITS_MAX) {
                const QString text = QStringLiteral("HTTP %1 after %2 waits").arg(res->status).arg(INT_PUSHBACK_WAITS_MAX);
                consoleLine(QStringLiteral("访问 %1 失败：%2").arg(url, text));
                return fail(text);
            }
            const int ms = asked ? int(*asked * 1000) : backoffDelayMs(waits, base);
            // However the waits add up, a page is not waited for longer than one long wait.
            if (waitedMs + ms > control->waitBudgetMs()) {
                const QString text = QStringLiteral("HTTP %1 after waiting %2 ms, and the next wait of %3 ms would pass %4 ms in all")
                                         .arg(res->status)
                                         .arg(waitedMs)
                                         .arg(ms)
                                         .arg(control->waitBudgetMs());
                consoleLine(QStringLiteral("访问 %1 失败：%2").arg(url, text));
                return fail(text);
            }
            waitedMs += ms;
            consoleLine(QStringLiteral("访问 %1 得到 HTTP %2（第 %3 次等待，最多 %4 次）：%5 毫秒后重试%6")
                            .arg(url)
                            .arg(res->status)
                            .arg(waits)
                            .arg(INT_PUSHBACK_WAITS_MAX)
                            .arg(ms)
                            .arg(asked ? QStringLiteral("（按 Retry-After 的要求）") : QString()));
            if (!control->pause(ms))
                return fail(stoppedText);
            continue;
        }
        if (res) {
            if (control)
                control->end(ticket, HostAnswer::Plain);
            return res;
        }
        if (control)
            control->end(ticket, reset ? HostAnswer::PushedBack : HostAnswer::Failed);
        consoleLine(QStringLiteral("访问 %1 失败（第 %2 次，共 %3 次）：%4")
                        .arg(url)
                        .arg(i)
                        .arg(attempts)
                        .arg(error));
        fail(error, deterministic);
        if (deterministic)
            break; // the same body again would be refused again
        ++i;
        // A host that drops connections is given a moment before the next attempt.
        if (reset && control && i <= attempts && !control->pause(backoffDelayMs(++resets, base)))
            return fail(stoppedText);
    }
    return std::nullopt;
}

} // namespace tess
