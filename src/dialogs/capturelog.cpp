#include "dialogs/capturelog.h"

#include "base/constants.h"
#include "base/programfolder.h"
#include "storage/database.h"
#include "storage/schema.h"
#include "ui/markup.h"

#include <QDateTime>
#include <QDebug>
#include <QStringList>

namespace tess {

const QString STR_LOG_WINDOW_TITLE = QStringLiteral("小说下载历史记录");

namespace {

LogRecord recordFromRow(const DbRow &row)
{
    LogRecord r;
    r.id = row.value(0).toLongLong();
    r.name = row.value(1).toString();
    r.time = row.value(2).toString();
    r.savePath = row.value(3).toString();
    r.chapter = row.value(4).toInt();
    r.capture = row.value(5).toInt();
    r.url = row.value(6).toString();
    r.taskId = row.value(7).toLongLong();
    return r;
}

const QString kSelect = QStringLiteral("SELECT id, name, time, savepath, chapter, capture, url, task_id FROM log");

} // namespace

QString logTimeNow() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

qint64 addCaptureLog(qint64 taskId, const QString &url, const QString &name, const QString &savePath, int chapter,
                     const QString &time)
{
    if (!schema::createLogTable())
        return 0;
    const bool ok = setDatabFromSQL(
        QStringLiteral("INSERT INTO log (task_id, url, name, time, savepath, chapter, capture) VALUES (?, ?, ?, ?, ?, ?, 0)"),
        {taskId, url, name, time.isEmpty() ? logTimeNow() : time, savePath, chapter}, STR_SETUP_DB);
    return ok ? getDataTableLastId(QStringLiteral("log"), STR_SETUP_DB) : 0;
}

QList<LogRecord> readLogRecords(const std::optional<QList<qint64>> &ids)
{
    QList<LogRecord> records;
    if (!ids) {
        for (const DbRow &row : getDatabFromSQL(kSelect + QStringLiteral(" ORDER BY id"), {}, STR_SETUP_DB))
            records.append(recordFromRow(row));
        return records;
    }
    for (qsizetype from = 0; from < ids->size(); from += INT_SQL_IDS_PER_STATEMENT) {
        const QList<qint64> part = ids->mid(from, INT_SQL_IDS_PER_STATEMENT);
        QVariantList values;
        for (qint64 id : part)
            values.append(id);
        const QString sql = kSelect + QStringLiteral(" WHERE id IN (%1) ORDER BY id").arg(sqlPlaceholders(part.size()));
        for (const DbRow &row : getDatabFromSQL(sql, values, STR_SETUP_DB))
            records.append(recordFromRow(row));
    }
    // Parts are each in stored order; together they must be too.
    std::stable_sort(records.begin(), records.end(), [](const LogRecord &a, const LogRecord &b) { return a.id < b.id; });
    return records;
}

bool deleteLogRecords(const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return true;
    QList<DbStatement> statements;
    for (qsizetype from = 0; from < ids.size(); from += INT_SQL_IDS_PER_STATEMENT) {
        const QList<qint64> part = ids.mid(from, INT_SQL_IDS_PER_STATEMENT);
        QVariantList values;
        for (qint64 id : part)
            values.append(id);
        statements.append({QStringLiteral("DELETE FROM log WHERE id IN (%1)").arg(sqlPlaceholders(part.size())), values});
    }
    return setDatabInTransaction(statements, STR_SETUP_DB);
}

bool clearLogRecords() { return setDatabFromSQL(QStringLiteral("DELETE FROM log"), {}, STR_SETUP_DB); }

QString logStateIcon(int chapter, int capture)
{
    if (capture == 0)
        return QStringLiteral("empty.png");
    if (capture == chapter)
        return QStringLiteral("success.png");
    return QStringLiteral("part.png");
}

QString logProgressText(int capture, int chapter)
{
    const double percent = chapter == 0 ? 0.0 : double(capture) / double(chapter) * 100.0;
    return QString::number(percent, 'f', 2) + u'%';
}

LogTaskInfo readLogTask(qint64 taskId)
{
    LogTaskInfo info;
    try {
        const DbRows rows = getDatabFromSQL(QStringLiteral("SELECT code, saveModel FROM CaptureTask WHERE id = ?"),
                                            {taskId}, STR_TASK_DB);
        if (!rows.isEmpty()) {
            info.exists = true;
            info.code = rows[0].value(0).toString();
            info.saveModel = rows[0].value(1).toInt();
        }
    } catch (const DatabaseError &e) {
        warnDatabase(QStringLiteral("读取下载记录失败"), e);
    }
    return info;
}

QList<int> searchLogRecords(const QList<LogRecord> &records, const QString &keyword)
{
    QStringList names, urls, times;
    for (const LogRecord &r : records) {
        names.append(r.name);
        urls.append(r.url);
        times.append(r.time);
    }
    QList<int> found = listSearchText(names, keyword, 0, 1);
    found += listSearchText(urls, keyword, 0, 1);
    found += listSearchText(times, keyword, 0, 1);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

QString logFolder(const LogRecord &record) { return absoluteInProgramFolder(record.savePath); }

QList<DetailPiece> logDetails(const LogRecord &r, const LogTaskInfo &task, bool folderExists)
{
    const QString red = QStringLiteral("Empha1"), blue = QStringLiteral("Empha2"), green = QStringLiteral("Empha3");
    QList<DetailPiece> p;
    p.append({QStringLiteral("任务名称："), {}, {}});
    p.append({r.name, red, {}});
    p.append({QStringLiteral("\t\t创建时间："), {}, {}});
    p.append({r.time, blue, {}});
    p.append({QStringLiteral("\t\t输出编辑："), {}, {}});
    if (task.exists) {
        p.append({task.code, blue, {}});
        p.append({{}, {}, STR_LOG_BUTTON_TASK});
    } else {
        p.append({QStringLiteral("\t\t任务已删除"), red, {}});
    }
    p.append({QStringLiteral("\n任务章节数："), {}, {}});
    p.append({QString::number(r.chapter), blue, {}});
    p.append({QStringLiteral("\t\t已下章节数："), {}, {}});
    p.append({QString::number(r.capture), red, {}});
    p.append({QStringLiteral("\t\t下载进度："), {}, {}});
    p.append({logProgressText(r.capture, r.chapter) + u'\t', green, {}});
    p.append({QStringLiteral("\t输出模式："), {}, {}});
    if (task.exists)
        p.append({STRS_RADIOBUTTON_TEXT_LIST.value(task.saveModel), blue, {}});
    p.append({QStringLiteral("\n任务链接："), {}, {}});
    p.append({r.url + u'\t', blue, {}});
    p.append({{}, {}, STR_LOG_BUTTON_LINK});
    p.append({{}, {}, STR_LOG_BUTTON_HOME});
    p.append({QStringLiteral("\n保存位置："), {}, {}});
    p.append({logFolder(r) + u'\t', blue, {}});
    if (folderExists)
        p.append({{}, {}, STR_LOG_BUTTON_FOLDER});
    else
        p.append({QStringLiteral("\t\t路径不存在"), red, {}});
    return p;
}

} // namespace tess
