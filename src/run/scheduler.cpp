#include "run/scheduler.h"

#include "base/console.h"
#include "base/constants.h"
#include "base/programfolder.h"
#include "run/runbook.h"
#include "storage/database.h"
#include "storage/filewrite.h"
#include "storage/settings.h"

#include <QDateTime>
#include <QSet>
#include <QTimer>

namespace tess {

namespace {
const QString kTitleMulti = QStringLiteral("【多线程下载中】");
// The progress line tells of a slow-down once, and the next chapter's line replaces it; the
// title keeps saying it.
const QString kTitleMultiSlowed = QStringLiteral("【多线程下载中，已为网站自动减速】");
const QString kTitleSingle = QStringLiteral("【单线程下载中】");

// A host as the user knows it: without the port its scheme implies.
QString shownHost(const QString &pacingKey)
{
    for (const QLatin1String port : {QLatin1String(":80"), QLatin1String(":443")})
        if (pacingKey.endsWith(port))
            return pacingKey.chopped(port.size());
    return pacingKey;
}

// Finishing retries the marks this often while task.db is held, and waits this long for them.
constexpr int kMarkRetryMs = 250;
constexpr qint64 kMarkFinishDeadlineMs = 60000;
} // namespace

CaptureScheduler::CaptureScheduler(QObject *parent) : QObject(parent)
{
    setEngine({});
    m_s.askSwitch = [] { return true; };
    // The pacer calls from worker threads; the scheduler hears of it on its own thread (and not
    // at all once it is gone).
    HostPacer &pacer = m_dispatcher.pacer();
    pacer.setOnSlowDown([this](const QString &host, int limit) {
        QMetaObject::invokeMethod(
            this,
            [this, host, limit] {
                m_s.slowedDown = true;
                if (m_s.passActive && m_s.passMulti) {
                    m_s.titleSuffix = kTitleMultiSlowed;
                    changed();
                }
                if (!m_s.isClose)
                    setMessage(QStringLiteral("站点@1%1@1限制了访问频率，已自动减为同时下载@1%2@1章，之后逐步恢复。")
                                   .arg(shownHost(host))
                                   .arg(limit));
            },
            Qt::QueuedConnection);
    });
    pacer.setOnTooLongWait([this](const QString &host, qint64 seconds) {
        QMetaObject::invokeMethod(
            this,
            [this, host, seconds] {
                if (!m_s.isClose)
                    setMessage(QStringLiteral("站点@1%1@1要求等待@1%2@1秒，超过上限@1%3@1秒，有章节本次未能下载，请稍后重试。")
                                   .arg(shownHost(host))
                                   .arg(seconds)
                                   .arg(INT_RETRY_AFTER_MAX_SECONDS));
            },
            Qt::QueuedConnection);
    });
}

CaptureScheduler::~CaptureScheduler()
{
    // Running workers finish their chapter first; the marks writer then writes what is held.
    m_dispatcher.shutDown();
}

void CaptureScheduler::setEngine(RunEngine engine)
{
    // Missing parts fail safely; the program always passes defaultRunEngine().
    if (!engine.capture)
        engine.capture = [](const QString &, const CaptureRuleList &) { return ChapterCapture(false); };
    if (!engine.output)
        engine.output = [](int, const QStringList &, const QString &, const QString &, const QString &) {
            return RunOutput{QString(), QString(), false};
        };
    if (!engine.chapterFilename)
        engine.chapterFilename = [](int index, int, const QString &name) {
            return QStringLiteral("%1 %2.txt").arg(index).arg(name);
        };
    m_s.engine = std::move(engine);
}

bool CaptureScheduler::load(qint64 taskId, bool see, int startMode)
{
    m_s.see = see;
    m_s.startMode = startMode;
    if (!readRunBook(m_s, taskId, m_lastError))
        return false;
    setFetchLimits(settings::readInt(settings::Key::Timeout, settings::Reader::RunWindow),
                   settings::readInt(settings::Key::TryTime, settings::Reader::RunWindow));
    checkOutputAtOpening(m_s, m_marks);
    m_s.outputEnabled = m_s.complete == 0 && !m_s.see;
    return true;
}

void CaptureScheduler::setFetchLimits(int timeout, int tries)
{
    m_s.fetchTimeout = qMax(1, timeout);
    m_s.fetchTries = qMax(0, tries);
    m_s.rules.timeout = m_s.fetchTimeout;
    m_s.rules.tries = m_s.fetchTries;
}

void CaptureScheduler::begin()
{
    if (!m_s.openingNote.isEmpty())
        setMessage(m_s.openingNote);
    QTimer::singleShot(m_s.timings.autoStart, this, [this] { autoCaptureAction(); });
    if (m_s.startMode == StartManual)
        QTimer::singleShot(m_s.timings.manualGrace, this, [this] {
            // Only a window that has not captured anything yet asks on closing from now on; a
            // task that finished within the grace time is finished, and closing it asks nothing.
            if (m_s.passes == 0)
                m_s.isOK = false;
        });
}

void CaptureScheduler::setSavePath(const QString &path) { m_s.savePath = absoluteInProgramFolder(path); }

void CaptureScheduler::setMessage(const QString &line) { emit message(line); }

void CaptureScheduler::setProgressValue(const QString &text, double forced)
{
    double p = forced;
    if (p < 0)
        p = m_s.count > 0 ? double(m_s.index + m_s.complete) / double(m_s.count) : 1.0;
    p = qBound(0.0, p, 1.0);
    emit progress(int(p * INT_PROGRESSBAR_MAX), QStringLiteral("@1%1%@1 %2").arg(p * 100, 0, 'f', 2).arg(text));
}

void CaptureScheduler::showProgress(const QString &text) { setProgressValue(text); }

// ---------------------------------------------------------------- starting

bool CaptureScheduler::checkSavePath()
{
    if (m_s.taskRules.size() != 14) {
        const QString line = QStringLiteral("任务的@2捕获规则@2不完整，无法下载！");
        setMessage(line);
        emit startRefused(line);
        return false;
    }
    // Every missing folder of the save path is made: the default path of a new installation
    // does not exist yet.
    QString reason;
    if (!m_s.savePath.trimmed().isEmpty() && createFolders(QDir::cleanPath(m_s.savePath), &reason))
        return true;
    if (reason.isEmpty())
        reason = QStringLiteral("未设定");
    const QString line = QStringLiteral("@2保存路径@2不正确，请重新设定！@1%1@1").arg(reason);
    setMessage(line);
    emit startRefused(line);
    return false;
}

bool CaptureScheduler::captureBeforAction(bool resume)
{
    m_s.isOK = false;
    if (!checkSavePath())
        return false;
    if (!resume) {
        m_s.index = 0;
        m_s.passFinished = 0;
        m_s.passSize = int(m_s.items.size());
        m_marks.write(QStringLiteral("UPDATE CaptureTask SET save = ?, saveModel = ?, code = ? WHERE id = ?"),
                      {m_s.savePath, m_s.saveModel, m_s.code, m_s.taskId});
        m_s.outputEnabled = false;
        m_s.rules = CaptureRuleList::fromTaskRules(m_s.taskRules, m_s.savePath, m_s.code);
        m_s.rules.PageNext = m_s.pageNext;
        m_s.rules.contentsUrl = m_s.bookUrl;
        m_s.rules.timeout = m_s.fetchTimeout;
        m_s.rules.tries = m_s.fetchTries;
        m_s.rulesBuilt = true;
        m_s.freshNext = false;
    }
    m_s.isCapture = true;
    m_s.startEnabled = false;
    m_s.isGO = true;
    return true;
}

void CaptureScheduler::multithreadingStart(int part) { startPass(true, part); }

void CaptureScheduler::generalCaptureStart(int part) { startPass(false, part); }

void CaptureScheduler::startPass(bool multi, int part)
{
    if (m_s.finished || m_s.isClose)
        return;
    // A start of the user's own replaces a switch that is still waiting for its delay.
    m_s.switchPending = false;
    if (m_s.passActive || m_s.passEnding) {
        // One pass at a time: this start follows the pass end.
        m_s.pendingStart = RunState::PendingStart{multi, part};
        return;
    }
    const bool resume = !m_s.isGO && !m_s.freshNext && m_s.rulesBuilt;
    if (!captureBeforAction(resume)) {
        changed();
        if (m_s.selectionActive)
            selectionChainEnded();
        return;
    }
    m_s.part = part;
    m_s.passMulti = multi;
    m_s.passAuto = m_s.autoStarting;
    m_s.passActive = true;
    m_s.passAttempts = 0;
    ++m_s.passes;
    m_s.titleSuffix = multi ? (m_s.slowedDown ? kTitleMultiSlowed : kTitleMulti) : kTitleSingle;
    m_dispatcher.beginPass();
    changed();
    emit passStarted(multi);
    m_dispatcher.dispatch();
}

// ---------------------------------------------------------------- captured chapters

qint64 CaptureScheduler::updateCaptureFileSize(qint64 chapterId)
{
    const int r = m_s.rowOf(chapterId);
    if (r < 0)
        return -1;
    RunChapter &row = m_s.rows[r];
    const QFileInfo file(m_s.chapterPath(row));
    // A chapter's text is never empty: an empty file is a write that did not complete.
    if (!file.isFile() || file.size() == 0)
        return -1;
    row.status = 1;
    m_marks.mark(chapterId);
    return file.size();
}

void CaptureScheduler::countLateChapter(qint64 chapterId)
{
    emit chapterReported(chapterId, updateCaptureFileSize(chapterId), false);
}

void CaptureScheduler::reportCaptured(qint64 chapterId, const QString &text)
{
    if (m_s.isClose) {
        emit chapterReported(chapterId, updateCaptureFileSize(chapterId), false);
        return;
    }
    setProgressValue(text);
    emit chapterReported(chapterId, updateCaptureFileSize(chapterId), true);
}

// ---------------------------------------------------------------- retries, pause, reset, selection

void CaptureScheduler::autoCaptureAction()
{
    if (m_s.finished || m_s.isClose)
        return;
    if (m_s.tryTimc < m_s.autoTry) {
        ++m_s.tryTimc;
        m_s.autoStarting = true;
        if (m_s.startMode == StartSmart || m_s.startMode == StartMulti)
            multithreadingStart(0);
        else if (m_s.startMode == StartSingle)
            generalCaptureStart(0);
        else if (m_s.selectionActive)
            selectionChainEnded();
        m_s.autoStarting = false;
        return;
    }
    m_s.isOK = false;
    requestFinish();
}

void CaptureScheduler::stop()
{
    m_dispatcher.signalStop();
    m_s.isGO = false;
    m_s.isCapture = false;
    m_s.switchPending = false;
    m_s.pendingStart.reset();
    m_s.titleSuffix.clear();
    if (!m_s.passActive && !m_s.isOK)
        m_s.startEnabled = true;
    changed();
}

void CaptureScheduler::recaptureBook(bool deleteFiles)
{
    if (m_s.finished)
        return;
    m_s.isRecapture = true;
    stop();
    if (m_s.passActive || m_s.passEnding) {
        m_s.pendingReset = deleteFiles ? 1 : 2;
        return;
    }
    doReset(deleteFiles);
}

void CaptureScheduler::doReset(bool deleteFiles)
{
    m_marks.flush();
    if (deleteFiles)
        deleteChapterFile(m_s.taskId, 0);
    m_marks.write(QStringLiteral("UPDATE ChaptersList SET complete = 0 WHERE task_id = ?"), {m_s.taskId});
    m_s.complete = 0;
    m_s.items.clear();
    for (RunChapter &row : m_s.rows) {
        row.status = 0;
        m_s.items.append(row.id);
    }
    m_s.count = int(m_s.items.size());
    m_s.see = false;
    m_s.outputEnabled = true;
    m_s.startEnabled = true;
    m_s.retryLabels = false;
    m_s.freshNext = true;
    m_s.selectionActive = false;
    emit resetDone();
    changed();
    setProgressValue(QStringLiteral("已将任务重置，请选择合适的方式下载！"), 0);
}

void CaptureScheduler::onCaptureSelectionChapters(const QList<qint64> &selectedIds, int mode, bool forced)
{
    if (m_s.finished || m_s.passActive || m_s.passEnding || m_s.isClose)
        return;
    const QSet<qint64> selected(selectedIds.begin(), selectedIds.end());
    QList<int> picked;
    QList<int> missing; // complete rows whose file is gone
    bool any = false;
    for (int i = 0; i < m_s.rows.size(); ++i) {
        const RunChapter &row = m_s.rows[i];
        if (!selected.contains(row.id))
            continue;
        any = true;
        // A complete row without its file is incomplete again, forced or not: should its capture
        // fail, it must not stay marked complete.
        if (row.status == 1 && m_s.fileMissing(row)) {
            picked.append(i);
            missing.append(i);
        } else if (forced || row.status == 0) {
            picked.append(i);
        }
    }
    if (!any)
        return;
    if (picked.isEmpty()) {
        setMessage(QStringLiteral("选择的章节均已下载！！！"));
        return;
    }
    if (!checkSavePath())
        return;
    m_s.selectionHadQueue = !m_s.items.isEmpty();
    m_marks.flush();
    for (const int i : std::as_const(missing)) {
        m_s.rows[i].status = 0;
        --m_s.complete;
        m_marks.write(QStringLiteral("UPDATE ChaptersList SET complete = 0 WHERE id = ?"), {m_s.rows[i].id});
        emit rowStatusChanged(m_s.rows[i].id);
    }
    m_s.complete = qMax(0, m_s.complete);
    m_s.items.clear();
    for (const int i : std::as_const(picked))
        m_s.items.append(m_s.rows[i].id);
    m_s.selectionActive = true;
    startPass(mode == 0, int(picked.size()));
}

void CaptureScheduler::selectionChainEnded()
{
    m_s.selectionActive = false;
    if (!m_s.selectionHadQueue)
        return;
    rebuildQueueFromRows();
    m_s.isGO = false;
    m_s.isCapture = false;
    // With nothing left to queue the book still lacks its output: a start over the empty queue
    // produces it, so the buttons stay available until the run has finished.
    m_s.startEnabled = !m_s.items.isEmpty() || !m_s.isOK;
    changed();
}

void CaptureScheduler::rebuildQueueFromRows()
{
    m_marks.flush();
    m_s.items.clear();
    for (RunChapter &row : m_s.rows) {
        if (row.status == 1 && m_s.fileMissing(row)) {
            // Its file went away: it is captured again like any missing chapter.
            row.status = 0;
            --m_s.complete;
            m_marks.write(QStringLiteral("UPDATE ChaptersList SET complete = 0 WHERE id = ?"), {row.id});
            emit rowStatusChanged(row.id);
        }
        if (row.status == 0)
            m_s.items.append(row.id);
    }
    m_s.complete = qMax(0, m_s.complete);
}

// ---------------------------------------------------------------- closing

void CaptureScheduler::confirmClose()
{
    m_dispatcher.signalStop();
    m_s.isClose = true;
    m_s.isGO = false;
    m_s.isCapture = false;
    m_s.switchPending = false;
    m_s.pendingStart.reset();
    if (m_s.closeRequested)
        return;
    m_s.closeRequested = true;
    QTimer::singleShot(m_s.timings.closeDelay, this, [this] {
        m_s.closeDelayDone = true;
        tryFinishClose();
    });
}

void CaptureScheduler::closeNow() { requestFinish(); }

void CaptureScheduler::requestFinish()
{
    if (m_s.passActive || m_s.passEnding) {
        m_dispatcher.signalStop();
        m_s.isClose = true;
        m_s.isGO = false;
        m_s.isCapture = false;
        m_s.closeRequested = true;
        m_s.closeDelayDone = true;
        return;
    }
    overTask();
}

void CaptureScheduler::tryFinishClose()
{
    if (m_s.closeRequested && m_s.closeDelayDone && !m_s.passActive && !m_s.passEnding)
        overTask();
}

void CaptureScheduler::overTask()
{
    if (m_s.finished)
        return;
    if (!m_marks.flush()) {
        // task.db is held by another connection: the run ends once its marks are in, so that no
        // captured chapter is fetched again; the window keeps working meanwhile.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (m_s.finishWaitStarted < 0) {
            m_s.finishWaitStarted = now;
            setMessage(QStringLiteral("@2task.db@2正被其他程序占用，等待写入@1%1@1个章节的完成标记...")
                           .arg(pendingMarks()));
        }
        if (now - m_s.finishWaitStarted < kMarkFinishDeadlineMs) {
            QTimer::singleShot(kMarkRetryMs, this, [this] { overTask(); });
            return;
        }
        setMessage(QStringLiteral("@1%1@1个章节的完成标记未能写入@2task.db@2，下次运行时将重新下载这些章节。")
                       .arg(pendingMarks()));
    }
    m_s.finished = true;
    if (!m_s.see) {
        try {
            const DbRows rows = getDatabFromSQL(
                QStringLiteral("SELECT COUNT(*) FROM ChaptersList WHERE task_id = ? AND complete = 1"), {m_s.taskId},
                STR_TASK_DB);
            const int captured = rows.isEmpty() ? 0 : rows[0].value(0).toInt();
            if (captured > 0)
                setDatabFromSQL(QStringLiteral("UPDATE log SET capture = ? WHERE task_id = ?"), {captured, m_s.taskId},
                                STR_SETUP_DB);
        } catch (const DatabaseError &e) {
            consoleLine(QStringLiteral("任务 %1 的下载记录：%2").arg(m_s.taskId).arg(QString::fromUtf8(e.what())));
        }
    }
    emit finished(m_s.isOK);
}

} // namespace tess
