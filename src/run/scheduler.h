#pragma once
// The capture scheduler of one run window: the queue of a task's chapters, capture passes on
// worker threads (several at once or one at a time), the smart switch, retries, pause, reset,
// selection capture and the final output. It lives on the window thread and is driven by the
// event loop only; the window (or the command line) listens to its signals.
//
// The scheduler owns the run's state and wires the parts that work on it: the dispatcher with
// its workers (dispatcher.h), the writer of completion marks (markswriter.h), the pass end with
// the smart analysis and the output (passend.h) and the reading of the task (runbook.h). Its own
// are the commands: starting a pass (scheduler.cpp), and retries, pause, reset, selection capture
// and closing (scheduler_commands.cpp).

#include "run/dispatcher.h"
#include "run/markswriter.h"
#include "run/passend.h"
#include "run/runstate.h"
#include "storage/tasklock.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

namespace tess {

inline constexpr int INT_PROGRESSBAR_MAX = 400;

class CaptureScheduler final : public QObject, private DispatchHost, private PassEndHost {
    Q_OBJECT
public:
    explicit CaptureScheduler(QObject *parent = nullptr);
    ~CaptureScheduler() override;

    // The capture engine; nothing is captured until one is set (defaultRunEngine() in the program).
    void setEngine(RunEngine engine);
    void setTimings(const RunTimings &timings) { m_s.timings = timings; }
    const RunTimings &timings() const { return m_s.timings; }
    // Asked in a manual window when the smart analysis finds too many failures; true switches.
    void setSwitchQuestion(std::function<bool()> ask) { m_s.askSwitch = std::move(ask); }
    // What the advice after failed chapters names for the one-at-a-time download (the window's
    // button by default; the command line names its option).
    void setSingleModeName(const QString &name) { m_s.singleModeName = name; }

    // Reads the task, its chapters, its rules and the settings Thread and AutoTry, and (unless in
    // view mode) takes the task's lock for the run's life. False (with lastError()) when the task
    // cannot be read, or another window or process captures or updates it (lockRefused()).
    bool load(qint64 taskId, bool see, int startMode);
    QString lastError() const { return m_lastError; }
    bool lockRefused() const { return m_lockRefused; }

    // Starts the automatic step 100 ms later and, for a manual window, the grace timer.
    void begin();

    // --- commands
    void multithreadingStart(int part = 0);
    void generalCaptureStart(int part = 0);
    void stop();
    // The question has been answered Yes (deleteFiles) or No.
    void recaptureBook(bool deleteFiles);
    // mode 0 multi-thread, 1 single-thread.
    void onCaptureSelectionChapters(const QList<qint64> &selectedIds, int mode, bool forced);
    void autoCaptureAction() override;
    // Closing was confirmed: stop, let the running pass end, then finish.
    void confirmClose();
    // Finish without a question (view mode, finished run); waits for a running pass.
    void closeNow();
    // Shows the progress as it stands, without a chapter.
    void showProgress(const QString &text) override;

    // --- the window's output fields
    // A relative folder is taken inside the program folder.
    void setSavePath(const QString &path);
    void setSaveModel(int model) { m_s.saveModel = model; }
    void setCode(const QString &code) { m_s.code = code; }
    QString savePath() const { return m_s.savePath; }
    int saveModel() const { return m_s.saveModel; }
    QString code() const { return m_s.code; }
    // The book information and output options the output is written with.
    const BookInfo &book() const { return m_s.book; }
    void setBook(const BookInfo &book) { m_s.book = book; }

    // --- state
    qint64 taskId() const { return m_s.taskId; }
    QString bookName() const { return m_s.bookName; }
    const QList<RunChapter> &chapters() const { return m_s.rows; }
    int rowOf(qint64 chapterId) const { return m_s.rowOf(chapterId); }
    QString chapterPath(const RunChapter &row) const { return m_s.chapterPath(row); }
    int capturedAtOpening() const { return m_s.capturedAtOpening; }
    QList<qint64> queue() const { return m_s.items; }
    int count() const { return m_s.count; }
    int complete() const { return m_s.complete; }
    int index() const { return m_s.index; }
    int thread() const { return m_s.thread; }
    void setThread(int thread) { m_s.thread = qMax(1, thread); }
    // Time-out (seconds) and further attempts of every page fetch of the run; load() reads them
    // from the settings Timeout and TryTime.
    void setFetchLimits(int timeout, int tries);
    int fetchTimeout() const { return m_s.fetchTimeout; }
    int fetchTries() const { return m_s.fetchTries; }
    // True when every chapter is marked captured but the output of the save model is not there
    // (a run ended during the output, or the disk was full): a start over the empty queue writes it.
    bool outputMissing() const { return m_s.outputMissing; }
    // Completion marks not yet in task.db (its lock was held by another connection).
    int pendingMarks() const { return m_marks.pendingMarks(); }
    int autoTry() const { return m_s.autoTry; }
    void setAutoTry(int autoTry) { m_s.autoTry = autoTry; }
    int tryTimc() const { return m_s.tryTimc; }
    int startMode() const { return m_s.startMode; }
    bool isGO() const { return m_s.isGO; }
    bool isCapture() const { return m_s.isCapture; }
    bool isOK() const { return m_s.isOK; }
    bool isClose() const { return m_s.isClose; }
    bool isAnalysised() const { return m_s.isAnalysised; }
    bool isRecapture() const { return m_s.isRecapture; }
    bool see() const { return m_s.see; }
    bool passRunning() const { return m_s.passActive; }
    bool passMultiThread() const { return m_s.passMulti; }
    int running() const { return m_dispatcher.running(); }
    int passes() const { return m_s.passes; }
    bool finishedRun() const { return m_s.finished; }
    const CaptureRuleList &rules() const { return m_s.rules; }
    // How many workers may fetch from each host at once; shrinks while a site pushes back.
    const HostPacer &pacer() const { return m_dispatcher.pacer(); }

    // Controls of the window as the scheduler wants them.
    bool startEnabled() const { return m_s.startEnabled && !m_s.see; }
    bool pauseEnabled() const { return !m_s.see; }
    bool outputEnabled() const { return m_s.outputEnabled; }
    bool retryLabels() const { return m_s.retryLabels; }
    // "" or the title suffix of the running pass.
    QString titleSuffix() const { return m_s.titleSuffix; }
    // "" or the last slow-down of a site this run told of, with its emphasis markers.
    QString slowDownNote() const { return m_s.slowDownNote; }

signals:
    // The progress bar value (0..INT_PROGRESSBAR_MAX) and the progress line.
    void progress(int bar, const QString &line);
    // A new progress line without a change of the bar.
    void message(const QString &line);
    // A chapter was reported captured; size is -1 when its file is missing (then nothing was
    // recorded). `show` is false for chapters recorded at the end of a pass.
    void chapterReported(qint64 chapterId, qint64 size, bool show);
    void passStarted(bool multiThread);
    // The pass ended; `failed` in the order of their failure.
    void passEnded(const QList<qint64> &failed);
    void controlsChanged();
    void outputWritten(const QString &message, const QString &path);
    // A reset has been carried out: every row is incomplete again.
    void resetDone();
    // A row's status went back to 0 (its file was missing).
    void rowStatusChanged(qint64 chapterId);
    // A start was refused (the reason is on the progress line).
    void startRefused(const QString &line);
    // The run is over (overTask has stored the history); the window goes now.
    void finished(bool ok);

private:
    // What the dispatcher tells.
    void reportCaptured(qint64 chapterId, const QString &text) override;
    void analyse() override { m_passEnd.analysisCaptureCase(); }
    void passDrained() override { m_passEnd.captureOverAction(); }
    void chapterWriteFailed(const QString &reason) override;
    // What the pass end tells, and the steps it takes.
    void setMessage(const QString &line) override;
    void countLateChapter(qint64 chapterId) override;
    void tellPassEnded(const QList<qint64> &failed) override { emit passEnded(failed); }
    void tellOutput(const QString &message, const QString &path) override { emit outputWritten(message, path); }
    void tellControls() override { changed(); }
    void startPass(bool multi, int part) override;
    void selectionChainEnded() override;
    void doReset(bool deleteFiles) override;
    void tryFinishClose() override;
    void overTask() override;

    bool captureBeforAction(bool resume);
    bool takeLock(qint64 taskId);
    bool checkSavePath();
    bool probeSaveFolder();
    void requeueMissingFiles();
    // A row counted complete whose file is gone: incomplete again, in task.db and in the window.
    void markFileGone(RunChapter &row);
    // A fault that further tries cannot mend (the save folder or task.db cannot be written): the
    // run stops and says why; automatic retries do not follow.
    void failRun(const QString &line);
    void marksFailed(const QString &reason);
    qint64 updateCaptureFileSize(qint64 chapterId);
    void rebuildQueueFromRows();
    void requestFinish();
    void setProgressValue(const QString &text, double forced = -1);
    void changed() { emit controlsChanged(); }

    RunState m_s;
    QString m_lastError;
    bool m_lockRefused = false;
    FileLock m_lock;
    MarksWriter m_marks;
    Dispatcher m_dispatcher{m_s, *this};
    PassEnd m_passEnd{*this, this, m_s, m_dispatcher, m_marks};
};

} // namespace tess
