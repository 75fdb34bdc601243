#include "run/dispatcher.h"

#include "base/console.h"

#include <QRunnable>
#include <optional>

namespace tess {

// A worker: captures one chapter with its own rule list and reports the chapter's id.
class taskThread final : public QRunnable {
public:
    taskThread(Dispatcher *parent, qint64 chapterId, QString url, CaptureRuleList rules)
        : chapterId(chapterId), url(std::move(url)), rules(std::move(rules)), parent(parent),
          m_results(parent->m_results), m_capture(parent->m_s.engine.capture)
    {
    }

    void run() override
    {
        ChapterCapture outcome;
        try {
            outcome = m_capture(url, rules);
        } catch (const std::exception &e) {
            outcome = ChapterCapture(false);
            outcome.error = QString::fromUtf8(e.what());
        } catch (...) {
            outcome = ChapterCapture(false);
        }
        if (rules.control)
            rules.control->finish(); // the host's slot goes to the next worker
        // A chapter whose wait for its site was cut short by Pause, reset or close did not fail:
        // it waits in the queue again without being marked as failed.
        const bool interrupted = !outcome.ok && rules.control && rules.control->interrupted();
        if (!outcome.ok)
            consoleLine(QStringLiteral("捕获 %1 %2：%3")
                            .arg(url, interrupted ? QStringLiteral("已停止") : QStringLiteral("失败"), outcome.error));
        {
            QMutexLocker locker(&m_results->lock);
            (outcome.ok ? m_results->captured : interrupted ? m_results->interrupted : m_results->errors).append(chapterId);
            if (outcome.ok && outcome.replaced > 0)
                m_results->replaced.append({chapterId, outcome.replaced});
            if (outcome.ok && outcome.cappedPages > 0)
                m_results->capped.append({chapterId, outcome.cappedPages});
            if (outcome.writeFailed)
                ++m_results->writeErrors[outcome.error];
            if (!outcome.ok && outcome.deterministic)
                m_results->hopeless.append(chapterId);
        }
        // The dispatcher waits for every worker before it goes, so `parent` is alive here.
        Dispatcher *dispatcher = parent;
        QMetaObject::invokeMethod(dispatcher, [dispatcher] { dispatcher->onWorkerDone(); }, Qt::QueuedConnection);
    }

    const qint64 chapterId;
    const QString url;
    const CaptureRuleList rules;
    Dispatcher *const parent;

private:
    const std::shared_ptr<WorkerResults> m_results;
    const std::function<ChapterCapture(const QString &, const CaptureRuleList &)> m_capture;
};

Dispatcher::Dispatcher(RunState &state, DispatchHost &host) : m_s(state), m_host(host)
{
    // Idle worker threads go soon; a run window keeps none alive after its pass.
    m_pool.setExpiryTimeout(2000);
    // The pacer calls from worker threads (of any run); the dispatcher hears of it on its own
    // thread (and not at all once it is gone).
    PacerListener listener;
    listener.slotFree = [this] { QMetaObject::invokeMethod(this, [this] { dispatch(); }, Qt::QueuedConnection); };
    listener.slowDown = [this](const QString &host, int limit) {
        if (m_onSlowDown)
            m_onSlowDown(host, limit);
    };
    listener.tooLongWait = [this](const QString &host, qint64 seconds) {
        if (m_onTooLongWait)
            m_onTooLongWait(host, seconds);
    };
    m_listener = m_pacer->join(std::move(listener), 1);
}

void Dispatcher::setOnSlowDown(std::function<void(const QString &host, int limit)> callback)
{
    m_onSlowDown = std::move(callback);
}

void Dispatcher::setOnTooLongWait(std::function<void(const QString &host, qint64 seconds)> callback)
{
    m_onTooLongWait = std::move(callback);
}

Dispatcher::~Dispatcher() { shutDown(); }

void Dispatcher::shutDown()
{
    // Workers waiting for a site that pushed back stop waiting at once.
    signalStop();
    // A worker still capturing finishes its chapter; its report is dropped with this object.
    m_pool.waitForDone();
    // Other runs' workers call no more: from here on the pacer does not know this run.
    if (m_listener != 0) {
        m_pacer->leave(m_listener);
        m_listener = 0;
    }
}

void Dispatcher::signalStop()
{
    m_stop->store(true);
    m_pacer->wakeAll();
}

void Dispatcher::beginPass()
{
    m_pool.setMaxThreadCount(m_s.passMulti ? m_s.thread : 1);
    m_stop = std::make_shared<std::atomic<bool>>(false);
    m_pacer->setCeiling(m_listener, m_s.thread);
}

QList<qint64> Dispatcher::takeCaptured()
{
    QMutexLocker locker(&m_results->lock);
    QList<qint64> taken;
    taken.swap(m_results->captured);
    return taken;
}

void Dispatcher::dispatch()
{
    if (!m_s.passActive)
        return;
    if (m_inDispatch) {
        m_dispatchAgain = true;
        return;
    }
    m_inDispatch = true;
    do {
        m_dispatchAgain = false;
        const int free = m_s.passMulti ? m_s.thread : 1;
        int started = 0;
        while (m_running < free && !m_s.items.isEmpty() && m_s.isGO) {
            const qint64 id = m_s.items.first();
            const RunChapter &next = m_s.rows[m_s.rowOf(id)];
            const bool skip = next.status == 1 && m_s.part == 0;
            // Its page was refused for what it is (over a cap): fetching it again cannot help.
            const bool hopeless = !skip && m_s.passAuto && m_s.hopeless.contains(id);
            // A host that pushed back takes fewer workers at once; the next one starts when one
            // of its slots comes free (a worker ends or waits), not by looking again and again.
            if (!skip && !hopeless && !m_pacer->tryReserve(pacingHost(next.url), m_listener))
                break;
            ++m_s.index;
            if (m_s.passMulti) {
                std::optional<qint64> done;
                {
                    QMutexLocker locker(&m_results->lock);
                    if (!m_results->captured.isEmpty())
                        done = m_results->captured.takeFirst();
                }
                // The progress line names the chapter that finished, not the one starting.
                if (done)
                    m_host.reportCaptured(*done, m_s.rows[m_s.rowOf(*done)].name);
            }
            m_s.items.removeFirst();
            if (skip)
                continue;
            if (hopeless) {
                QMutexLocker locker(&m_results->lock);
                m_results->errors.append(id);
                continue;
            }
            startWorker(id);
            ++started;
        }
        if (m_s.passMulti && started > 0)
            m_host.analyse();
    } while (m_dispatchAgain && m_s.passActive);
    m_inDispatch = false;
    if (m_s.passActive && m_running == 0 && (m_s.items.isEmpty() || !m_s.isGO))
        m_host.passDrained();
}

void Dispatcher::startWorker(qint64 chapterId)
{
    const int index = m_s.rowOf(chapterId);
    const RunChapter &row = m_s.rows[index];
    ++m_running;
    // Next-page links that lead to the following chapter end this one.
    const QString nextChapter = index + 1 < m_s.rows.size() ? m_s.rows[index + 1].url : QString();
    CaptureRuleList rules = m_s.rules.forChapter(row.filename, nextChapter);
    // The dispatcher has reserved the host's slot for this worker.
    rules.control = std::make_shared<FetchControl>(m_pacer, pacingHost(row.url), m_stop, true, m_s.timings.backoffBase);
    m_pool.start(new taskThread(this, chapterId, row.url, std::move(rules)));
}

void Dispatcher::onWorkerDone()
{
    --m_running;
    ++m_s.passFinished;
    ++m_s.passAttempts;
    QString writeError;
    {
        QMutexLocker locker(&m_results->lock);
        if (!m_results->writeErrors.isEmpty())
            writeError = m_results->writeErrors.constBegin().key();
    }
    // The next chapter would meet the same disk: the run stops at the first file it cannot write.
    if (!writeError.isEmpty() && m_s.isGO)
        m_host.chapterWriteFailed(writeError);
    if (!m_s.passMulti) {
        for (const qint64 id : takeCaptured())
            m_host.reportCaptured(id, m_s.rows[m_s.rowOf(id)].name);
    } else {
        m_host.analyse();
        // With nothing left to dispatch, no dispatch reports what the last workers capture.
        if (m_s.passActive && m_s.items.isEmpty()) {
            for (const qint64 id : takeCaptured())
                m_host.reportCaptured(id, m_s.rows[m_s.rowOf(id)].name);
        }
    }
    dispatch();
}

} // namespace tess
