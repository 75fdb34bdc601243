#pragma once
// Fetching pages, guessing and applying text encodings, plain text of HTML, text files.

#include "base/constants.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>

namespace tess {

class FetchControl;

// The one header the program sends with every request.
extern const char *const STR_USER_AGENT;
// Closing tags after which plain text gets a line break, in order.
extern const QStringList STRS_HTML_TAGS_ENTER;

struct HttpResponse {
    int status = 0;
    QByteArray body;                                 // decompressed
    QList<QPair<QByteArray, QByteArray>> headers;    // of the last response of a redirect chain
    QString url;                                     // the address that answered, after redirects
    bool usable() const { return status > 0 && status < 400; }
};
using OptionalResponse = std::optional<HttpResponse>;

// The largest body a page may have (after decompression). Chapter pages are rarely above a few
// hundred KiB and the contents page of a book of ten thousand chapters holds about 1 MiB; a
// parsed page costs many times its size, and every capture worker holds one at once.
inline constexpr qsizetype INT_MAX_PAGE_BYTES = qsizetype(8) << 20;

// An attempt as a whole ends after this many times the time-out (60 s at the default 15 s): the
// time-out alone bounds only the gaps between bytes, which a server sending a trickle never opens.
inline constexpr int INT_FETCH_DEADLINE_FACTOR = 4;

// The longest a fetch outside a capture run waits for Retry-After answers, in all.
inline constexpr int INT_USER_RETRY_AFTER_MAX_SECONDS = 10;

// Why the last attempt of getHtmlRequests failed.
struct FetchFailure {
    QString error;
    bool deterministic = false; // the same answer again would fail again (a body over the cap)
};

// GET with retries: `timeout` seconds (at least 1) bound connecting and every stall, and
// INT_FETCH_DEADLINE_FACTOR times as much the whole attempt; `_try` further attempts after a
// failed one, without a pause. Redirects are followed (up to 20), gzip and deflate bodies decoded,
// certificates verified, no cookies kept; a body above INT_MAX_PAGE_BYTES, and an attempt cut by
// its whole deadline, fail without further attempts. Errors are in Chinese (curl's own text in
// parentheses). Each failed attempt prints one line on stderr. Nothing when every attempt failed
// (with `failure` filled when given); a response of any HTTP status otherwise. Safe to call from
// many threads.
OptionalResponse getHtmlRequests(const QString &url, int timeout = 15, int _try = 3);
OptionalResponse getHtmlRequests(const QString &url, int timeout, int _try, FetchFailure *failure);
// As above, and with `control` (a capture run's worker) politely: a 429 or 503 answer is retried
// after its Retry-After (seconds or an HTTP date; above INT_RETRY_AFTER_MAX_SECONDS the fetch
// fails at once) or else after an exponential back-off with jitter, up to INT_PUSHBACK_WAITS_MAX
// times and INT_RETRY_AFTER_MAX_SECONDS in all, without counting as an attempt; a dropped connection is an attempt followed by a
// back-off. The waits give up the worker's host slot and end at once on the pass's stop (the
// fetch then fails and control->interrupted() is true), and the host's pacing learns of every
// answer. Without `control` (the user waits: a test of the wizard, an update check) a 429 or 503
// with a Retry-After is retried after it while all such waits stay within
// INT_USER_RETRY_AFTER_MAX_SECONDS; otherwise it is a response like any other.
OptionalResponse getHtmlRequests(const QString &url, int timeout, int _try, FetchFailure *failure,
                                 FetchControl *control);

// While it lives, the fetches of the thread that made it end early once `flag` is set: an attempt
// under way ends at its next progress report (curl gives one at least about once a second), and
// no further attempt or wait starts; the fetch then fails with a message saying it was cancelled.
// For waits a user may cancel. Scopes of one thread nest; the innermost counts.
class FetchCancelScope {
public:
    explicit FetchCancelScope(std::shared_ptr<const std::atomic<bool>> flag);
    ~FetchCancelScope();
    FetchCancelScope(const FetchCancelScope &) = delete;
    FetchCancelScope &operator=(const FetchCancelScope &) = delete;

private:
    std::shared_ptr<const std::atomic<bool>> m_previous;
};
// True when the calling thread's fetches are cancelled.
bool fetchCancelled();

// The encoding to decode a response with; `code` when there is no usable response or no guess.
QString getSiteCode(const OptionalResponse &res, const QString &code = SRE_CONVER_CODE);

// The body decoded with `code` (unknown names decode as UTF-8; invalid bytes become U+FFFD);
// with `delBlank` the white space between tags is removed.
QString getHtmlContent(const HttpResponse &res, int delBlank = 1, const QString &code = SRE_CONVER_CODE);

// True when `code` names an encoding the program can read and write.
bool isKnownEncoding(const QString &code);

// Decodes bytes like getHtmlContent, without the white-space squeeze.
QString decodeBytes(const QByteArray &bytes, const QString &code);

// Plain text of an HTML fragment, with line breaks where blocks end.
QString deleteHtmlTag(const QString &html);

// Upper-cased encoding name guessed for a file's bytes ("UTF-8" when there is no guess).
QString detectFileCode(const QString &file);

// Whole text of a file in `code`, detected when empty.
QString getTextfileContent(const QString &file, const QString &code = QString());

// Writes text with CR LF line ends in `code`, atomically and checked: false when a character cannot
// be represented or the file cannot be written completely (with `reason` filled when given), and
// then an earlier file stays as it was.
bool saveTextFile(const QString &file, const QString &text, const QString &code = SRE_CONVER_CODE);
bool saveTextFile(const QString &file, const QString &text, const QString &code, QString *reason);

// The text in `code` ("UTF-16": little-endian behind FF FE), or nothing when a character cannot
// be represented or the encoding is unknown (with the reason).
std::optional<QByteArray> encodeText(const QString &text, const QString &code, QString *reason = nullptr);
bool canEncodeText(const QString &text, const QString &code);

// The text with every character that `code` cannot hold written as a close form that it can (a
// blank for the no-break space, "·" for a bullet, "√" for a check mark, a compatibility form's
// plain one), else as "?". `replaced` counts the characters written so, spaces written as blanks
// aside. An unknown encoding leaves the text as it is.
QString replaceUnencodable(const QString &text, const QString &code, int *replaced = nullptr);

// Global set-up of the HTTP client. Call it at start-up before threads begin; getHtmlRequests
// also makes sure of it (once), so forgetting it is no fault.
void initHttpClient();

} // namespace tess
