#pragma once
// The capture scheduler of one run window: the queue of a task's chapters, capture passes on
// worker threads (several at once or one at a time), the smart switch, retries, pause, reset,
// selection capture and the final output. It lives on the window thread and is driven by the
// event loop only; the window (or the command line) listens to its signals.

#include "run/runengine.h"
#include "storage/taskrecords.h"
#include "web/pacing.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QHash>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

namespace tess {

class taskThread;

// How a run window starts.
enum StartMode { StartManual = 0, StartSmart = 1, StartMulti = 2, StartSingle = 3 };

inline constexpr int INT_PROGRESSBAR_MAX = 400;
// Smart analysis: the point is reached when at most COUNT chapters are left and more than MIN
// were taken, or more than MAX were taken; ERR failures by then switch to one at a time.
inline constexpr int INT_INTELLIGENCE_CHAPTER_COUNT = 50;
inline constexpr int INT_INTELLIGENCE_CHAPTER_MIN = 15;
inline constexpr int INT_INTELLIGENCE_CHAPTER_MAX = 30;
inline constexpr int INT_INTELLIGENCE_CHAPTER_ERR = 8;

// Delays of a run, in milliseconds. Tests shorten them.
struct RunTimings {
    int autoStart = 100;      // first automatic retry step after opening
    int smartSwitch = 5000;   // from the switch decision to the single-thread pass
    int manualGrace = 10000;  // a manual window closes without a question until then
    int closeDelay = 500;     // from a confirmed close to the window's end
    int backoffBase = INT_FETCH_BACKOFF_BASE_MS; // first wait for a site that pushes back
};

// One chapter row of the run window.
struct RunChapter {
    qint64 id = 0;
    int serial = 0;
    QString name;
    QString url;
    QString filename; // inside the save folder
    int status = 0;   // 1: counted as complete
};

class CaptureScheduler final : public QObject {
    Q_OBJECT
public:
    explicit CaptureScheduler(QObject *parent = nullptr);
    ~CaptureScheduler() override;

    // The capture engine; nothing is captured until one is set (defaultRunEngine() in the program).
    void setEngine(RunEngine engine);
    void setTimings(const RunTimings &timings) { m_timings = timings; }
    const RunTimings &timings() const { return m_timings; }
    // Asked in a manual window when the smart analysis finds too many failures; true switches.
    void setSwitchQuestion(std::function<bool()> ask) { m_askSwitch = std::move(ask); }

    // Reads the task, its chapters, its rules and the settings Thread and AutoTry. False (with
    // lastError()) when the task cannot be read.
    bool load(qint64 taskId, bool see, int startMode);
    QString lastError() const { return m_lastError; }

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
    void autoCaptureAction();
    // Closing was confirmed: stop, let the running pass end, then finish.
    void confirmClose();
    // Finish without a question (view mode, finished run); waits for a running pass.
    void closeNow();
    // Shows the progress as it stands, without a chapter.
    void showProgress(const QString &text);

    // --- the window's output fields
    // A relative folder is taken inside the program folder.
    void setSavePath(const QString &path);
    void setSaveModel(int model) { m_saveModel = model; }
    void setCode(const QString &code) { m_code = code; }
    QString savePath() const { return m_savePath; }
    int saveModel() const { return m_saveModel; }
    QString code() const { return m_code; }

    // --- state
    qint64 taskId() const { return m_taskId; }
    QString bookName() const { return m_bookName; }
    const QList<RunChapter> &chapters() const { return m_rows; }
    int rowOf(qint64 chapterId) const;
    QString chapterPath(const RunChapter &row) const;
    int capturedAtOpening() const { return m_capturedAtOpening; }
    QList<qint64> queue() const { return m_items; }
    int count() const { return m_count; }
    int complete() const { return m_complete; }
    int index() const { return m_index; }
    int thread() const { return m_thread; }
    void setThread(int thread) { m_thread = qMax(1, thread); }
    // Time-out (seconds) and further attempts of every page fetch of the run; load() reads them
    // from the settings Timeout and TryTime.
    void setFetchLimits(int timeout, int tries);
    int fetchTimeout() const { return m_fetchTimeout; }
    int fetchTries() const { return m_fetchTries; }
    // True when every chapter is marked captured but the output of the save model is not there
    // (a run ended during the output, or the disk was full): a start over the empty queue writes it.
    bool outputMissing() const { return m_outputMissing; }
    // Completion marks not yet in task.db (its lock was held by another connection).
    int pendingMarks() const;
    int autoTry() const { return m_autoTry; }
    void setAutoTry(int autoTry) { m_autoTry = autoTry; }
    int tryTimc() const { return m_tryTimc; }
    int startMode() const { return m_startMode; }
    bool isGO() const { return m_isGO; }
    bool isCapture() const { return m_isCapture; }
    bool isOK() const { return m_isOK; }
    bool isClose() const { return m_isClose; }
    bool isAnalysised() const { return m_isAnalysised; }
    bool isRecapture() const { return m_isRecapture; }
    bool see() const { return m_see; }
    bool passRunning() const { return m_passActive; }
    bool passMultiThread() const { return m_passMulti; }
    int running() const { return m_running; }
    int passes() const { return m_passes; }
    bool finishedRun() const { return m_finished; }
    const CaptureRuleList &rules() const { return m_rules; }
    // How many workers may fetch from each host at once; shrinks while a site pushes back.
    const HostPacer &pacer() const { return *m_pacer; }

    // Controls of the window as the scheduler wants them.
    bool startEnabled() const { return m_startEnabled && !m_see; }
    bool pauseEnabled() const { return !m_see; }
    bool outputEnabled() const { return m_outputEnabled; }
    bool retryLabels() const { return m_retryLabels; }
    // "" or the title suffix of the running pass.
    QString titleSuffix() const { return m_titleSuffix; }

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
    friend class taskThread;
    struct Results {
        QMutex lock;
        QList<qint64> captured;
        QList<qint64> errors;
        QList<qint64> interrupted; // failed after a stop: queued again, not counted as failures
        QList<QPair<qint64, int>> replaced; // chapters with characters the encoding lacked
        QHash<QString, int> writeErrors;     // why chapter files could not be written, and how often
        QList<qint64> hopeless;              // failed in a way a retry repeats (a page over a cap)
    };
    struct PendingStart {
        bool multi = true;
        int part = 0;
    };

    bool captureBeforAction(bool resume);
    bool checkSavePath();
    void startPass(bool multi, int part);
    void dispatch();
    void startWorker(qint64 chapterId);
    void onWorkerDone();
    void reportCaptured(qint64 chapterId, const QString &text);
    qint64 updateCaptureFileSize(qint64 chapterId);
    bool isAnalysisNow() const;
    void analysisCaptureCase();
    void switchToSingle();
    void maybeStartSwitch();
    void captureOverAction();
    bool outputFinalFile();
    void afterPassEnd(bool retryFollows, bool outputFailed);
    void selectionChainEnded();
    void requestFinish();
    void tryFinishClose();
    bool fileMissing(const RunChapter &row) const;
    void doReset(bool deleteFiles);
    void rebuildQueueFromRows();
    void overTask();
    void setProgressValue(const QString &text, double forced = -1);
    QList<qint64> takeCaptured();
    void setMessage(const QString &line);
    bool flushMarks();
    // A write to task.db, kept in order with the marks and retried until it lands.
    void keepWrite(const QString &sql, const QVariantList &values);
    bool outputInPlace() const;
    void checkOutputAtOpening();
    void reportReplacements();
    void reportWriteErrors();
    void changed() { emit controlsChanged(); }
    void signalStop();

    RunEngine m_engine;
    RunTimings m_timings;
    std::function<bool()> m_askSwitch;
    QString m_lastError;

    qint64 m_taskId = 0;
    QString m_bookName;
    QString m_bookUrl;
    QList<RunChapter> m_rows;
    QHash<qint64, int> m_rowIndex;
    QVariantList m_taskRules;
    QString m_pageNext; // next-page link texts of the chapters (PageModel 2)
    int m_capturedAtOpening = 0;
    QString m_savePath;
    int m_saveModel = 0;
    QString m_code;

    QList<qint64> m_items;
    std::shared_ptr<Results> m_results = std::make_shared<Results>();
    int m_count = 0;
    int m_complete = 0;
    int m_index = 0;
    int m_passFinished = 0; // chapters whose capture ended (either way) since the fresh start
    int m_passSize = 0;     // chapters queued at the fresh start
    int m_passAttempts = 0; // chapters whose capture ended in the current pass
    CaptureRuleList m_rules;
    bool m_rulesBuilt = false;
    int m_thread = 5;
    int m_autoTry = 3;
    int m_tryTimc = 0;
    int m_startMode = StartManual;
    bool m_isGO = true;
    bool m_isCapture = false;
    bool m_isOK = true;
    bool m_isClose = false;
    bool m_isAnalysised = false;
    bool m_isRecapture = false;
    bool m_see = false;
    bool m_freshNext = false; // a reset happened since dispatching stopped

    // pass
    bool m_passActive = false;
    bool m_passMulti = true;
    int m_part = 0;
    int m_running = 0;
    int m_passes = 0;
    bool m_inDispatch = false;
    bool m_dispatchAgain = false;
    bool m_passEnding = false;
    std::optional<PendingStart> m_pendingStart;
    int m_pendingReset = 0; // 1 delete files, 2 keep them
    bool m_switchPending = false;
    bool m_switchDelayDone = false;
    bool m_selectionActive = false;
    bool m_selectionHadQueue = false;
    bool m_closeRequested = false;
    bool m_closeDelayDone = false;
    bool m_finished = false;

    bool m_startEnabled = true;
    bool m_outputEnabled = true;
    bool m_retryLabels = false;
    QString m_titleSuffix;

    int m_fetchTimeout = 15;
    int m_fetchTries = 3;
    bool m_outputMissing = false;
    QString m_openingNote;
    // Chapters whose failure a retry would repeat: automatic retries pass them over, a start of
    // the user's own tries them again.
    QSet<qint64> m_hopeless;
    bool m_autoStarting = false;
    bool m_passAuto = false;
    qint64 m_lastWriteFailure = -1;
    qint64 m_finishWaitStarted = -1;

    std::shared_ptr<HostPacer> m_pacer = std::make_shared<HostPacer>();
    StopFlag m_stop = std::make_shared<std::atomic<bool>>(false);
    bool m_slowedDown = false; // a site of this run was slowed down

    QList<qint64> m_pendingMarks;
    struct PendingWrite {
        QString sql;
        QVariantList values;
        int marks = 0; // completion marks it carries
    };
    QList<PendingWrite> m_pendingWrites;
    QTimer m_markTimer;
    QThreadPool m_pool;
};

} // namespace tess
