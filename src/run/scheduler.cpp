#include "run/scheduler.h"

#include "base/constants.h"
#include "base/programfolder.h"
#include "storage/database.h"
#include "storage/filewrite.h"
#include "storage/settings.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRunnable>
#include <QSet>
#include <QTimer>
#include <cstdio>

namespace tess {

namespace {
const QString kTitleMulti = QStringLiteral("【多线程下载中】");
// The progress line tells of a slow-down once, and the next chapter's line replaces it; the
// title keeps saying it.
const QString kTitleMultiSlowed = QStringLiteral("【多线程下载中，已为网站自动减速】");
const QString kTitleSingle = QStringLiteral("【单线程下载中】");

void consoleLine(const QString &text)
{
    const QByteArray bytes = (text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

// A host as the user knows it: without the port its scheme implies.
QString shownHost(const QString &pacingKey)
{
    for (const QLatin1String port : {QLatin1String(":80"), QLatin1String(":443")})
        if (pacingKey.endsWith(port))
            return pacingKey.chopped(port.size());
    return pacingKey;
}

// The window thread waits this long at most for a lock on task.db, then retries later: a
// connection of another program holding it must not freeze the window.
constexpr int kWindowBusyMs = 10;
// Marks that could not be written are retried this often, and finishing waits this long for them.
constexpr int kMarkRetryMs = 250;
constexpr qint64 kMarkFinishDeadlineMs = 60000;

bool writeTask(const QString &sql, const QVariantList &values, int busyMs = kWindowBusyMs)
{
    const BusyTimeoutScope quick(busyMs);
    const bool ok = setDatabFromSQL(sql, values, STR_TASK_DB);
    if (!ok)
        consoleLine(QStringLiteral("task.db：%1 执行失败").arg(sql));
    return ok;
}
} // namespace

CaptureScheduler::CaptureScheduler(QObject *parent) : QObject(parent)
{
    setEngine({});
    m_askSwitch = [] { return true; };
    m_markTimer.setSingleShot(true);
    m_markTimer.setInterval(200);
    connect(&m_markTimer, &QTimer::timeout, this, [this] { flushMarks(); });
    // Idle worker threads go soon; a run window keeps none alive after its pass.
    m_pool.setExpiryTimeout(2000);
    // The pacer calls from worker threads; the scheduler hears of it on its own thread (and not
    // at all once it is gone).
    m_pacer->setOnSlotFree([this] { QMetaObject::invokeMethod(this, [this] { dispatch(); }, Qt::QueuedConnection); });
    m_pacer->setOnSlowDown([this](const QString &host, int limit) {
        QMetaObject::invokeMethod(
            this,
            [this, host, limit] {
                m_slowedDown = true;
                if (m_passActive && m_passMulti) {
                    m_titleSuffix = kTitleMultiSlowed;
                    changed();
                }
                if (!m_isClose)
                    setMessage(QStringLiteral("站点@1%1@1限制了访问频率，已自动减为同时下载@1%2@1章，之后逐步恢复。")
                                   .arg(shownHost(host))
                                   .arg(limit));
            },
            Qt::QueuedConnection);
    });
    m_pacer->setOnTooLongWait([this](const QString &host, qint64 seconds) {
        QMetaObject::invokeMethod(
            this,
            [this, host, seconds] {
                if (!m_isClose)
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
    // Workers waiting for a site that pushed back stop waiting at once.
    signalStop();
    // A worker still capturing finishes its chapter; its report is dropped with this object.
    m_pool.waitForDone();
    m_pacer->setOnSlotFree({});
    m_pacer->setOnSlowDown({});
    m_pacer->setOnTooLongWait({});
    if (!flushMarks()) {
        // The last chance for marks still held up: here a wait of the usual length is fine.
        constexpr int kPatientMs = 5000;
        while (!m_pendingWrites.isEmpty() && writeTask(m_pendingWrites.first().sql, m_pendingWrites.first().values, kPatientMs))
            m_pendingWrites.removeFirst();
    }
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
    m_engine = std::move(engine);
}

void CaptureScheduler::signalStop()
{
    m_stop->store(true);
    m_pacer->wakeAll();
}

bool CaptureScheduler::load(qint64 taskId, bool see, int startMode)
{
    m_taskId = taskId;
    m_see = see;
    m_startMode = startMode;
    m_rows.clear();
    m_rowIndex.clear();
    m_items.clear();
    m_complete = 0;
    try {
        const DbRows task = getDatabFromSQL(
            QStringLiteral("SELECT name, save, code, saveModel, url FROM CaptureTask WHERE id = ?"), {taskId}, STR_TASK_DB);
        if (task.isEmpty()) {
            m_lastError = QStringLiteral("任务%1不存在").arg(taskId);
            return false;
        }
        m_bookName = task[0].value(0).toString();
        m_savePath = absoluteInProgramFolder(task[0].value(1).toString());
        m_code = task[0].value(2).toString().trimmed();
        m_saveModel = intFromStr(task[0].value(3));
        m_bookUrl = task[0].value(4).toString();

        const DbRows chapters = getDatabFromSQL(
            QStringLiteral("SELECT id, serial, name, url, complete, filename FROM ChaptersList WHERE task_id = ? ORDER BY id"),
            {taskId}, STR_TASK_DB);
        const int n = int(chapters.size());
        m_rows.reserve(n);
        for (int i = 0; i < n; ++i) {
            const DbRow &r = chapters[i];
            RunChapter row;
            row.id = r.value(0).toLongLong();
            row.serial = r.value(1).toInt();
            row.name = r.value(2).toString();
            row.url = r.value(3).toString();
            row.status = r.value(4).toInt() == 1 ? 1 : 0;
            // The stored name wins: a task that grew past a power of ten keeps the names its
            // files were written under.
            row.filename = r.value(5).toString();
            if (row.filename.isEmpty())
                row.filename = m_engine.chapterFilename(i + 1, n, row.name);
            m_rowIndex.insert(row.id, i);
            if (row.status == 0)
                m_items.append(row.id);
            else
                ++m_complete;
            m_rows.append(row);
        }
    } catch (const DatabaseError &e) {
        m_lastError = QString::fromUtf8(e.what());
        return false;
    }
    m_capturedAtOpening = m_complete;
    m_count = int(m_rows.size());
    m_taskRules = getTaskRules(taskId);
    m_pageNext = getTaskNextTexts(taskId).page;

    // A stored encoding that is not an output encoding falls back to the setting.
    const int code = codeIndex(m_code);
    m_code = code >= 1 ? STRS_COMBOBOX_CODE.at(code)
                       : settings::readText(settings::Key::Code, settings::Reader::RunWindow);
    if (m_saveModel <= 0 || m_saveModel >= STRS_RADIOBUTTON_TEXT_LIST.size())
        m_saveModel = settings::readInt(settings::Key::SaveModel, settings::Reader::RunWindow);
    m_thread = settings::readInt(settings::Key::Thread, settings::Reader::RunWindow);
    m_autoTry = settings::readInt(settings::Key::AutoTry, settings::Reader::RunWindow);
    setFetchLimits(settings::readInt(settings::Key::Timeout, settings::Reader::RunWindow),
                   settings::readInt(settings::Key::TryTime, settings::Reader::RunWindow));
    checkOutputAtOpening();
    m_outputEnabled = m_complete == 0 && !m_see;
    return true;
}

void CaptureScheduler::setFetchLimits(int timeout, int tries)
{
    m_fetchTimeout = qMax(1, timeout);
    m_fetchTries = qMax(0, tries);
    m_rules.timeout = m_fetchTimeout;
    m_rules.tries = m_fetchTries;
}

bool CaptureScheduler::outputInPlace() const
{
    if (m_saveModel == 0 || m_rows.isEmpty())
        return true;
    QString stored;
    try {
        const DbRows rows = getDatabFromSQL(QStringLiteral("SELECT filename FROM CaptureTask WHERE id = ?"), {m_taskId},
                                            STR_TASK_DB);
        if (!rows.isEmpty())
            stored = rows[0].value(0).toString();
    } catch (const DatabaseError &) {
        return true; // unknown: nothing is redone on a guess
    }
    const QFileInfo output(stored);
    return !stored.isEmpty() && output.isFile() && output.size() > 0;
}

void CaptureScheduler::checkOutputAtOpening()
{
    m_outputMissing = false;
    m_openingNote.clear();
    if (!m_items.isEmpty() || m_rows.isEmpty() || outputInPlace())
        return;
    // Every chapter is marked, yet the book is not there: write it from the chapter files, or
    // capture again the chapters whose files are gone too.
    int gone = 0;
    for (RunChapter &row : m_rows) {
        const QFileInfo file(chapterPath(row));
        if (file.isFile() && file.size() > 0)
            continue;
        row.status = 0;
        --m_complete;
        ++gone;
        m_items.append(row.id);
        keepWrite(QStringLiteral("UPDATE ChaptersList SET complete = 0 WHERE id = ?"), {row.id});
    }
    m_complete = qMax(0, m_complete);
    m_outputMissing = true;
    m_see = false;
    // Said when the run begins: nobody listens yet while the task loads.
    if (gone > 0)
        m_openingNote = QStringLiteral("输出文件不存在，且有@1%1@1个章节文件也已不在，这些章节将重新下载。").arg(gone);
    else
        m_openingNote = QStringLiteral("输出文件不存在，将以已下载的章节文件重新生成。");
}

void CaptureScheduler::begin()
{
    if (!m_openingNote.isEmpty())
        setMessage(m_openingNote);
    QTimer::singleShot(m_timings.autoStart, this, [this] { autoCaptureAction(); });
    if (m_startMode == StartManual)
        QTimer::singleShot(m_timings.manualGrace, this, [this] {
            // Only a window that has not captured anything yet asks on closing from now on; a
            // task that finished within the grace time is finished, and closing it asks nothing.
            if (m_passes == 0)
                m_isOK = false;
        });
}

int CaptureScheduler::rowOf(qint64 chapterId) const { return m_rowIndex.value(chapterId, -1); }

QString CaptureScheduler::chapterPath(const RunChapter &row) const
{
    return QDir(m_savePath).filePath(row.filename);
}

bool CaptureScheduler::fileMissing(const RunChapter &row) const { return !QFileInfo(chapterPath(row)).isFile(); }

void CaptureScheduler::setSavePath(const QString &path) { m_savePath = absoluteInProgramFolder(path); }

void CaptureScheduler::setMessage(const QString &line) { emit message(line); }

void CaptureScheduler::setProgressValue(const QString &text, double forced)
{
    double p = forced;
    if (p < 0)
        p = m_count > 0 ? double(m_index + m_complete) / double(m_count) : 1.0;
    p = qBound(0.0, p, 1.0);
    emit progress(int(p * INT_PROGRESSBAR_MAX),
                  QStringLiteral("@1%1%@1 %2").arg(p * 100, 0, 'f', 2).arg(text));
}

void CaptureScheduler::showProgress(const QString &text) { setProgressValue(text); }

// ---------------------------------------------------------------- starting

bool CaptureScheduler::checkSavePath()
{
    if (m_taskRules.size() != 14) {
        const QString line = QStringLiteral("任务的@2捕获规则@2不完整，无法下载！");
        setMessage(line);
        emit startRefused(line);
        return false;
    }
    // Every missing folder of the save path is made: the default path of a new installation
    // does not exist yet.
    QString reason;
    if (!m_savePath.trimmed().isEmpty() && createFolders(QDir::cleanPath(m_savePath), &reason))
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
    m_isOK = false;
    if (!checkSavePath())
        return false;
    if (!resume) {
        m_index = 0;
        m_passFinished = 0;
        m_passSize = int(m_items.size());
        keepWrite(QStringLiteral("UPDATE CaptureTask SET save = ?, saveModel = ?, code = ? WHERE id = ?"),
                  {m_savePath, m_saveModel, m_code, m_taskId});
        m_outputEnabled = false;
        m_rules = CaptureRuleList::fromTaskRules(m_taskRules, m_savePath, m_code);
        m_rules.PageNext = m_pageNext;
        m_rules.contentsUrl = m_bookUrl;
        m_rules.timeout = m_fetchTimeout;
        m_rules.tries = m_fetchTries;
        m_rulesBuilt = true;
        m_freshNext = false;
    }
    m_isCapture = true;
    m_startEnabled = false;
    m_isGO = true;
    return true;
}

void CaptureScheduler::multithreadingStart(int part) { startPass(true, part); }

void CaptureScheduler::generalCaptureStart(int part) { startPass(false, part); }

void CaptureScheduler::startPass(bool multi, int part)
{
    if (m_finished || m_isClose)
        return;
    // A start of the user's own replaces a switch that is still waiting for its delay.
    m_switchPending = false;
    if (m_passActive || m_passEnding) {
        // One pass at a time: this start follows the pass end.
        m_pendingStart = PendingStart{multi, part};
        return;
    }
    const bool resume = !m_isGO && !m_freshNext && m_rulesBuilt;
    if (!captureBeforAction(resume)) {
        changed();
        if (m_selectionActive)
            selectionChainEnded();
        return;
    }
    m_part = part;
    m_passMulti = multi;
    m_passAuto = m_autoStarting;
    m_passActive = true;
    m_passAttempts = 0;
    ++m_passes;
    m_titleSuffix = multi ? (m_slowedDown ? kTitleMultiSlowed : kTitleMulti) : kTitleSingle;
    m_pool.setMaxThreadCount(multi ? m_thread : 1);
    m_stop = std::make_shared<std::atomic<bool>>(false);
    m_pacer->setCeiling(m_thread);
    changed();
    emit passStarted(multi);
    dispatch();
}

// ---------------------------------------------------------------- dispatching

QList<qint64> CaptureScheduler::takeCaptured()
{
    QMutexLocker locker(&m_results->lock);
    QList<qint64> taken;
    taken.swap(m_results->captured);
    return taken;
}

void CaptureScheduler::dispatch()
{
    if (!m_passActive)
        return;
    if (m_inDispatch) {
        m_dispatchAgain = true;
        return;
    }
    m_inDispatch = true;
    do {
        m_dispatchAgain = false;
        const int free = m_passMulti ? m_thread : 1;
        int started = 0;
        while (m_running < free && !m_items.isEmpty() && m_isGO) {
            const qint64 id = m_items.first();
            const RunChapter &next = m_rows[rowOf(id)];
            const bool skip = next.status == 1 && m_part == 0;
            // Its page was refused for what it is (over a cap): fetching it again cannot help.
            const bool hopeless = !skip && m_passAuto && m_hopeless.contains(id);
            // A host that pushed back takes fewer workers at once; the next one starts when one
            // of its slots comes free (a worker ends or waits), not by looking again and again.
            if (!skip && !hopeless && !m_pacer->tryReserve(pacingHost(next.url)))
                break;
            ++m_index;
            if (m_passMulti) {
                std::optional<qint64> done;
                {
                    QMutexLocker locker(&m_results->lock);
                    if (!m_results->captured.isEmpty())
                        done = m_results->captured.takeFirst();
                }
                if (done)
                    reportCaptured(*done, m_rows[rowOf(id)].name);
            }
            m_items.removeFirst();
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
        if (m_passMulti && started > 0)
            analysisCaptureCase();
    } while (m_dispatchAgain && m_passActive);
    m_inDispatch = false;
    if (m_passActive && m_running == 0 && (m_items.isEmpty() || !m_isGO))
        captureOverAction();
}

// A worker: captures one chapter with its own rule list and reports the chapter's id.
class taskThread final : public QRunnable {
public:
    taskThread(CaptureScheduler *parent, qint64 chapterId, QString url, CaptureRuleList rules)
        : chapterId(chapterId), url(std::move(url)), rules(std::move(rules)), parent(parent),
          m_results(parent->m_results), m_capture(parent->m_engine.capture)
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
            if (outcome.writeFailed)
                ++m_results->writeErrors[outcome.error];
            if (!outcome.ok && outcome.deterministic)
                m_results->hopeless.append(chapterId);
        }
        // The scheduler's destructor waits for every worker, so `parent` is alive here.
        CaptureScheduler *scheduler = parent;
        QMetaObject::invokeMethod(scheduler, [scheduler] { scheduler->onWorkerDone(); }, Qt::QueuedConnection);
    }

    const qint64 chapterId;
    const QString url;
    const CaptureRuleList rules;
    CaptureScheduler *const parent;

private:
    const std::shared_ptr<CaptureScheduler::Results> m_results;
    const std::function<ChapterCapture(const QString &, const CaptureRuleList &)> m_capture;
};

void CaptureScheduler::startWorker(qint64 chapterId)
{
    const RunChapter &row = m_rows[rowOf(chapterId)];
    ++m_running;
    // Next-page links that lead to the following chapter end this one.
    const int index = rowOf(chapterId);
    const QString nextChapter = index + 1 < m_rows.size() ? m_rows[index + 1].url : QString();
    CaptureRuleList rules = m_rules.forChapter(row.filename, nextChapter);
    // The dispatcher has reserved the host's slot for this worker.
    rules.control = std::make_shared<FetchControl>(m_pacer, pacingHost(row.url), m_stop, true, m_timings.backoffBase);
    m_pool.start(new taskThread(this, chapterId, row.url, std::move(rules)));
}

void CaptureScheduler::onWorkerDone()
{
    --m_running;
    ++m_passFinished;
    ++m_passAttempts;
    if (!m_passMulti) {
        for (const qint64 id : takeCaptured())
            reportCaptured(id, m_rows[rowOf(id)].name);
    } else {
        analysisCaptureCase();
    }
    dispatch();
}

qint64 CaptureScheduler::updateCaptureFileSize(qint64 chapterId)
{
    const int r = rowOf(chapterId);
    if (r < 0)
        return -1;
    RunChapter &row = m_rows[r];
    const QFileInfo file(chapterPath(row));
    // A chapter's text is never empty: an empty file is a write that did not complete.
    if (!file.isFile() || file.size() == 0)
        return -1;
    row.status = 1;
    // Marks are written in batches: one connection per chapter would hold up the window thread
    // at high thread counts. A mark follows its file, so a crash only loses marks, never files.
    m_pendingMarks.append(chapterId);
    if (!m_markTimer.isActive())
        m_markTimer.start();
    return file.size();
}

void CaptureScheduler::reportCaptured(qint64 chapterId, const QString &text)
{
    if (m_isClose) {
        emit chapterReported(chapterId, updateCaptureFileSize(chapterId), false);
        return;
    }
    setProgressValue(text);
    emit chapterReported(chapterId, updateCaptureFileSize(chapterId), true);
}

bool CaptureScheduler::flushMarks()
{
    m_markTimer.stop();
    // Marks join the queue of task.db writes at this point, so every write lands in the order it
    // was made (a reset's "not complete" never overtakes an earlier mark, nor the reverse).
    while (!m_pendingMarks.isEmpty()) {
        const QList<qint64> batch = m_pendingMarks.mid(0, INT_SQL_IDS_PER_STATEMENT);
        QVariantList values;
        for (const qint64 id : batch)
            values.append(id);
        m_pendingWrites.append(
            {QStringLiteral("UPDATE ChaptersList SET complete = 1 WHERE id IN (%1)").arg(sqlPlaceholders(batch.size())),
             values, int(batch.size())});
        m_pendingMarks.remove(0, batch.size());
    }
    // While task.db is held, one short try per retry interval: many tries in a row would add up
    // to a stall of the window thread.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!m_pendingWrites.isEmpty() && m_lastWriteFailure >= 0 && now - m_lastWriteFailure < kMarkRetryMs) {
        m_markTimer.start(int(kMarkRetryMs - (now - m_lastWriteFailure)));
        return false;
    }
    while (!m_pendingWrites.isEmpty()) {
        const PendingWrite &next = m_pendingWrites.first();
        if (!writeTask(next.sql, next.values)) {
            // Kept and tried again: a dropped mark would have the chapter fetched once more.
            m_lastWriteFailure = QDateTime::currentMSecsSinceEpoch();
            m_markTimer.start(kMarkRetryMs);
            return false;
        }
        m_pendingWrites.removeFirst();
    }
    m_lastWriteFailure = -1;
    m_markTimer.setInterval(200);
    return true;
}

void CaptureScheduler::keepWrite(const QString &sql, const QVariantList &values)
{
    flushMarks();
    m_pendingWrites.append({sql, values, 0});
    flushMarks();
}



int CaptureScheduler::pendingMarks() const
{
    int n = int(m_pendingMarks.size());
    for (const PendingWrite &w : m_pendingWrites)
        n += w.marks;
    return n;
}

void CaptureScheduler::reportWriteErrors()
{
    QHash<QString, int> errors;
    {
        QMutexLocker locker(&m_results->lock);
        errors.swap(m_results->writeErrors);
    }
    if (m_isClose)
        return;
    // The pass-end line counts failures; a chapter fetched whole but not written deserves its reason.
    for (auto it = errors.cbegin(); it != errors.cend(); ++it)
        setMessage(QStringLiteral("有@1%1@1个章节文件无法写入：@2%2@2").arg(it.value()).arg(it.key()));
}

void CaptureScheduler::reportReplacements()
{
    QList<QPair<qint64, int>> replaced;
    {
        QMutexLocker locker(&m_results->lock);
        replaced.swap(m_results->replaced);
    }
    if (replaced.isEmpty() || m_isClose)
        return;
    int characters = 0;
    QStringList names;
    constexpr int kNamesShown = 5;
    for (const auto &[id, count] : std::as_const(replaced)) {
        characters += count;
        const int r = rowOf(id);
        if (r >= 0 && names.size() < kNamesShown)
            names.append(m_rows[r].name);
    }
    QString where = names.join(QStringLiteral("、"));
    if (replaced.size() > names.size())
        where += QStringLiteral("等%1章").arg(replaced.size());
    setMessage(QStringLiteral("有@1%1@1个字符无法以%2保存，已写作相近字符或“?”（%3）。")
                   .arg(characters)
                   .arg(m_code, where));
}

// ---------------------------------------------------------------- smart mode

bool CaptureScheduler::isAnalysisNow() const
{
    if (m_startMode == StartMulti || m_isAnalysised || !m_isGO)
        return false;
    // Judged on chapters that have finished, not on those taken from the queue: only finished
    // ones can have failed, and with many workers most of the taken ones are still running
    // (with 10 workers, at most 6 of the first 16 taken have finished).
    const int left = int(m_items.size());
    const int finished = m_passFinished;
    if (m_passSize > 0 && m_passSize <= INT_INTELLIGENCE_CHAPTER_MIN && finished >= m_passSize)
        return true; // a pass too short to reach the point is judged when it is all done
    return (left <= INT_INTELLIGENCE_CHAPTER_COUNT && finished > INT_INTELLIGENCE_CHAPTER_MIN) ||
           finished > INT_INTELLIGENCE_CHAPTER_MAX;
}

void CaptureScheduler::analysisCaptureCase()
{
    if (!isAnalysisNow())
        return;
    m_isAnalysised = true;
    int failed = 0;
    {
        QMutexLocker locker(&m_results->lock);
        failed = int(m_results->errors.size());
    }
    if (failed < INT_INTELLIGENCE_CHAPTER_ERR)
        return;
    if (m_startMode == StartManual && !(m_askSwitch && m_askSwitch()))
        return;
    switchToSingle();
}

void CaptureScheduler::switchToSingle()
{
    m_isGO = false;
    m_switchPending = true;
    m_switchDelayDone = m_startMode == StartManual;
    if (!m_switchDelayDone) {
        QTimer::singleShot(m_timings.smartSwitch, this, [this] {
            m_switchDelayDone = true;
            maybeStartSwitch();
        });
    }
}

void CaptureScheduler::maybeStartSwitch()
{
    if (!m_switchPending || !m_switchDelayDone || m_passActive || m_passEnding)
        return;
    m_switchPending = false;
    generalCaptureStart(0);
}

// ---------------------------------------------------------------- pass end

void CaptureScheduler::captureOverAction()
{
    m_passActive = false;
    m_passEnding = true;
    const QList<qint64> leftovers = takeCaptured();
    for (const qint64 id : leftovers)
        emit chapterReported(id, updateCaptureFileSize(id), false);
    // Chapters that finished after the last dispatch still move the bar, so a finished pass
    // does not leave it where the last dispatch was; the pass-end line follows at once.
    if (!leftovers.isEmpty() && !m_isClose)
        setProgressValue(QString());
    QList<qint64> failed;
    QList<qint64> interrupted;
    {
        QMutexLocker locker(&m_results->lock);
        failed.swap(m_results->errors);
        interrupted.swap(m_results->interrupted);
        for (const qint64 id : std::as_const(m_results->hopeless))
            m_hopeless.insert(id);
        m_results->hopeless.clear();
    }
    m_items = interrupted + m_items;
    flushMarks();
    reportReplacements();
    reportWriteErrors();
    keepWrite(QStringLiteral("UPDATE CaptureTask SET capture = ? WHERE id = ?"),
              {m_count - int(m_items.size()) - int(failed.size()), m_taskId});
    m_isCapture = false;
    m_titleSuffix.clear();
    emit passEnded(failed);

    bool retryFollows = false;
    bool outputFailed = false;
    if (!failed.isEmpty()) {
        if (!m_isClose)
            setMessage(QStringLiteral("共尝试下载@1%1@1个章节，其中有@1%2@1章节未下载成功，尝试无效可换【@2普通下载@2】。")
                           .arg(m_passAttempts)
                           .arg(failed.size()));
        m_items = failed + m_items;
        m_count = int(m_items.size());
        m_retryLabels = true;
        retryFollows = m_isGO && !m_isClose;
    } else if (!m_isClose) {
        m_retryLabels = false; // nothing failed: the start buttons read "开始" again
        // A retry that a selection's failures started still belongs to the selection while other
        // chapters wait in the queue: the book is not complete, so no output and no end of the run.
        const bool selectionRetry = m_part == 0 && m_selectionActive && m_selectionHadQueue;
        if (m_part > 0 || selectionRetry) {
            setMessage(QStringLiteral("已成功下载@1%1@1个章节。").arg(m_part > 0 ? m_part : m_count - int(m_items.size())));
        } else {
            setMessage(QStringLiteral("已成功下载@1%1@1个章节！").arg(m_count - int(m_items.size())));
            // Finished only with the output in place: a paused or failed output leaves the task
            // startable, so the next start (over an empty queue) produces it.
            const bool produced = outputFinalFile();
            if (m_items.isEmpty()) {
                m_isOK = produced;
                outputFailed = !produced && m_isGO;
            }
        }
    }
    m_passEnding = false;
    afterPassEnd(retryFollows, outputFailed);
}

bool CaptureScheduler::outputFinalFile()
{
    if (!m_isGO) {
        setMessage(QStringLiteral("任务已暂停，可以重新进行@2多线程@2或@2单线程@2继续下载！"));
        return false;
    }
    setMessage(QStringLiteral("开始生成输出文件..."));
    QStringList files;
    files.reserve(m_rows.size());
    for (const RunChapter &row : std::as_const(m_rows))
        files.append(chapterPath(row));
    RunOutput result;
    try {
        result = m_engine.output(m_saveModel, files, m_bookName, m_code, m_bookUrl);
    } catch (const std::exception &e) {
        result.ok = false;
        consoleLine(QStringLiteral("任务 %1 的输出失败：%2").arg(m_taskId).arg(QString::fromUtf8(e.what())));
    }
    if (result.ok) {
        m_outputMissing = false;
        keepWrite(QStringLiteral("UPDATE CaptureTask SET filename = ? WHERE id = ?"), {result.path, m_taskId});
    }
    emit outputWritten(result.message, result.path);
    return result.ok;
}

void CaptureScheduler::afterPassEnd(bool retryFollows, bool outputFailed)
{
    const bool finishedTask = m_isOK && m_items.isEmpty() && m_part == 0;
    m_startEnabled = !m_isOK;
    if (m_pendingReset) {
        const bool del = m_pendingReset == 1;
        m_pendingReset = 0;
        doReset(del);
    }
    changed();
    if (m_closeRequested) {
        tryFinishClose();
        return;
    }
    // A window with a start mode closes when the task is finished, and also when its output
    // could not be written (reported as not finished, so start-all stops there).
    if ((finishedTask || outputFailed) && m_startMode != StartManual) {
        overTask();
        return;
    }
    if (retryFollows) {
        // A Pause or a close handled before this step runs stops it, as at the pass end itself.
        QTimer::singleShot(0, this, [this] {
            if (m_isGO && !m_isClose)
                autoCaptureAction();
            else if (m_selectionActive && !m_isClose)
                selectionChainEnded();
        });
    } else if (m_switchPending) {
        maybeStartSwitch();
    } else if (m_pendingStart) {
        const PendingStart start = *m_pendingStart;
        m_pendingStart.reset();
        QTimer::singleShot(0, this, [this, start] { startPass(start.multi, start.part); });
    } else if (m_selectionActive) {
        selectionChainEnded();
    }
}

void CaptureScheduler::selectionChainEnded()
{
    m_selectionActive = false;
    if (!m_selectionHadQueue)
        return;
    rebuildQueueFromRows();
    m_isGO = false;
    m_isCapture = false;
    // With nothing left to queue the book still lacks its output: a start over the empty queue
    // produces it, so the buttons stay available until the run has finished.
    m_startEnabled = !m_items.isEmpty() || !m_isOK;
    changed();
}

void CaptureScheduler::rebuildQueueFromRows()
{
    flushMarks();
    m_items.clear();
    for (RunChapter &row : m_rows) {
        if (row.status == 1 && fileMissing(row)) {
            // Its file went away: it is captured again like any missing chapter.
            row.status = 0;
            --m_complete;
            keepWrite(QStringLiteral("UPDATE ChaptersList SET complete = 0 WHERE id = ?"), {row.id});
            emit rowStatusChanged(row.id);
        }
        if (row.status == 0)
            m_items.append(row.id);
    }
    m_complete = qMax(0, m_complete);
}

// ---------------------------------------------------------------- retries, pause, reset, selection

void CaptureScheduler::autoCaptureAction()
{
    if (m_finished || m_isClose)
        return;
    if (m_tryTimc < m_autoTry) {
        ++m_tryTimc;
        m_autoStarting = true;
        if (m_startMode == StartSmart || m_startMode == StartMulti)
            multithreadingStart(0);
        else if (m_startMode == StartSingle)
            generalCaptureStart(0);
        else if (m_selectionActive)
            selectionChainEnded();
        m_autoStarting = false;
        return;
    }
    m_isOK = false;
    requestFinish();
}

void CaptureScheduler::stop()
{
    signalStop();
    m_isGO = false;
    m_isCapture = false;
    m_switchPending = false;
    m_pendingStart.reset();
    m_titleSuffix.clear();
    if (!m_passActive && !m_isOK)
        m_startEnabled = true;
    changed();
}

void CaptureScheduler::recaptureBook(bool deleteFiles)
{
    if (m_finished)
        return;
    m_isRecapture = true;
    stop();
    if (m_passActive || m_passEnding) {
        m_pendingReset = deleteFiles ? 1 : 2;
        return;
    }
    doReset(deleteFiles);
}

void CaptureScheduler::doReset(bool deleteFiles)
{
    flushMarks();
    if (deleteFiles)
        deleteChapterFile(m_taskId, 0);
    keepWrite(QStringLiteral("UPDATE ChaptersList SET complete = 0 WHERE task_id = ?"), {m_taskId});
    m_complete = 0;
    m_items.clear();
    for (RunChapter &row : m_rows) {
        row.status = 0;
        m_items.append(row.id);
    }
    m_count = int(m_items.size());
    m_see = false;
    m_outputEnabled = true;
    m_startEnabled = true;
    m_retryLabels = false;
    m_freshNext = true;
    m_selectionActive = false;
    emit resetDone();
    changed();
    setProgressValue(QStringLiteral("已将任务重置，请选择合适的方式下载！"), 0);
}

void CaptureScheduler::onCaptureSelectionChapters(const QList<qint64> &selectedIds, int mode, bool forced)
{
    if (m_finished || m_passActive || m_passEnding || m_isClose)
        return;
    const QSet<qint64> selected(selectedIds.begin(), selectedIds.end());
    QList<int> picked;
    QList<int> missing; // complete rows whose file is gone
    bool any = false;
    for (int i = 0; i < m_rows.size(); ++i) {
        const RunChapter &row = m_rows[i];
        if (!selected.contains(row.id))
            continue;
        any = true;
        // A complete row without its file is incomplete again, forced or not: should its capture
        // fail, it must not stay marked complete.
        if (row.status == 1 && fileMissing(row)) {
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
    m_selectionHadQueue = !m_items.isEmpty();
    flushMarks();
    for (const int i : std::as_const(missing)) {
        m_rows[i].status = 0;
        --m_complete;
        keepWrite(QStringLiteral("UPDATE ChaptersList SET complete = 0 WHERE id = ?"), {m_rows[i].id});
        emit rowStatusChanged(m_rows[i].id);
    }
    m_complete = qMax(0, m_complete);
    m_items.clear();
    for (const int i : std::as_const(picked))
        m_items.append(m_rows[i].id);
    m_selectionActive = true;
    startPass(mode == 0, int(picked.size()));
}

// ---------------------------------------------------------------- closing

void CaptureScheduler::confirmClose()
{
    signalStop();
    m_isClose = true;
    m_isGO = false;
    m_isCapture = false;
    m_switchPending = false;
    m_pendingStart.reset();
    if (m_closeRequested)
        return;
    m_closeRequested = true;
    QTimer::singleShot(m_timings.closeDelay, this, [this] {
        m_closeDelayDone = true;
        tryFinishClose();
    });
}

void CaptureScheduler::closeNow() { requestFinish(); }

void CaptureScheduler::requestFinish()
{
    if (m_passActive || m_passEnding) {
        signalStop();
        m_isClose = true;
        m_isGO = false;
        m_isCapture = false;
        m_closeRequested = true;
        m_closeDelayDone = true;
        return;
    }
    overTask();
}

void CaptureScheduler::tryFinishClose()
{
    if (m_closeRequested && m_closeDelayDone && !m_passActive && !m_passEnding)
        overTask();
}

void CaptureScheduler::overTask()
{
    if (m_finished)
        return;
    if (!flushMarks()) {
        // task.db is held by another connection: the run ends once its marks are in, so that no
        // captured chapter is fetched again; the window keeps working meanwhile.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (m_finishWaitStarted < 0) {
            m_finishWaitStarted = now;
            setMessage(QStringLiteral("@2task.db@2正被其他程序占用，等待写入@1%1@1个章节的完成标记...")
                           .arg(pendingMarks()));
        }
        if (now - m_finishWaitStarted < kMarkFinishDeadlineMs) {
            QTimer::singleShot(kMarkRetryMs, this, [this] { overTask(); });
            return;
        }
        setMessage(QStringLiteral("@1%1@1个章节的完成标记未能写入@2task.db@2，下次运行时将重新下载这些章节。")
                       .arg(pendingMarks()));
    }
    m_finished = true;
    if (!m_see) {
        try {
            const DbRows rows = getDatabFromSQL(
                QStringLiteral("SELECT COUNT(*) FROM ChaptersList WHERE task_id = ? AND complete = 1"), {m_taskId},
                STR_TASK_DB);
            const int captured = rows.isEmpty() ? 0 : rows[0].value(0).toInt();
            if (captured > 0)
                setDatabFromSQL(QStringLiteral("UPDATE log SET capture = ? WHERE task_id = ?"), {captured, m_taskId},
                                STR_SETUP_DB);
        } catch (const DatabaseError &e) {
            consoleLine(QStringLiteral("任务 %1 的下载记录：%2").arg(m_taskId).arg(QString::fromUtf8(e.what())));
        }
    }
    emit finished(m_isOK);
}

} // namespace tess
