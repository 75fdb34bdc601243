#include "run/markswriter.h"

#include "base/console.h"
#include "base/constants.h"
#include "storage/database.h"

#include <QDateTime>

namespace tess {

namespace {
// The window thread waits this long at most for a lock on task.db, then retries later: a
// connection of another program holding it must not freeze the window.
constexpr int kWindowBusyMs = 10;
// Marks that could not be written are retried this often.
constexpr int kRetryMs = 250;
// Marks are gathered this long before they are written.
constexpr int kBatchMs = 200;

bool writeTask(const QString &sql, const QVariantList &values, int busyMs = kWindowBusyMs)
{
    const BusyTimeoutScope quick(busyMs);
    const bool ok = setDatabFromSQL(sql, values, STR_TASK_DB);
    if (!ok)
        consoleLine(QStringLiteral("task.db：%1 执行失败").arg(sql));
    return ok;
}
} // namespace

MarksWriter::MarksWriter(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kBatchMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { flush(); });
}

MarksWriter::~MarksWriter()
{
    if (flush())
        return;
    // The last chance for marks still held up: here a wait of the usual length is fine.
    constexpr int kPatientMs = 5000;
    while (!m_pendingWrites.isEmpty() && writeTask(m_pendingWrites.first().sql, m_pendingWrites.first().values, kPatientMs))
        m_pendingWrites.removeFirst();
}

void MarksWriter::mark(qint64 chapterId)
{
    // Marks are written in batches: one connection per chapter would hold up the window thread
    // at high thread counts. A mark follows its file, so a crash only loses marks, never files.
    m_pendingMarks.append(chapterId);
    if (!m_timer.isActive())
        m_timer.start();
}

bool MarksWriter::flush()
{
    m_timer.stop();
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
    if (!m_pendingWrites.isEmpty() && m_lastFailure >= 0 && now - m_lastFailure < kRetryMs) {
        m_timer.start(int(kRetryMs - (now - m_lastFailure)));
        return false;
    }
    while (!m_pendingWrites.isEmpty()) {
        const PendingWrite &next = m_pendingWrites.first();
        if (!writeTask(next.sql, next.values)) {
            m_lastFailure = QDateTime::currentMSecsSinceEpoch();
            if (lastDbFailure() != DbFailure::Busy) {
                // Kept, so that a later flush (at the end) may still land them, but not retried.
                const bool first = m_fatal.isEmpty();
                m_fatal = lastDbFailureText();
                if (first && m_onFatal)
                    m_onFatal(m_fatal);
                return false;
            }
            // Kept and tried again: a dropped mark would have the chapter fetched once more.
            m_timer.start(kRetryMs);
            return false;
        }
        m_pendingWrites.removeFirst();
    }
    m_lastFailure = -1;
    m_fatal.clear();
    m_timer.setInterval(kBatchMs);
    return true;
}

void MarksWriter::write(const QString &sql, const QVariantList &values)
{
    flush();
    m_pendingWrites.append({sql, values, 0});
    flush();
}

int MarksWriter::pendingMarks() const
{
    int n = int(m_pendingMarks.size());
    for (const PendingWrite &w : m_pendingWrites)
        n += w.marks;
    return n;
}

} // namespace tess
