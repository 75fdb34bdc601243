// The commands of a run after its start: the automatic retries, pause, reset, the capture of
// selected chapters and closing.

#include "run/scheduler.h"

#include "base/console.h"
#include "base/constants.h"
#include "storage/database.h"
#include "storage/taskrecords.h"

#include <QDateTime>
#include <QSet>
#include <QTimer>

namespace tess {

namespace {
// Finishing retries the marks this often while task.db is held, and waits this long for them.
constexpr int kMarkRetryMs = 250;
constexpr qint64 kMarkFinishDeadlineMs = 60000;
} // namespace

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
    for (const int i : std::as_const(missing))
        markFileGone(m_s.rows[i]);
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
        // Its file went away: it is captured again like any missing chapter.
        if (row.status == 1 && m_s.fileMissing(row))
            markFileGone(row);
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
    const bool flushed = m_marks.flush();
    if (!flushed && !m_marks.fatalError().isEmpty()) {
        // A read-only or full task.db: waiting would not help, and the run has failed.
        m_s.isOK = false;
        setMessage(QStringLiteral("@1%1@1个章节的完成标记未能写入@2task.db@2（%2），下次运行时将重新下载这些章节。")
                       .arg(pendingMarks())
                       .arg(m_marks.fatalError()));
    } else if (!flushed) {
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
