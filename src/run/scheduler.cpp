#include "run/scheduler.h"

#include "base/programfolder.h"
#include "run/runbook.h"
#include "storage/filewrite.h"
#include "storage/settings.h"

#include <QFile>
#include <QTimer>
#include <algorithm>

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
} // namespace

CaptureScheduler::CaptureScheduler(QObject *parent) : QObject(parent)
{
    setEngine({});
    m_s.askSwitch = [] { return true; };
    // A read-only or full task.db is told at once: the chapters captured from here on could not
    // be marked.
    m_marks.setOnFatal([this](const QString &reason) { marksFailed(reason); });
    // The pacer calls from worker threads; the scheduler hears of it on its own thread (and not
    // at all once it is gone).
    m_dispatcher.setOnSlowDown([this](const QString &host, int limit) {
        QMetaObject::invokeMethod(
            this,
            [this, host, limit] {
                m_s.slowedDown = true;
                m_s.slowDownNote = QStringLiteral("站点@1%1@1限制了访问频率，已自动减为同时下载@1%2@1章，之后逐步恢复。")
                                       .arg(shownHost(host))
                                       .arg(limit);
                if (m_s.passActive && m_s.passMulti)
                    m_s.titleSuffix = kTitleMultiSlowed;
                changed();
                if (!m_s.isClose)
                    setMessage(m_s.slowDownNote);
            },
            Qt::QueuedConnection);
    });
    m_dispatcher.setOnTooLongWait([this](const QString &host, qint64 seconds) {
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
        engine.output = [](const BookInfo &, int, const QStringList &, const QString &, const QString &, const QString &) {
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
    m_lockRefused = false;
    if (!see && !takeLock(taskId))
        return false;
    if (!readRunBook(m_s, taskId, m_lastError))
        return false;
    setFetchLimits(settings::readInt(settings::Key::Timeout, settings::Reader::RunWindow),
                   settings::readInt(settings::Key::TryTime, settings::Reader::RunWindow));
    checkOutputAtOpening(m_s, m_marks);
    // A view that turned into a run (the output is missing) writes like any run.
    if (see && !m_s.see && !takeLock(taskId))
        return false;
    m_s.outputEnabled = m_s.complete == 0 && !m_s.see;
    return true;
}

bool CaptureScheduler::takeLock(qint64 taskId)
{
    m_lock = lockTask(taskId, QStringLiteral("下载"));
    if (m_lock.held())
        return true;
    m_lockRefused = m_lock.busy();
    m_lastError = taskLockRefusal(taskId, m_lock);
    return false;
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

bool CaptureScheduler::probeSaveFolder()
{
    // One small write tells a read-only or full folder before a single page is fetched.
    const QString probe = QDir(m_s.savePath).filePath(QStringLiteral(".tessarine-write-test"));
    QFile file(probe);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write("ok", 2) == 2 && file.flush();
    const QString reason = file.errorString();
    file.close();
    QFile::remove(probe);
    if (written)
        return true;
    failRun(QStringLiteral("@2保存文件夹@2无法写入：@1%1@1（%2），未开始下载。").arg(QDir::toNativeSeparators(m_s.savePath), reason));
    return false;
}

void CaptureScheduler::requeueMissingFiles()
{
    // Files deleted since the last pass (the save folder emptied by hand) are captured again now,
    // not after the window is opened anew; unless the save model removed them after an output
    // that is still in place.
    QList<int> gone;
    for (int i = 0; i < m_s.rows.size(); ++i)
        if (m_s.rows[i].status == 1 && m_s.fileMissing(m_s.rows[i]))
            gone.append(i);
    // (task.db is read only then: the window thread never waits for it on the common path.)
    if (gone.isEmpty() || (modelDeletesChapterFiles(m_s.saveModel) && outputCurrent(m_s)))
        return;
    QList<qint64> again;
    for (const int i : std::as_const(gone)) {
        markFileGone(m_s.rows[i]);
        again.append(m_s.rows[i].id);
    }
    if (again.isEmpty())
        return;
    m_s.complete = qMax(0, m_s.complete);
    QList<qint64> items = m_s.items + again;
    std::sort(items.begin(), items.end(), [this](qint64 a, qint64 b) { return m_s.rowOf(a) < m_s.rowOf(b); });
    items.erase(std::unique(items.begin(), items.end()), items.end());
    m_s.items = items;
    setMessage(QStringLiteral("有@1%1@1个已下载章节的文件已不在，将重新下载。").arg(again.size()));
}

void CaptureScheduler::markFileGone(RunChapter &row)
{
    row.status = 0;
    --m_s.complete;
    m_marks.write(QStringLiteral("UPDATE ChaptersList SET complete = 0 WHERE id = ?"), {row.id});
    emit rowStatusChanged(row.id);
}

void CaptureScheduler::failRun(const QString &line)
{
    m_s.runFailed = true;
    m_s.isOK = false;
    stop();
    setMessage(line);
    emit startRefused(line);
    // A window opened to start closes as after any failed run, once its pass has ended; a manual
    // one stays for the user to mend the fault and start again.
    if (m_s.startMode != StartManual)
        QTimer::singleShot(0, this, [this] { requestFinish(); });
}

void CaptureScheduler::marksFailed(const QString &reason)
{
    if (m_s.runFailed)
        return;
    failRun(QStringLiteral("@2task.db@2无法写入：@1%1@1，已停止下载。").arg(reason));
}

void CaptureScheduler::chapterWriteFailed(const QString &reason)
{
    if (m_s.runFailed)
        return;
    failRun(QStringLiteral("章节文件无法写入@2保存文件夹@2：@1%1@1，已停止下载，请检查磁盘后再试。").arg(reason));
}

bool CaptureScheduler::captureBeforAction(bool resume)
{
    m_s.isOK = false;
    if (!checkSavePath())
        return false;
    // A start of the user's own tries again after a fault; the automatic steps do not.
    if (m_s.runFailed && m_s.autoStarting)
        return false;
    m_s.runFailed = false;
    if (!resume && !probeSaveFolder())
        return false;
    if (!resume) {
        if (!m_s.selectionActive)
            requeueMissingFiles();
        m_s.index = 0;
        m_s.passFinished = 0;
        m_s.passSize = int(m_s.items.size());
        m_marks.write(QStringLiteral("UPDATE CaptureTask SET save = ?, saveModel = ?, code = ? WHERE id = ?"),
                      {m_s.savePath, m_s.saveModel, m_s.code, m_s.taskId});
        if (!m_marks.fatalError().isEmpty()) {
            marksFailed(m_marks.fatalError());
            return false;
        }
        m_s.outputEnabled = false;
        m_s.rules = CaptureRuleList::fromTaskRules(m_s.taskRules, m_s.savePath, m_s.code);
        m_s.rules.PageNext = m_s.pageNext;
        m_s.rules.contentsUrl = m_s.bookUrl;
        m_s.rules.images = m_s.book.stored && m_s.book.images;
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

} // namespace tess
