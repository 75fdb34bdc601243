#pragma once
// What the parts of one run share: the task as the run window shows it, the queue and the
// counts of the passes, and the flags that decide what happens next. The scheduler owns it; the
// dispatcher, the pass end and the reading of the task work on it. Window thread only.

#include "run/runengine.h"
#include "storage/bookinfo.h"
#include "storage/taskrecords.h"
#include "web/pacing.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

namespace tess {

// How a run window starts.
enum StartMode { StartManual = 0, StartSmart = 1, StartMulti = 2, StartSingle = 3 };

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

struct RunState {
    RunEngine engine;
    RunTimings timings;
    std::function<bool()> askSwitch;

    // --- the task
    qint64 taskId = 0;
    QString bookName;
    QString bookUrl;
    QList<RunChapter> rows;
    QHash<qint64, int> rowIndex;
    QVariantList taskRules;
    QString pageNext; // next-page link texts of the chapters (PageModel 2)
    int capturedAtOpening = 0;
    QString savePath;
    int saveModel = 0;
    QString code;
    BookInfo book; // its information and output options, read with the task
    int fetchTimeout = 15;
    int fetchTries = 3;

    // --- the queue and its counts
    QList<qint64> items;
    int count = 0;
    int complete = 0;
    int index = 0;
    int passFinished = 0; // chapters whose capture ended (either way) since the fresh start
    int passSize = 0;     // chapters queued at the fresh start
    int passAttempts = 0; // chapters whose capture ended in the current pass
    CaptureRuleList rules;
    bool rulesBuilt = false;
    int thread = 5;
    int autoTry = 3;
    int tryTimc = 0;
    int startMode = StartManual;
    // Chapters whose failure a retry would repeat: automatic retries pass them over, a start of
    // the user's own tries them again.
    QSet<qint64> hopeless;

    // --- what the run is doing
    bool isGO = true;
    bool isCapture = false;
    bool isOK = true;
    bool isClose = false;
    bool isAnalysised = false;
    bool isRecapture = false;
    bool see = false;
    bool freshNext = false; // a reset happened since dispatching stopped

    // --- the pass
    struct PendingStart {
        bool multi = true;
        int part = 0;
    };
    bool passActive = false;
    bool passMulti = true;
    bool passEnding = false;
    bool passAuto = false;
    bool autoStarting = false;
    int part = 0;
    int passes = 0;
    std::optional<PendingStart> pendingStart;
    int pendingReset = 0; // 1 delete files, 2 keep them
    bool switchPending = false;
    bool switchDelayDone = false;
    bool selectionActive = false;
    bool selectionHadQueue = false;
    bool closeRequested = false;
    bool closeDelayDone = false;
    bool finished = false;
    qint64 finishWaitStarted = -1;

    // --- the window's controls and notes
    bool startEnabled = true;
    bool outputEnabled = true;
    bool retryLabels = false;
    QString titleSuffix;
    bool slowedDown = false; // a site of this run was slowed down
    QString slowDownNote;    // what the progress line said of it (the next chapter's line replaces it)
    bool outputMissing = false;
    bool runFailed = false; // stopped by a fault that retries cannot mend
    QString openingNote;
    // How the user reaches the one-at-a-time download, named in the advice after failures.
    QString singleModeName = QStringLiteral("【@2普通下载@2】");

    int rowOf(qint64 chapterId) const { return rowIndex.value(chapterId, -1); }
    QString chapterPath(const RunChapter &row) const { return QDir(savePath).filePath(row.filename); }
    bool fileMissing(const RunChapter &row) const { return !QFileInfo(chapterPath(row)).isFile(); }
};

} // namespace tess
