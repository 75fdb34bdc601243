#pragma once
// Polite fetching: how long to wait when a site pushes back (429 / 503, Retry-After or back-off),
// and how many requests of a run may be in flight to one host at once. A host starts with a few
// and gains one per plain answer while all of them are used, until it first refuses; the number
// in flight at that refusal, less one, is what the host takes (from then on also the number of
// its workers), and above it one more is tried only after a long run of plain answers (a refusal
// there puts it back at once).

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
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
// Workers a host gets at first (less when the setting Thread is lower).
inline constexpr int INT_PACE_START = 2;
// Below this many requests in flight a host that never refused gains one only by the answer to a
// request that was at its limit (one step per round trip); from there on by every answer while it
// is at its limit (doubling per round trip).
inline constexpr int INT_PACE_CAREFUL_BELOW = 4;
// Plain answers with every slot used after which a host that refused once is tried with one
// more worker.
inline constexpr int INT_PACE_PROBE_AFTER = 128;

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

// How a host answered one request (Failed: otherwise, as a time-out: nothing to learn from).
enum class HostAnswer { Plain, PushedBack, Failed };

// What the pacer knows of a request when it starts, for what its answer teaches.
struct RequestTicket {
    quint64 round = 0;    // the host's slow-downs before it
    quint64 fullMark = 0; // the times the host's slots were all taken, before it
    int inFlight = 0;     // requests to the host in flight as it started, itself included
    bool full = false;    // every slot of the host was taken as it started
    bool fetching = false; // counted among the host's requests in flight
};

// What one run sharing a pacer hears of it: called on any thread, without the pacer's state
// locked. `slotFree`: a slot came free that the dispatcher may use (after a release without
// waiting workers, or a limit that grew). `slowDown`: a host this run took slots of was slowed
// down for the first time. `tooLongWait`: such a host asked for a wait longer than
// INT_RETRY_AFTER_MAX_SECONDS. Each of the last two is heard once per host.
struct PacerListener {
    std::function<void()> slotFree;
    std::function<void(const QString &host, int limit)> slowDown;
    std::function<void(const QString &host, qint64 seconds)> tooLongWait;
};

// Per-host limits. Thread-safe; dispatchers reserve slots on their own thread, workers give
// theirs up while they wait and take one again afterwards. Every run of the program shares one
// (sharedHostPacer), so two tasks of one host keep to that host's limit together: each run joins
// with its listener and its setting Thread, and a host's limit never grows above the highest
// setting of the runs joined. A pacer of its own (tests) has one listener, of id 0, that hears
// of every host.
class HostPacer {
public:
    explicit HostPacer(int ceiling = 1);

    // A run joins with its listener and the most workers per host it allows; leave() returns
    // only when none of its callbacks is running, and none is called afterwards.
    int join(PacerListener listener, int ceiling);
    void setCeiling(int listener, int ceiling);
    void leave(int listener);

    // The ceiling of listener 0.
    void setCeiling(int ceiling);
    // The most workers per host, the highest setting of the runs joined.
    int ceiling() const;
    // Requests the host may have in flight at once.
    int limit(const QString &host) const;
    int busy(const QString &host) const;
    int waiting(const QString &host) const; // workers in acquire
    // The level below which the host has not refused (0 before its first refusal).
    int learned(const QString &host) const;
    // Requests to the host in flight now, and the most there were at once.
    int inFlight(const QString &host) const;
    int peakInFlight(const QString &host) const;
    int sleeping() const; // workers in sleep

    // Slots are taken by workers: as many as the setting allows until the host refuses, then its
    // limit. For a new worker of `listener`'s run: takes a slot when the host has one free and no
    // waiting worker comes first.
    bool tryReserve(const QString &host, int listener = 0);
    // Gives a slot back.
    void release(const QString &host);
    // Waits for a slot (waiting workers come before new ones); false when `stop` was set first.
    bool acquire(const QString &host, const StopFlag &stop);
    // Waits `ms` milliseconds; false at once when `stop` is set meanwhile. No slot is touched.
    bool sleep(int ms, const StopFlag &stop);
    // Wakes every wait, after a stop flag has been set (or the clock has moved).
    void wakeAll();
    // The clock sleep measures on, in milliseconds (none: the steady clock). A clock of one's own
    // moves only when told; wakeAll after each move lets the sleeps look at it.
    void setClock(std::function<qint64()> nowMs);

    // The count of the host's slow-downs so far: the round a request starts in.
    quint64 epoch(const QString &host) const;
    // A request to the host starts (counted in flight; `begin` waits while the host has as many
    // in flight as its limit, and gives a ticket that is not `fetching` when `stop` was set
    // first) / its answer came. One refusal per round slows the host down: those of requests
    // started before the last slow-down, whatever their kind (429, 503, a dropped connection),
    // teach nothing new. A plain answer lets the host grow only when it came to a request of the
    // current round while the host was at its limit at some time (an idle slot proves nothing).
    RequestTicket begin(const QString &host, const StopFlag &stop = {});
    void end(const QString &host, const RequestTicket &ticket, HostAnswer answer);

    // Listener 0's callbacks (see PacerListener).
    void setOnSlotFree(std::function<void()> callback);
    void setOnSlowDown(std::function<void(const QString &host, int limit)> callback);
    void setOnTooLongWait(std::function<void(const QString &host, qint64 seconds)> callback);
    // A host asked for a wait longer than INT_RETRY_AFTER_MAX_SECONDS.
    void noteTooLongWait(const QString &host, qint64 seconds);

private:
    struct Host {
        int limit = 1;
        int busy = 0;
        int waiting = 0;
        int fetching = 0;
        int peakFetching = 0;
        int learned = 0; // 0: never refused
        int credit = 0;  // plain answers at the limit since it last changed
        quint64 epoch = 0;
        quint64 fullMark = 0;
    };
    struct Listener {
        PacerListener callbacks;
        int ceiling = 1;
        QSet<QString> hosts; // taken slots of
        QSet<QString> toldSlow, toldWait;
    };
    Host &hostLocked(const QString &host);
    RequestTicket ticketLocked(const Host &h) const;
    int slotsLocked(const Host &h) const;
    void takeSlotLocked(Host &h);
    void applyCeilings();
    void tellSlotFree();
    void tellSlowDown(const QString &host, int limit);

    mutable std::mutex m_lock; // the hosts
    std::condition_variable m_wake;
    int m_ceiling = 1;
    int m_sleeping = 0;
    QHash<QString, Host> m_hosts;
    std::function<qint64()> m_clock;
    // The listeners, and the calls to them (so that leave() waits for a call under way).
    std::mutex m_listenersLock;
    QHash<int, Listener> m_listeners;
    int m_nextListener = 1;
};

// The pacer every run of the program shares, made when the first run asks for it and gone with
// the last one.
std::shared_ptr<HostPacer> sharedHostPacer();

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
    // A request of this worker starts / was answered (see HostPacer::begin); nothing when the
    // pass stopped while it was held back.
    std::optional<RequestTicket> begin();
    void end(const RequestTicket &ticket, HostAnswer answer);
    void noteTooLongWait(qint64 seconds);
    // Waits `ms` without holding the host's slot, then takes one again. False when stopped (then
    // no slot is held).
    bool pause(int ms);
    // Gives the slot back at the worker's end.
    void finish();
    // True once a wait (for the site, or for a request to be let through) was cut short by the
    // stop flag.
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
