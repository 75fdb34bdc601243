#include "tasks/tasklist.h"

#include "base/constants.h"
#include "base/programfolder.h"
#include "storage/bookinfo.h"
#include "storage/database.h"

#include <QDir>
#include <QStringList>

namespace tess {

QString progressText(int complete, int chapters)
{
    QString bar;
    if (complete <= 0) {
        bar = STR_PROGRESS_START_CHAR + STR_INCOMPLETE_CHAR.repeated(INT_PROGRESS_CHARS_LENGTH - 2)
            + STR_PROGRESS_END_CHAR;
    } else if (complete >= chapters) {
        bar = STR_COMPLETED_CHAR.repeated(INT_PROGRESS_CHARS_LENGTH);
    } else {
        int filled = int(qint64(INT_PROGRESS_CHARS_LENGTH) * complete / chapters);
        filled = std::clamp(filled, 1, INT_PROGRESS_CHARS_LENGTH - 1);
        bar = STR_COMPLETED_CHAR.repeated(filled)
            + STR_INCOMPLETE_CHAR.repeated(INT_PROGRESS_CHARS_LENGTH - 1 - filled) + STR_PROGRESS_END_CHAR;
    }
    // A task without chapters shows 0.00% instead of dividing by zero.
    const double percent = chapters > 0 ? double(complete) / chapters * 100.0 : 0.0;
    return bar + QLatin1Char(' ') + QString::number(percent, 'f', 2) + QLatin1Char('%');
}

QString statusIconName(int complete, int chapters)
{
    if (complete <= 0)
        return QStringLiteral("empty.png");
    if (complete >= chapters)
        return QStringLiteral("complete.png");
    return QStringLiteral("part.png");
}

QList<TaskCounts> readTaskCounts(const QList<qint64> &ids)
{
    QString sql = QStringLiteral(
        "SELECT t.id, t.name, "
        "(SELECT COUNT(*) FROM ChaptersList c WHERE c.task_id = t.id), "
        "(SELECT COUNT(*) FROM ChaptersList c WHERE c.task_id = t.id AND c.complete = 1) "
        "FROM CaptureTask t");
    QVariantList values;
    if (!ids.isEmpty()) {
        for (qint64 id : ids)
            values.append(id);
        sql += QStringLiteral(" WHERE t.id IN (%1)").arg(sqlPlaceholders(ids.size()));
    }
    sql += QStringLiteral(" ORDER BY t.id ASC");
    QList<TaskCounts> tasks;
    for (const DbRow &row : getDatabFromSQL(sql, values, STR_TASK_DB)) {
        TaskCounts t;
        t.id = row.value(0).toLongLong();
        t.name = row.value(1).toString();
        t.chapters = row.value(2).toInt();
        t.complete = row.value(3).toInt();
        tasks.append(t);
    }
    return tasks;
}

bool resetTaskChapters(qint64 id)
{
    return setDatabFromSQL(QStringLiteral("UPDATE ChaptersList SET complete = 0 WHERE task_id = ?"), {id},
                           STR_TASK_DB);
}

bool deleteTaskRows(qint64 id)
{
    const bool ok = setDatabInTransaction({{QStringLiteral("DELETE FROM CaptureTask WHERE id = ?"), {id}},
                                           {QStringLiteral("DELETE FROM CaptureSetup WHERE task_id = ?"), {id}},
                                           {QStringLiteral("DELETE FROM ChaptersList WHERE task_id = ?"), {id}}},
                                          STR_TASK_DB);
    // The book information has a table of its own, which older task.db files do not have.
    if (ok)
        deleteBookInfo(id);
    return ok;
}

QString taskSavePath(qint64 id)
{
    try {
        const DbRows rows = getDatabFromSQL(QStringLiteral("SELECT save FROM CaptureTask WHERE id = ?"), {id},
                                            STR_TASK_DB);
        if (rows.isEmpty())
            return {};
        return absoluteInProgramFolder(rows.first().value(0).toString());
    } catch (const DatabaseError &) {
        return {};
    }
}

} // namespace tess
