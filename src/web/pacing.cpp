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

HostPacer::HostPacer(int ceiling) : m_ceiling(qMax(1, ceiling)) {}

void HostPacer::setCeiling(int ceiling)
{
    std::function<void()> notify;
    {
        const std::lock_guard lock(m_lock);
        const int c = qMax(1, ceiling);
        for (Host &h : m_hosts) {
            // A host that was never slowed down follows the setting; one that was keeps its
            // learned limit and grows back from there.
            if (h.epoch == 0 || h.limit > c)
                h.limit = c;
        }
        m_ceiling = c;
        notify = m_onSlotFree;
    }
    m_wake.notify_all();
    if (notify)
        notify();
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
        h.limit = m_ceiling;
        it = m_hosts.insert(host, h);
    }
    return *it;
}

int HostPacer::limit(const QString &host) const
{
    const std::lock_guard lock(m_lock);
    const auto it = m_hosts.constFind(host);
    return it == m_hosts.cend() ? m_ceiling : it->limit;
}

int HostPacer::busy(const QString &host) const
{
    const std::lock_guard lock(m_lock);
    const auto it = m_hosts.constFind(host);
    return it == m_hosts.cend() ? 0 : it->busy;
}

int HostPacer::waiting(const QString &host) const
{
    const std::lock_guard lock(m_lock);
    const auto it = m_hosts.constFind(host);
    return it == m_hosts.cend() ? 0 : it->waiting;
}

bool HostPacer::tryReserve(const QString &host)
{
    const std::lock_guard lock(m_lock);
    Host &h = hostLocked(host);
    if (h.waiting > 0 || h.busy >= h.limit)
        return false;
    ++h.busy;
    return true;
}

void HostPacer::release(const QString &host)
{
    bool toDispatcher = false;
    std::function<void()> notify;
    {
        const std::lock_guard lock(m_lock);
        Host &h = hostLocked(host);
        h.busy = qMax(0, h.busy - 1);
        toDispatcher = h.waiting == 0;
        notify = m_onSlotFree;
    }
    if (toDispatcher) {
        if (notify)
            notify();
    } else {
        m_wake.notify_all();
    }
}

bool HostPacer::acquire(const QString &host, const StopFlag &stop)
{
    std::unique_lock lock(m_lock);
    Host &h = hostLocked(host);
    ++h.waiting;
    // QHash may move its values when another host is added: look the host up again after waking.
    m_wake.wait(lock, [&] {
        const Host &now = m_hosts[host];
        return (stop && stop->load()) || now.busy < now.limit;
    });
    Host &now = m_hosts[host];
    --now.waiting;
    if (stop && stop->load()) {
        // A slot this waiter leaves unused goes to the next one, or to the dispatcher.
        const bool free = now.busy < now.limit;
        const bool others = now.waiting > 0;
        std::function<void()> notify = m_onSlotFree;
        lock.unlock();
        if (free && others)
            m_wake.notify_all();
        else if (free && notify)
            notify();
        return false;
    }
    ++now.busy;
    // The dispatcher held back while this worker waited; tell it of slots left over.
    const bool more = now.busy < now.limit && now.waiting == 0;
    std::function<void()> notify = m_onSlotFree;
    lock.unlock();
    if (more && notify)
        notify();
    return true;
}

bool HostPacer::sleep(int ms, const StopFlag &stop)
{
    std::unique_lock lock(m_lock);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(qMax(0, ms));
    return !m_wake.wait_until(lock, until, [&] { return stop && stop->load(); });
}

void HostPacer::wakeAll()
{
    {
        // Taken so that a waiter between its check of the flag and its wait cannot miss this.
        const std::lock_guard lock(m_lock);
    }
    m_wake.notify_all();
}

quint64 HostPacer::epoch(const QString &host) const
{
    const std::lock_guard lock(m_lock);
    const auto it = m_hosts.constFind(host);
    return it == m_hosts.cend() ? 0 : it->epoch;
}

void HostPacer::record(const QString &host, HostAnswer answer, quint64 epochAtStart)
{
    std::function<void()> notifyFree;
    std::function<void(const QString &, int)> notifySlow;
    int limit = 0;
    {
        const std::lock_guard lock(m_lock);
        Host &h = hostLocked(host);
        if (answer == HostAnswer::Plain) {
            if (h.limit < m_ceiling && ++h.plainRun >= INT_PACE_GROW_AFTER) {
                ++h.limit;
                h.plainRun = 0;
                notifyFree = m_onSlotFree;
            }
        } else {
            h.plainRun = 0;
            // One slow-down per round of requests: those sent before it learn nothing new.
            if (epochAtStart == h.epoch && h.limit > 1) {
                h.limit = (h.limit + 1) / 2;
                ++h.epoch;
                if (!h.told) {
                    h.told = true;
                    notifySlow = m_onSlowDown;
                    limit = h.limit;
                }
            }
        }
    }
    if (notifyFree) {
        m_wake.notify_all();
        notifyFree();
    }
    if (notifySlow)
        notifySlow(host, limit);
}

void HostPacer::setOnSlotFree(std::function<void()> callback)
{
    const std::lock_guard lock(m_lock);
    m_onSlotFree = std::move(callback);
}

void HostPacer::setOnSlowDown(std::function<void(const QString &host, int limit)> callback)
{
    const std::lock_guard lock(m_lock);
    m_onSlowDown = std::move(callback);
}

void HostPacer::noteTooLongWait(const QString &host, qint64 seconds)
{
    std::function<void(const QString &, qint64)> notify;
    {
        const std::lock_guard lock(m_lock);
        Host &h = hostLocked(host);
        if (!h.toldWait) {
            h.toldWait = true;
            notify = m_onTooLongWait;
        }
    }
    if (notify)
        notify(host, seconds);
}

void HostPacer::setOnTooLongWait(std::function<void(const QString &host, qint64 seconds)> callback)
{
    const std::lock_guard lock(m_lock);
    m_onTooLongWait = std::move(callback);
}

// ---------------------------------------------------------------- FetchControl

FetchControl::FetchControl(std::shared_ptr<HostPacer> pacer, QString host, StopFlag stop, bool holding,
                           int backoffBaseMs)
    : m_pacer(std::move(pacer)), m_host(std::move(host)), m_stop(std::move(stop)), m_holding(holding && m_pacer),
      m_backoffBaseMs(qMax(1, backoffBaseMs))
{
}

quint64 FetchControl::epoch() const { return m_pacer ? m_pacer->epoch(m_host) : 0; }

void FetchControl::record(HostAnswer answer, quint64 epochAtStart)
{
    if (m_pacer)
        m_pacer->record(m_host, answer, epochAtStart);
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
