#pragma once
// The dispatcher of a run: takes chapters from the queue in order, starts a worker for each on
// the pool while the pass has room (all threads, or one at a time) and the chapter's host a free
// slot, and hears of each worker's end. What the workers report waits in a locked list.

#include "run/runstate.h"
#include "web/pacing.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QThreadPool>
#include <memory>

namespace tess {

// What the workers of a pass report, on their threads.
struct WorkerResults {
    QMutex lock;
    QList<qint64> captured;
    QList<qint64> errors;
    QList<qint64> interrupted;          // failed after a stop: queued again, not counted as failures
    QList<QPair<qint64, int>> replaced; // chapters with characters the encoding lacked
    QList<QPair<qint64, int>> capped;   // chapters cut at the most next-page links followed, and their pages
    QHash<QString, int> writeErrors;    // why chapter files could not be written, and how often
    QList<qint64> hopeless;             // failed in a way a retry repeats (a page over a cap)
};

// What the dispatcher tells its owner, on the window thread.
class DispatchHost {
public:
    virtual ~DispatchHost() = default;
    // A captured chapter is counted; `text` goes on the progress line.
    virtual void reportCaptured(qint64 chapterId, const QString &text) = 0;
    // Chapters were started or ended in a multi-thread pass: the smart analysis may look now.
    virtual void analyse() = 0;
    // Nothing runs and nothing more may start: the pass is over.
    virtual void passDrained() = 0;
    // A chapter was fetched but its file could not be written (a full or read-only disk).
    virtual void chapterWriteFailed(const QString &reason) = 0;
};

class Dispatcher final : public QObject {
public:
    Dispatcher(RunState &state, DispatchHost &host);
    ~Dispatcher() override;

    // A pass begins: a fresh stop flag, the pool sized to the pass, the hosts' ceiling.
    void beginPass();
    // Starts what may start now; ends the pass when nothing runs and nothing may start.
    void dispatch();
    // Pause, reset and closing: waits for a site stop at once, running chapters finish.
    void signalStop();
    // Stops, waits for running workers to finish their chapter, and hears nothing more.
    void shutDown();

    int running() const { return m_running; }
    WorkerResults &results() { return *m_results; }
    QList<qint64> takeCaptured();
    // The pacer every run of the program shares.
    HostPacer &pacer() { return *m_pacer; }
    const HostPacer &pacer() const { return *m_pacer; }
    // What this run hears of its hosts' slow-downs (on any thread; see PacerListener).
    void setOnSlowDown(std::function<void(const QString &host, int limit)> callback);
    void setOnTooLongWait(std::function<void(const QString &host, qint64 seconds)> callback);

private:
    friend class taskThread;
    void startWorker(qint64 chapterId);
    void onWorkerDone();

    RunState &m_s;
    DispatchHost &m_host;
    int m_running = 0;
    bool m_inDispatch = false;
    bool m_dispatchAgain = false;
    std::shared_ptr<WorkerResults> m_results = std::make_shared<WorkerResults>();
    std::shared_ptr<HostPacer> m_pacer = sharedHostPacer();
    int m_listener = 0;
    // Set before the run joins the pacer, called from any thread.
    std::function<void(const QString &, int)> m_onSlowDown;
    std::function<void(const QString &, qint64)> m_onTooLongWait;
    StopFlag m_stop = std::make_shared<std::atomic<bool>>(false);
    QThreadPool m_pool;
};

} // namespace tess
