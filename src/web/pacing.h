#pragma once
// Polite fetching: how long to wait when a site pushes back (429 / 503, Retry-After or back-off),
// and how many workers of a run may fetch from one host at once (halved while the host pushes
// back, grown again by one after a run of plain answers).

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tess {

// The first wait of a back-off without Retry-After; each further wait of the same fetch doubles it.
inline constexpr int INT_FETCH_BACKOFF_BASE_MS = 1000;
// No single back-off wait is longer than this.
inline constexpr int INT_FETCH_BACKOFF_MAX_MS = 30000;
// The longest Retry-After a fetch waits for (a site asking for more fails the attempt), and the
// longest all waits of one fetch may add up to.
inline constexpr int INT_RETRY_AFTER_MAX_SECONDS = 120;
// Waits one fetch makes for a host that pushes back before it gives up on the page.
inline constexpr int INT_PUSHBACK_WAITS_MAX = 6;
// Plain answers in a row after which a host that was slowed down gets one more worker.
inline constexpr int INT_PACE_GROW_AFTER = 8;

// The seconds a Retry-After value asks for (a number of seconds, or an HTTP date compared with
// `now`; a date in the past asks for 0); nothing when the value is neither.
std::optional<qint64> retryAfterSeconds(const QByteArray &value, const QDateTime &now = QDateTime::currentDateTimeUtc());
// The Retry-After header among `headers` (names in any case), as above.
std::optional<qint64> retryAfterSeconds(const QList<QPair<QByteArray, QByteArray>> &headers,
                                        const QDateTime &now = QDateTime::currentDateTimeUtc());

// The wait before the retry after the `wait`-th push-back (1-based) of one fetch: `baseMs` doubled
// per wait, capped at INT_FETCH_BACKOFF_MAX_MS, times a random factor in [0.5, 1.5) so that
// workers sent away together do not come back together.
int backoffDelayMs(int wait, int baseMs = INT_FETCH_BACKOFF_BASE_MS);

// "host:port" of an address (lower case), the key of a host's pacing.
QString pacingHost(const QString &url);

// The stop flag of a capture pass: set by Pause, reset and closing, read by every wait.
using StopFlag = std::shared_ptr<std::atomic<bool>>;

// How a host answered one request.
enum class HostAnswer { Plain, PushedBack };

// Per-host limits of one run. Thread-safe; the dispatcher reserves slots on its own thread,
// workers give theirs up while they wait and take one again afterwards.
class HostPacer {
public:
    explicit HostPacer(int ceiling = 1);

    // The most workers per host (the setting Thread); a host's limit never grows above it.
    void setCeiling(int ceiling);
    int ceiling() const;
    int limit(const QString &host) const;
    int busy(const QString &host) const;
    int waiting(const QString &host) const; // workers in acquire

    // For a new worker: takes a slot when the host has one free and no waiting worker comes first.
    bool tryReserve(const QString &host);
    // Gives a slot back.
    void release(const QString &host);
    // Waits for a slot (waiting workers come before new ones); false when `stop` was set first.
    bool acquire(const QString &host, const StopFlag &stop);
    // Waits `ms` milliseconds; false at once when `stop` is set meanwhile. No slot is touched.
    bool sleep(int ms, const StopFlag &stop);
    // Wakes every wait, after a stop flag has been set.
    void wakeAll();

    // The count of the host's slow-downs so far; a push-back to a request started before the
    // last one slows the host down no further.
    quint64 epoch(const QString &host) const;
    void record(const QString &host, HostAnswer answer, quint64 epochAtStart);

    // Called on any thread, without the lock held: a slot came free that the dispatcher may use
    // (after a release without waiting workers, or a limit that grew).
    void setOnSlotFree(std::function<void()> callback);
    // Called on any thread, once per host: the host was slowed down for the first time.
    void setOnSlowDown(std::function<void(const QString &host, int limit)> callback);
    // A host asked for a wait longer than INT_RETRY_AFTER_MAX_SECONDS; the callback hears of it
    // once per host.
    void noteTooLongWait(const QString &host, qint64 seconds);
    void setOnTooLongWait(std::function<void(const QString &host, qint64 seconds)> callback);

private:
    struct Host {
        int limit = 1;
        int busy = 0;
        int waiting = 0;
        int plainRun = 0;
        quint64 epoch = 0;
        bool told = false;
        bool toldWait = false;
    };
    Host &hostLocked(const QString &host);

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    int m_ceiling = 1;
    QHash<QString, Host> m_hosts;
    std::function<void()> m_onSlotFree;
    std::function<void(const QString &, int)> m_onSlowDown;
    std::function<void(const QString &, qint64)> m_onTooLongWait;
};

// What one worker's fetches need from their run: the pacer, the host whose slot the worker
// holds, the pass's stop flag and the back-off base. Used by one thread at a time.
class FetchControl {
public:
    FetchControl(std::shared_ptr<HostPacer> pacer, QString host, StopFlag stop, bool holding,
                 int backoffBaseMs = INT_FETCH_BACKOFF_BASE_MS);
    FetchControl(const FetchControl &) = delete;
    FetchControl &operator=(const FetchControl &) = delete;

    bool stopped() const { return m_stop && m_stop->load(); }
    int backoffBaseMs() const { return m_backoffBaseMs; }
    // How long all waits of one fetch may add up to (INT_RETRY_AFTER_MAX_SECONDS; tests shorten it).
    qint64 waitBudgetMs() const { return m_waitBudgetMs; }
    void setWaitBudgetMs(qint64 ms) { m_waitBudgetMs = qMax<qint64>(0, ms); }
    const QString &host() const { return m_host; }
    bool holding() const { return m_holding; }
    quint64 epoch() const;
    void record(HostAnswer answer, quint64 epochAtStart);
    void noteTooLongWait(qint64 seconds);
    // Waits `ms` without holding the host's slot, then takes one again. False when stopped (then
    // no slot is held).
    bool pause(int ms);
    // Gives the slot back at the worker's end.
    void finish();
    // True once a wait was cut short by the stop flag.
    bool interrupted() const { return m_interrupted; }

private:
    std::shared_ptr<HostPacer> m_pacer;
    QString m_host;
    StopFlag m_stop;
    bool m_holding = false;
    bool m_interrupted = false;
    int m_backoffBaseMs = INT_FETCH_BACKOFF_BASE_MS;
    qint64 m_waitBudgetMs = qint64(INT_RETRY_AFTER_MAX_SECONDS) * 1000;
};

} // namespace tess
