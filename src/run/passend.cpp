#include "run/passend.h"

#include "base/console.h"
#include "run/dispatcher.h"
#include "run/markswriter.h"
#include "run/runbook.h"
#include "run/runstate.h"

#include <QTimer>

namespace tess {

// ---------------------------------------------------------------- smart mode

bool PassEnd::isAnalysisNow() const
{
    if (m_s.startMode == StartMulti || m_s.isAnalysised || !m_s.isGO)
        return false;
    // Judged on chapters that have finished, not on those taken from the queue: only finished
    // ones can have failed, and with many workers most of the taken ones are still running
    // (with 10 workers, at most 6 of the first 16 taken have finished).
    const int left = int(m_s.items.size());
    const int finished = m_s.passFinished;
    if (m_s.passSize > 0 && m_s.passSize <= INT_INTELLIGENCE_CHAPTER_MIN && finished >= m_s.passSize)
        return true; // a pass too short to reach the point is judged when it is all done
    return (left <= INT_INTELLIGENCE_CHAPTER_COUNT && finished > INT_INTELLIGENCE_CHAPTER_MIN) ||
           finished > INT_INTELLIGENCE_CHAPTER_MAX;
}

void PassEnd::analysisCaptureCase()
{
    if (!isAnalysisNow())
        return;
    m_s.isAnalysised = true;
    int failed = 0;
    {
        WorkerResults &results = m_dispatcher.results();
        QMutexLocker locker(&results.lock);
        failed = int(results.errors.size());
    }
    if (failed < INT_INTELLIGENCE_CHAPTER_ERR)
        return;
    if (m_s.startMode == StartManual && !(m_s.askSwitch && m_s.askSwitch()))
        return;
    switchToSingle();
}

void PassEnd::switchToSingle()
{
    m_s.isGO = false;
    m_s.switchPending = true;
    m_s.switchDelayDone = m_s.startMode == StartManual;
    if (!m_s.switchDelayDone) {
        QTimer::singleShot(m_s.timings.smartSwitch, m_timers, [this] {
            m_s.switchDelayDone = true;
            maybeStartSwitch();
        });
    }
}

void PassEnd::maybeStartSwitch()
{
    if (!m_s.switchPending || !m_s.switchDelayDone || m_s.passActive || m_s.passEnding)
        return;
    m_s.switchPending = false;
    m_run.startPass(false, 0);
}

// ---------------------------------------------------------------- pass end

void PassEnd::captureOverAction()
{
    m_s.passActive = false;
    m_s.passEnding = true;
    const QList<qint64> leftovers = m_dispatcher.takeCaptured();
    for (const qint64 id : leftovers)
        m_run.countLateChapter(id);
    // Chapters that finished after the last dispatch still move the bar, so a finished pass
    // does not leave it where the last dispatch was; the pass-end line follows at once.
    if (!leftovers.isEmpty() && !m_s.isClose)
        m_run.showProgress(m_s.rows[m_s.rowOf(leftovers.last())].name);
    QList<qint64> failed;
    QList<qint64> interrupted;
    {
        WorkerResults &results = m_dispatcher.results();
        QMutexLocker locker(&results.lock);
        failed.swap(results.errors);
        interrupted.swap(results.interrupted);
        for (const qint64 id : std::as_const(results.hopeless))
            m_s.hopeless.insert(id);
        results.hopeless.clear();
    }
    m_s.items = interrupted + m_s.items;
    m_marks.flush();
    reportReplacements();
    reportCapped();
    reportWriteErrors();
    m_marks.write(QStringLiteral("UPDATE CaptureTask SET capture = ? WHERE id = ?"),
                  {m_s.count - int(m_s.items.size()) - int(failed.size()), m_s.taskId});
    m_s.isCapture = false;
    m_s.titleSuffix.clear();
    m_run.tellPassEnded(failed);

    bool retryFollows = false;
    bool outputFailed = false;
    if (!failed.isEmpty()) {
        if (!m_s.isClose)
            m_run.setMessage(
                QStringLiteral("共尝试下载@1%1@1个章节，其中有@1%2@1章节未下载成功，尝试无效可换%3。")
                    .arg(m_s.passAttempts)
                    .arg(failed.size())
                    .arg(m_s.singleModeName));
        m_s.items = failed + m_s.items;
        m_s.count = int(m_s.items.size());
        m_s.retryLabels = true;
        retryFollows = m_s.isGO && !m_s.isClose;
    } else if (!m_s.isClose) {
        m_s.retryLabels = false; // nothing failed: the start buttons read "开始" again
        // A retry that a selection's failures started still belongs to the selection while other
        // chapters wait in the queue: the book is not complete, so no output and no end of the run.
        const bool selectionRetry = m_s.part == 0 && m_s.selectionActive && m_s.selectionHadQueue;
        if (m_s.part > 0 || selectionRetry) {
            m_run.setMessage(QStringLiteral("已成功下载@1%1@1个章节。")
                                 .arg(m_s.part > 0 ? m_s.part : m_s.count - int(m_s.items.size())));
        } else {
            m_run.setMessage(QStringLiteral("已成功下载@1%1@1个章节！").arg(m_s.count - int(m_s.items.size())));
            // Finished only with the output in place: a paused or failed output leaves the task
            // startable, so the next start (over an empty queue) produces it.
            const bool produced = outputFinalFile();
            if (m_s.items.isEmpty()) {
                m_s.isOK = produced;
                outputFailed = !produced && m_s.isGO;
            }
        }
    }
    m_s.passEnding = false;
    afterPassEnd(retryFollows, outputFailed);
}

bool PassEnd::outputFinalFile()
{
    if (!m_s.isGO) {
        m_run.setMessage(QStringLiteral("任务已暂停，可以重新进行@2多线程@2或@2单线程@2继续下载！"));
        return false;
    }
    m_run.setMessage(QStringLiteral("开始生成输出文件..."));
    QStringList files;
    files.reserve(m_s.rows.size());
    for (const RunChapter &row : std::as_const(m_s.rows))
        files.append(m_s.chapterPath(row));
    RunOutput result;
    try {
        result = m_s.engine.output(m_s.book, m_s.saveModel, files, m_s.bookName, m_s.code, m_s.bookUrl);
    } catch (const std::exception &e) {
        result.ok = false;
        consoleLine(QStringLiteral("任务 %1 的输出失败：%2").arg(m_s.taskId).arg(QString::fromUtf8(e.what())));
    }
    if (result.ok) {
        m_s.outputMissing = false;
        m_marks.write(QStringLiteral("UPDATE CaptureTask SET filename = ? WHERE id = ?"), {result.path, m_s.taskId});
        m_marks.write(QStringLiteral("INSERT OR REPLACE INTO TaskOutput (task_id, chapters, digest) VALUES (?, ?, ?)"),
                      {m_s.taskId, qsizetype(m_s.rows.size()), outputDigest(m_s)});
    }
    m_run.tellOutput(result.message, result.path);
    return result.ok;
}

void PassEnd::afterPassEnd(bool retryFollows, bool outputFailed)
{
    const bool finishedTask = m_s.isOK && m_s.items.isEmpty() && m_s.part == 0;
    m_s.startEnabled = !m_s.isOK;
    if (m_s.pendingReset) {
        const bool del = m_s.pendingReset == 1;
        m_s.pendingReset = 0;
        m_run.doReset(del);
    }
    m_run.tellControls();
    if (m_s.closeRequested) {
        m_run.tryFinishClose();
        return;
    }
    // A window with a start mode closes when the task is finished, and also when its output
    // could not be written (reported as not finished, so start-all stops there).
    if ((finishedTask || outputFailed) && m_s.startMode != StartManual) {
        m_run.overTask();
        return;
    }
    if (retryFollows) {
        // A Pause or a close handled before this step runs stops it, as at the pass end itself.
        QTimer::singleShot(0, m_timers, [this] {
            if (m_s.isGO && !m_s.isClose)
                m_run.autoCaptureAction();
            else if (m_s.selectionActive && !m_s.isClose)
                m_run.selectionChainEnded();
        });
    } else if (m_s.switchPending) {
        maybeStartSwitch();
    } else if (m_s.pendingStart) {
        const RunState::PendingStart start = *m_s.pendingStart;
        m_s.pendingStart.reset();
        QTimer::singleShot(0, m_timers, [this, start] { m_run.startPass(start.multi, start.part); });
    } else if (m_s.selectionActive) {
        m_run.selectionChainEnded();
    }
}

// ---------------------------------------------------------------- reports of the pass

void PassEnd::reportWriteErrors()
{
    QHash<QString, int> errors;
    {
        WorkerResults &results = m_dispatcher.results();
        QMutexLocker locker(&results.lock);
        errors.swap(results.writeErrors);
    }
    if (m_s.isClose)
        return;
    // The pass-end line counts failures; a chapter fetched whole but not written deserves its reason.
    for (auto it = errors.cbegin(); it != errors.cend(); ++it)
        m_run.setMessage(QStringLiteral("有@1%1@1个章节文件无法写入：@2%2@2").arg(it.value()).arg(it.key()));
}

void PassEnd::reportReplacements()
{
    QList<QPair<qint64, int>> replaced;
    {
        WorkerResults &results = m_dispatcher.results();
        QMutexLocker locker(&results.lock);
        replaced.swap(results.replaced);
    }
    if (replaced.isEmpty() || m_s.isClose)
        return;
    int characters = 0;
    for (const auto &[id, count] : std::as_const(replaced))
        characters += count;
    m_run.setMessage(QStringLiteral("有@1%1@1个字符无法以%2保存，已写作相近字符或“?”（%3）。")
                         .arg(characters)
                         .arg(m_s.code, chapterNames(replaced)));
}

void PassEnd::reportCapped()
{
    QList<QPair<qint64, int>> capped;
    {
        WorkerResults &results = m_dispatcher.results();
        QMutexLocker locker(&results.lock);
        capped.swap(results.capped);
    }
    if (capped.isEmpty() || m_s.isClose)
        return;
    int pages = 0;
    for (const auto &[id, kept] : std::as_const(capped))
        pages = qMax(pages, kept);
    m_run.setMessage(QStringLiteral("有@1%1@1个章节的“下一页”链接超过 %2 页，只捕获了前 %2 页（%3）。")
                         .arg(capped.size())
                         .arg(pages)
                         .arg(chapterNames(capped)));
}

QString PassEnd::chapterNames(const QList<QPair<qint64, int>> &ids) const
{
    QStringList names;
    constexpr int kNamesShown = 5;
    for (const auto &[id, count] : ids) {
        const int r = m_s.rowOf(id);
        if (r >= 0 && names.size() < kNamesShown)
            names.append(m_s.rows[r].name);
    }
    QString where = names.join(QStringLiteral("、"));
    if (ids.size() > names.size())
        where += QStringLiteral("等%1章").arg(ids.size());
    return where;
}

} // namespace tess
