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

// libcurl's failures in the user's words, curl's own text kept in parentheses for a bug report.
QString curlErrorText(CURLcode rc, const char *detail)
{
    const char *what = nullptr;
    switch (rc) {
    case CURLE_UNSUPPORTED_PROTOCOL:
        what = "不支持的协议";
        break;
    case CURLE_URL_MALFORMAT:
        what = "地址格式不正确";
        break;
    case CURLE_COULDNT_RESOLVE_PROXY:
        what = "无法解析代理服务器的名称";
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
        what = "无法解析主机名（域名不存在或没有网络）";
        break;
    case CURLE_COULDNT_CONNECT:
        what = "无法连接到服务器";
        break;
    case CURLE_WEIRD_SERVER_REPLY:
        what = "服务器的应答无法识别";
        break;
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        what = "HTTP/2 传输出错";
        break;
    case CURLE_PARTIAL_FILE:
        what = "服务器发送的数据不完整";
        break;
    case CURLE_WRITE_ERROR:
        what = "保存收到的数据时出错";
        break;
    case CURLE_OUT_OF_MEMORY:
        what = "内存不足";
        break;
    case CURLE_OPERATION_TIMEDOUT:
        what = "超时";
        break;
    case CURLE_RANGE_ERROR:
    case CURLE_HTTP_RETURNED_ERROR:
        what = "服务器返回了错误";
        break;
    case CURLE_ABORTED_BY_CALLBACK:
        what = "传输已中止";
        break;
    case CURLE_TOO_MANY_REDIRECTS:
        what = "重定向次数过多";
        break;
    case CURLE_GOT_NOTHING:
        what = "服务器没有返回任何数据";
        break;
    case CURLE_SEND_ERROR:
        what = "发送数据时连接中断";
        break;
    case CURLE_RECV_ERROR:
        what = "接收数据时连接中断";
        break;
    case CURLE_SSL_CONNECT_ERROR:
        what = "无法建立安全连接（SSL/TLS）";
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
        what = "服务器证书验证失败";
        break;
    case CURLE_SSL_CACERT_BADFILE:
        what = "无法读取证书文件";
        break;
    case CURLE_BAD_CONTENT_ENCODING:
        what = "无法解压网页内容";
        break;
    default:
        what = "网络错误";
        break;
    }
    const QString original = QString::fromUtf8(detail && detail[0] ? detail : curl_easy_strerror(rc)).trimmed();
    return QStringLiteral("%1（%2）").arg(QString::fromUtf8(what), original);
}

// One GET. Gives the response, or nothing with `error` set.
// `reset`: the server dropped the connection or sent nothing, as hosts that limit their visitors do.
// `late`: the whole attempt took longer than its deadline.
OptionalResponse attempt(const QByteArray &address, long timeout, QString &error, bool &deterministic, bool &reset,
                         bool &late)
{
    deterministic = false;
    reset = false;
    late = false;
    if (!hasWebScheme(address)) {
        error = QStringLiteral("地址不是以 http:// 或 https:// 开头");
        deterministic = true; // the same address fails the same way every time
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
        late = true;
        return std::nullopt;
    }
    if (t.stalled) {
        error = QStringLiteral("%1 秒内没有收到数据").arg(timeout);
        return std::nullopt;
    }
    if (rc != CURLE_OK) {
        reset = rc == CURLE_GOT_NOTHING || rc == CURLE_RECV_ERROR || rc == CURLE_SEND_ERROR;
        error = curlErrorText(rc, message);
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
        bool late = false;
        OptionalResponse res = attempt(address, seconds, error, deterministic, reset, late);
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
                const QString text = QStringLiteral("HTTP %1：Retry-After 要求等待 %2 秒，超过了一个页面最多等待的 %3 秒")
                                         .arg(res->status)
                                         .arg(*asked)
                                         .arg(INT_RETRY_AFTER_MAX_SECONDS);
                consoleLine(QStringLiteral("访问 %1 失败：%2").arg(url, text));
                control->noteTooLongWait(*asked);
                return fail(text);
            }
            if (++waits > INT_PUSHBACK_WAITS_MAX) {
                const QString text = QStringLiteral("HTTP %1：已等待 %2 次，仍被拒绝").arg(res->status).arg(INT_PUSHBACK_WAITS_MAX);
                consoleLine(QStringLiteral("访问 %1 失败：%2").arg(url, text));
                return fail(text);
            }
            const int ms = asked ? int(*asked * 1000) : backoffDelayMs(waits, base);
            // However the waits add up, a page is not waited for longer than one long wait.
            if (waitedMs + ms > control->waitBudgetMs()) {
                const QString text = QStringLiteral("HTTP %1：已等待 %2 毫秒，再等 %3 毫秒将超过一个页面总共最多等待的 %4 毫秒")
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
        // The same body again would be refused again; a server that did not finish a page in
        // its deadline would take as long again (a trickle of one byte a second), so the fetch
        // ends here and the caller's own retries (a run's next pass) decide.
        if (deterministic || late)
            break;
        ++i;
        // A host that drops connections is given a moment before the next attempt.
        if (reset && control && i <= attempts && !control->pause(backoffDelayMs(++resets, base)))
            return fail(stoppedText);
    }
    return std::nullopt;
}

} // namespace tess
