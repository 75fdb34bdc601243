#pragma once
// Stored tasks and a scripted capture engine for the scheduler's tests.

#include "base/constants.h"
#include "run/scheduler.h"
#include "storage/database.h"
#include "storage/schema.h"
#include "support/testfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <functional>

namespace tess::test {

inline QString fakeFilename(int index, int count, const QString &name)
{
    return QStringLiteral("%1 %2.txt").arg(index, QString::number(count).size(), 10, QLatin1Char('0')).arg(name);
}

struct StoredTask {
    qint64 id = 0;
    QList<qint64> chapters;
};

// A task of `n` chapters with addresses `base` + "/c<i>.html"; chapters whose position (1-based)
// is in `done` are complete and get a file in `save`.
inline StoredTask storeTask(int n, const QString &save, const QString &base = QStringLiteral("http://127.0.0.1:1"),
                            const QList<int> &done = {}, int saveModel = 0, const QString &code = QStringLiteral("UTF-8"),
                            const QString &bookName = QStringLiteral("测试书"))
{
    schema::createSetupTable();
    schema::createLogTable();
    schema::createTaskTablesAtStartup();
    StoredTask task;
    setDatabFromSQL(QStringLiteral("INSERT INTO CaptureTask (chapter, name, url, code, save, saveModel) VALUES (?, ?, ?, ?, ?, ?)"),
                    {n, bookName, base + QStringLiteral("/index.html"), code, save, saveModel}, STR_TASK_DB);
    task.id = getDataTableLastId(QStringLiteral("CaptureTask"), STR_TASK_DB);
    QList<DbStatement> rows;
    for (int i = 1; i <= n; ++i) {
        const QString name = QStringLiteral("第%1章").arg(i);
        const QString file = fakeFilename(i, n, name);
        const int complete = done.contains(i) ? 1 : 0;
        rows.append({QStringLiteral("INSERT INTO ChaptersList (task_id, serial, name, url, complete, filename) VALUES (?, ?, ?, ?, ?, ?)"),
                     {task.id, i, name, base + QStringLiteral("/c%1.html").arg(i), complete, file}});
        if (complete)
            writeFile(QDir(save).filePath(file), "正文" + QByteArray::number(i));
    }
    const QString ruleSql = QStringLiteral(
        "INSERT INTO CaptureSetup (task_id, type, model, name, arrt, code, value, regular) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    rows.append({ruleSql, {task.id, 0, 0, "ul", "", "UTF-8", "", 0}});
    rows.append({ruleSql, {task.id, 1, 2, "", "id", "UTF-8", "content", 0}});
    rows.append({ruleSql, {task.id, 2, 0, "h1", "", "", "", 0}});
    rows.append({ruleSql, {task.id, 3, 1, "0", "", "", "", 0}});
    rows.append({ruleSql, {task.id, 4, 0, "0", "0", "", "", 0}});
    setDatabInTransaction(rows, STR_TASK_DB);
    const DbRows ids = getDatabFromSQL(QStringLiteral("SELECT id FROM ChaptersList WHERE task_id = ? ORDER BY id"), {task.id},
                                       STR_TASK_DB);
    for (const DbRow &r : ids)
        task.chapters.append(r.value(0).toLongLong());
    setDatabFromSQL(QStringLiteral("INSERT INTO log (task_id, url, name, time, savepath, chapter, capture) VALUES (?, ?, ?, ?, ?, ?, 0)"),
                    {task.id, base, bookName, "2026-01-01", save, n});
    return task;
}

inline QList<int> storedComplete(qint64 taskId)
{
    QList<int> flags;
    for (const DbRow &r : getDatabFromSQL(QStringLiteral("SELECT complete FROM ChaptersList WHERE task_id = ? ORDER BY id"),
                                          {taskId}, STR_TASK_DB))
        flags.append(r.value(0).toInt());
    return flags;
}

inline QVariant taskValue(qint64 taskId, const QString &column)
{
    const DbRows rows = getDatabFromSQL(QStringLiteral("SELECT %1 FROM CaptureTask WHERE id = ?").arg(column), {taskId},
                                        STR_TASK_DB);
    return rows.isEmpty() ? QVariant() : rows[0].value(0);
}

// A capture engine that writes chapter files itself and records what it was handed.
class FakeSite {
public:
    // Decides a capture: true succeeds. Gets the address and whether another capture was running.
    std::function<bool(const QString &url, bool othersRunning)> decide = [](const QString &, bool) { return true; };
    int workMs = 0;            // time a capture takes (on the worker thread)
    QSemaphore *gate = nullptr; // when set, every capture waits for one permit

    std::atomic<int> inFlight{0};
    std::atomic<int> maxInFlight{0};
    std::atomic<int> finished{0};

    struct Call {
        QString url;
        QVariantList rules;
        int finishedBefore = 0;
        CaptureRuleList full; // with what lies beside the 17 values

    };
    QList<Call> calls() const
    {
        QMutexLocker l(&m_lock);
        return m_calls;
    }
    int outputs = 0;
    QList<int> outputModels;

    RunEngine engine()
    {
        RunEngine e;
        e.capture = [this](const QString &url, const CaptureRuleList &rules) { return capture(url, rules); };
        e.output = [this](const BookInfo &, int model, const QStringList &files, const QString &name, const QString &,
                          const QString &) {
            ++outputs;
            outputModels.append(model);
            const QString path = QFileInfo(files.value(0)).absolutePath() + u'/' + name + QStringLiteral(".txt");
            return RunOutput{QStringLiteral("已将所有章节合并到一文本文件中。"), path, true};
        };
        e.chapterFilename = fakeFilename;
        return e;
    }

private:
    bool capture(const QString &url, const CaptureRuleList &rules)
    {
        const int now = ++inFlight;
        int seen = maxInFlight.load();
        while (now > seen && !maxInFlight.compare_exchange_weak(seen, now)) {
        }
        {
            QMutexLocker l(&m_lock);
            m_calls.append({url, rules.toList(), finished.load(), rules});
        }
        const bool others = now > 1;
        if (gate)
            gate->acquire();
        if (workMs > 0)
            QThread::msleep(workMs); // stands for the network, on the worker thread
        bool ok = decide(url, others);
        if (ok)
            ok = writeFile(QDir(rules.save).filePath(rules.filename), "正文");
        --inFlight;
        ++finished;
        return ok;
    }
    mutable QMutex m_lock;
    QList<Call> m_calls;
};

} // namespace tess::test
