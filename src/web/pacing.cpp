#include "web/pacing.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QTimeZone>
#include <QUrl>
#include <chrono>
#include <thread>

namespace tess {

namespace {

std::optional<QDateTime> httpDate(const QByteArray &value)
{
    QString text = QString::fromLatin1(value).simplified();
    // The weekday adds nothing, and a two-digit year would make it disagree with the date.
    const qsizetype comma = text.indexOf(u',');
    const bool asctime = comma < 0;
    text = asctime ? text.section(u' ', 1) : text.mid(comma + 1).trimmed();
    const QLocale c = QLocale::c();
    // The form servers send (IMF-fixdate), then the two obsolete ones HTTP still accepts.
    static const char *const kForms[] = {"d MMM yyyy HH:mm:ss 'GMT'", "d-MMM-yy HH:mm:ss 'GMT'", "MMM d HH:mm:ss yyyy"};
    for (const char *form : kForms) {
        QDateTime t = c.toDateTime(text, QString::fromLatin1(form));
        if (!t.isValid())
            continue;
        if (t.date().year() < 1970)
            t = t.addYears(100); // "yy" reads as 19yy
        t.setTimeZone(QTimeZone::utc());
        return t;
    }
    return std::nullopt;
}

} // namespace

std::optional<qint64> retryAfterSeconds(const QByteArray &value, const QDateTime &now)
{
    const QByteArray v = value.trimmed();
    if (v.isEmpty())
        return std::nullopt;
    bool digits = true;
    for (const char ch : v)
        digits = digits && ch >= '0' && ch <= '9';
    if (digits) {
        // An absurd number of digits is a very long wait, not an overflow into a short one.
        if (v.size() > 12)
            return qint64(999999999999);
        return v.toLongLong();
    }
    if (const std::optional<QDateTime> at = httpDate(v))
        return qMax<qint64>(0, (now.msecsTo(*at) + 999) / 1000);
    return std::nullopt;
}

std::optional<qint64> retryAfterSeconds(const QList<QPair<QByteArray, QByteArray>> &headers, const QDateTime &now)
{
    for (const auto &[name, value] : headers)
        if (name.trimmed().compare("Retry-After", Qt::CaseInsensitive) == 0)
            return retryAfterSeconds(value, now);
    return std::nullopt;
}

int backoffDelayMs(int wait, int baseMs)
{
    const int base = qMax(1, baseMs);
    qint64 delay = base;
    for (int i = 1; i < wait && delay < INT_FETCH_BACKOFF_MAX_MS; ++i)
        delay *= 2;
    delay = qMin<qint64>(delay, qMax(base, INT_FETCH_BACKOFF_MAX_MS));
    const double factor = 0.5 + QRandomGenerator::global()->generateDouble();
    return int(qMax<qint64>(1, qint64(double(delay) * factor)));
}

QString pacingHost(const QString &url)
{
    const QUrl u(url.trimmed());
    const QString host = u.host().toLower();
    const int port = u.port(u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
    return host + u':' + QString::number(port);
}

// ---------------------------------------------------------------- HostPacer

HostPacer::HostPacer(int ceiling) : m_ceiling(qMax(1, ceiling))
{
    Listener own;
    own.ceiling = m_ceiling;
    m_listeners.insert(0, own);
}

int HostPacer::join(PacerListener listener, int ceiling)
{
    int id = 0;
    {
        const std::lock_guard lock(m_listenersLock);
        id = m_nextListener++;
        Listener l;
        l.callbacks = std::move(listener);
        l.ceiling = qMax(1, ceiling);
        m_listeners.insert(id, l);
    }
    applyCeilings();
    return id;
}

void HostPacer::setCeiling(int listener, int ceiling)
{
    {
        const std::lock_guard lock(m_listenersLock);
        const auto it = m_listeners.find(listener);
        if (it == m_listeners.end())
            return;
        it->ceiling = qMax(1, ceiling);
    }
    applyCeilings();
}

void HostPacer::leave(int listener)
{
    {
        const std::lock_guard lock(m_listenersLock);
        m_listeners.remove(listener);
    }
    applyCeilings();
}

void HostPacer::setCeiling(int ceiling) { setCeiling(0, ceiling); }

void HostPacer::applyCeilings()
{
    int c = 1;
    {
        const std::lock_guard lock(m_listenersLock);
        for (const Listener &l : std::as_const(m_listeners))
            c = qMax(c, l.ceiling);
    }
    {
        const std::lock_guard lock(m_lock);
        // A lower setting caps what a host has reached; a higher one lets it grow on from there.
        for (Host &h : m_hosts)
            h.limit = qMin(h.limit, c);
        m_ceiling = c;
    }
    m_wake.notify_all();
    tellSlotFree();
}

void HostPacer::tellSlotFree()
{
    const std::lock_guard lock(m_listenersLock);
    for (const Listener &l : std::as_const(m_listeners))
        if (l.callbacks.slotFree)
            l.callbacks.slotFree();
}

void HostPacer::tellSlowDown(const QString &host, int limit)
{
    const std::lock_guard lock(m_listenersLock);
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
        Listener &l = *it;
        if ((it.key() == 0 || l.hosts.contains(host)) && !l.toldSlow.contains(host)) {
            l.toldSlow.insert(host);
            if (l.callbacks.slowDown)
                l.callbacks.slowDown(host, limit);
        }
    }
}

int HostPacer::ceiling() const
{
    const std::lock_guard lock(m_lock);
    return m_ceiling;
}

HostPacer::Host &HostPacer::hostLocked(const QString &host)
{
    auto it = m_hosts.find(host);
    if (it == m_hosts.end()) {
        Host h;
        h.limit = qMin(INT_PACE_START, m_ceiling);
        it = m_hosts.insert(host, h);
    }
    return *it;
}

namespace {
template<typename Hosts, typename Field>
int hostValue(const Hosts &hosts, const QString &host, Field field, int otherwise)
{
    const auto it = hosts.constFind(host);
    return it == hosts.cend() ? otherwise : (*it).*field;
}
} // namespace

int HostPacer::limit(const QString &host) const
{
    const std::lock_guard lock(m_lock);
    return hostValue(m_hosts, host, &Host::limit, qMin(INT_PACE_START, m_ceiling));
}

int HostPacer::busy(const QString &host) const
{
    const std::lock_guard lock(m_lock);
    return hostValue(m_hosts, host, &Host::busy, 0);
}

int HostPacer::waiting(const QString &host) const
{
    const std::lock_guard lock(m_lock);
    return hostValue(m_hosts, host, &Host::waiting, 0);
}

int HostPacer::learned(const QString &host) const
{
    const std::lock_guard lock(m_lock);
    return hostValue(m_hosts, host, &Host::learned, 0);
}

int HostPacer::inFlight(const QString &host) const
{
    const std::lock_guard lock(m_lock);
    return hostValue(m_hosts, host, &Host::fetching, 0);
}

int HostPacer::peakInFlight(const QString &host) const
{
    const std::lock_guard lock(m_lock);
    return hostValue(m_hosts, host, &Host::peakFetching, 0);
}

int HostPacer::sleeping() const
{
    const std::lock_guard lock(m_lock);
    return m_sleeping;
}

int HostPacer::slotsLocked(const Host &h) const
{
    // Until a host refuses, the limit holds its requests in flight back, not its workers: a run
    // starts as many workers as the setting allows, and they fetch as the host's pace allows.
    return h.learned > 0 ? h.limit : m_ceiling;
}

void HostPacer::takeSlotLocked(Host &h)
{
    ++h.busy;
    if (h.busy >= slotsLocked(h))
        ++h.fullMark;
}

bool HostPacer::tryReserve(const QString &host, int listener)
{
    {
        const std::lock_guard lock(m_lock);
        Host &h = hostLocked(host);
        if (h.waiting > 0 || h.busy >= slotsLocked(h))
            return false;
        takeSlotLocked(h);
    }
    if (listener != 0) {
        const std::lock_guard lock(m_listenersLock);
        if (const auto it = m_listeners.find(listener); it != m_listeners.end())
            it->hosts.insert(host);
    }
    return true;
}

void HostPacer::release(const QString &host)
{
    bool toDispatcher = false;
    {
        const std::lock_guard lock(m_lock);
        Host &h = hostLocked(host);
        h.busy = qMax(0, h.busy - 1);
        toDispatcher = h.waiting == 0;
    }
    if (toDispatcher)
        tellSlotFree();
    else
        m_wake.notify_all();
}

bool HostPacer::acquire(const QString &host, const StopFlag &stop)
{
    std::unique_lock lock(m_lock);
    Host &h = hostLocked(host);
    ++h.waiting;
    // QHash may move its values when another host is added: look the host up again after waking.
    m_wake.wait(lock, [&] {
        const Host &now = m_hosts[host];
        return (stop && stop->load()) || now.busy < slotsLocked(now);
    });
    Host &now = m_hosts[host];
    --now.waiting;
    if (stop && stop->load()) {
        // A slot this waiter leaves unused goes to the next one, or to the dispatcher.
        const bool free = now.busy < slotsLocked(now);
        const bool others = now.waiting > 0;
        lock.unlock();
        if (free && others)
            m_wake.notify_all();
        else if (free)
            tellSlotFree();
        return false;
    }
    takeSlotLocked(now);
    // The dispatcher held back while this worker waited; tell it of slots left over.
    const bool more = now.busy < slotsLocked(now) && now.waiting == 0;
    lock.unlock();
    if (more)
        tellSlotFree();
    return true;
}

bool HostPacer::sleep(int ms, const StopFlag &stop)
{
    std::unique_lock lock(m_lock);
    const auto stopped = [&] { return stop && stop->load(); };
    ++m_sleeping;
    bool woke = false;
    if (m_clock) {
        const qint64 until = m_clock() + qMax(0, ms);
        m_wake.wait(lock, [&] { return stopped() || m_clock() >= until; });
        woke = !stopped();
    } else {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(qMax(0, ms));
        woke = !m_wake.wait_until(lock, until, stopped);
    }
    --m_sleeping;
    return woke;
}

void HostPacer::wakeAll()
{
    {
        // Taken so that a waiter between its check of the flag and its wait cannot miss this.
        const std::lock_guard lock(m_lock);
    }
    m_wake.notify_all();
}

void HostPacer::setClock(std::function<qint64()> nowMs)
{
    {
        const std::lock_guard lock(m_lock);
        m_clock = std::move(nowMs);
    }
    m_wake.notify_all();
}

quint64 HostPacer::epoch(const QString &host) const
{
    const std::lock_guard lock(m_lock);
    const auto it = m_hosts.constFind(host);
    return it == m_hosts.cend() ? 0 : it->epoch;
}

RequestTicket HostPacer::ticketLocked(const Host &h) const
{
    RequestTicket t;
    t.round = h.epoch;
    t.fullMark = h.fullMark;
    t.inFlight = h.fetching;
    t.full = h.busy >= slotsLocked(h) || h.fetching >= h.limit;
    return t;
}

RequestTicket HostPacer::begin(const QString &host, const StopFlag &stop)
{
    std::unique_lock lock(m_lock);
    hostLocked(host);
    const auto stopped = [&] { return stop && stop->load(); };
    m_wake.wait(lock, [&] { return stopped() || m_hosts[host].fetching < m_hosts[host].limit; });
    if (stopped())
        return RequestTicket{};
    Host &h = m_hosts[host];
    ++h.fetching;
    h.peakFetching = qMax(h.peakFetching, h.fetching);
    if (h.fetching >= h.limit)
        ++h.fullMark;
    RequestTicket t = ticketLocked(h);
    t.fetching = true;
    return t;
}

void HostPacer::end(const QString &host, const RequestTicket &ticket, HostAnswer answer)
{
    bool grew = false;
    bool slowed = false;
    int limit = 0;
    bool wake = false;
    {
        const std::lock_guard lock(m_lock);
        Host &h = hostLocked(host);
        if (ticket.fetching) {
            h.fetching = qMax(0, h.fetching - 1);
            wake = true; // a request held back may go
        }
        // A request sent before the last slow-down was answered for the old limit.
        const bool current = ticket.round == h.epoch;
        if (answer == HostAnswer::Plain) {
            const bool atLimit = ticket.full || ticket.fullMark != h.fullMark;
            if (current && atLimit && h.limit < m_ceiling) {
                // Up to what the host is known to take, quick growth: by one per answer, and
                // while the limit is small only by answers to requests that were at it (else
                // answers that arrive before a refusal has come back go past it at once);
                // above it, one more after many plain answers.
                const bool known = h.learned > 0 && h.limit >= h.learned;
                const bool proven = h.limit >= INT_PACE_CAREFUL_BELOW || ticket.inFlight >= h.limit;
                if (known ? ++h.credit >= INT_PACE_PROBE_AFTER : proven) {
                    ++h.limit;
                    h.credit = 0;
                    grew = true;
                }
            }
        } else if (answer == HostAnswer::PushedBack && current) {
            // The host refused with that many requests in flight: one fewer is what it takes.
            // Requests started together reach the host in any order, so the one refused may
            // have started before others it met there: the most in flight at its start or at
            // its answer counts.
            const int level = qMax(ticket.inFlight, h.fetching + (ticket.fetching ? 1 : 0));
            h.limit = qMax(1, qMin(h.limit - 1, level - 1));
            h.learned = h.limit;
            h.credit = 0;
            ++h.epoch;
            slowed = true;
            limit = h.limit;
        }
    }
    if (grew || wake)
        m_wake.notify_all();
    if (grew)
        tellSlotFree();
    if (slowed)
        tellSlowDown(host, limit);
}

void HostPacer::setOnSlotFree(std::function<void()> callback)
{
    const std::lock_guard lock(m_listenersLock);
    m_listeners[0].callbacks.slotFree = std::move(callback);
}

void HostPacer::setOnSlowDown(std::function<void(const QString &host, int limit)> callback)
{
    const std::lock_guard lock(m_listenersLock);
    m_listeners[0].callbacks.slowDown = std::move(callback);
}

void HostPacer::setOnTooLongWait(std::function<void(const QString &host, qint64 seconds)> callback)
{
    const std::lock_guard lock(m_listenersLock);
    m_listeners[0].callbacks.tooLongWait = std::move(callback);
}

void HostPacer::noteTooLongWait(const QString &host, qint64 seconds)
{
    const std::lock_guard lock(m_listenersLock);
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
        Listener &l = *it;
        if ((it.key() == 0 || l.hosts.contains(host)) && !l.toldWait.contains(host)) {
            l.toldWait.insert(host);
            if (l.callbacks.tooLongWait)
                l.callbacks.tooLongWait(host, seconds);
        }
    }
}

std::shared_ptr<HostPacer> sharedHostPacer()
{
    static std::mutex lock;
    static std::weak_ptr<HostPacer> shared;
    const std::lock_guard guard(lock);
    std::shared_ptr<HostPacer> pacer = shared.lock();
    if (!pacer) {
        pacer = std::make_shared<HostPacer>();
        shared = pacer;
    }
    return pacer;
}

// ---------------------------------------------------------------- FetchControl

FetchControl::FetchControl(std::shared_ptr<HostPacer> pacer, QString host, StopFlag stop, bool holding,
                           int backoffBaseMs)
    : m_pacer(std::move(pacer)), m_host(std::move(host)), m_stop(std::move(stop)), m_holding(holding && m_pacer),
      m_backoffBaseMs(qMax(1, backoffBaseMs))
{
}

std::optional<RequestTicket> FetchControl::begin()
{
    if (!m_pacer)
        return RequestTicket{};
    RequestTicket t = m_pacer->begin(m_host, m_stop);
    if (!t.fetching) {
        m_interrupted = true;
        return std::nullopt;
    }
    return t;
}

void FetchControl::end(const RequestTicket &ticket, HostAnswer answer)
{
    if (m_pacer)
        m_pacer->end(m_host, ticket, answer);
}

void FetchControl::noteTooLongWait(qint64 seconds)
{
    if (m_pacer)
        m_pacer->noteTooLongWait(m_host, seconds);
}

bool FetchControl::pause(int ms)
{
    if (!m_pacer) {
        // Nothing can stop a wait without a pacer, and nothing needs its slot.
        std::this_thread::sleep_for(std::chrono::milliseconds(qMax(0, ms)));
        m_interrupted = stopped();
        return !m_interrupted;
    }
    if (m_holding) {
        m_holding = false;
        m_pacer->release(m_host);
    }
    m_holding = m_pacer->sleep(ms, m_stop) && m_pacer->acquire(m_host, m_stop);
    m_interrupted = !m_holding;
    return m_holding;
}

void FetchControl::finish()
{
    if (m_holding && m_pacer) {
        m_holding = false;
        m_pacer->release(m_host);
    }
}

} // namespace tess
