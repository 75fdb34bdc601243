#pragma once
// The capture history (`log` of "system.db"): reading, writing and deleting records, and what
// the history window shows of one record. Nothing here needs a widget.

#include <QList>
#include <QString>
#include <optional>

namespace tess {

inline constexpr int INT_LOG_WINDOW_WIDTH = 780;
inline constexpr int INT_LOG_WINDOW_HEIGHT = 420;
extern const QString STR_LOG_WINDOW_TITLE;

// One `log` row.
struct LogRecord {
    qint64 id = 0;
    qint64 taskId = 0;
    QString name;
    QString time;
    QString savePath;
    QString url;
    int chapter = 0;
    int capture = 0;
};

// The creation time of a record for now: "%Y-%m-%d %H:%M:%S" in local time.
QString logTimeNow();

// Writes the record of a just created task (capture 0, the time now unless given). Creates the
// table when it is missing. Returns the record's id, 0 on failure.
qint64 addCaptureLog(qint64 taskId, const QString &url, const QString &name, const QString &savePath, int chapter,
                     const QString &time = QString());

// All records, or with `ids` exactly those (ids not stored are skipped), oldest first.
// Throws DatabaseError when the table cannot be read.
QList<LogRecord> readLogRecords(const std::optional<QList<qint64>> &ids = std::nullopt);

// Deletes the records with these ids; true when the change was committed.
bool deleteLogRecords(const QList<qint64> &ids);
// Deletes every record.
bool clearLogRecords();

// The state picture of a record: "empty.png" nothing captured, "success.png" all, "part.png" some.
QString logStateIcon(int chapter, int capture);
// capture ÷ chapter × 100 with two decimals and a percent sign; "0.00%" for no chapters.
QString logProgressText(int capture, int chapter);

// The task of a record as "task.db" has it now.
struct LogTaskInfo {
    bool exists = false;
    QString code;
    int saveModel = 0;
};
// Nothing found (or no readable task table) gives a task that does not exist.
LogTaskInfo readLogTask(qint64 taskId);

// Positions of the records whose name, address or creation time contain `keyword` as plain text,
// ignoring letter case.
QList<int> searchLogRecords(const QList<LogRecord> &records, const QString &keyword);

// The record's save folder as a path: a relative one lies in the program folder, as for the task.
QString logFolder(const LogRecord &record);

// The details of a record, in pieces: a text with its style ("Empha1" red, "Empha2" blue,
// "Empha3" green, "" plain), or a button (its label in `button`).
struct DetailPiece {
    QString text;
    QString style;
    QString button;
    bool operator==(const DetailPiece &) const = default;
};
inline const QString STR_LOG_BUTTON_TASK = QStringLiteral("查看任务");
inline const QString STR_LOG_BUTTON_LINK = QStringLiteral("打开链接");
inline const QString STR_LOG_BUTTON_HOME = QStringLiteral("网站首页");
inline const QString STR_LOG_BUTTON_FOLDER = QStringLiteral("打开");
// The save folder is shown as logFolder gives it.
QList<DetailPiece> logDetails(const LogRecord &record, const LogTaskInfo &task, bool folderExists);

} // namespace tess
