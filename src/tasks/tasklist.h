#pragma once
// What the main window's task list shows of "task.db": per-task counts, the text progress bar
// and the status icon, and the changes its commands make. No widgets here.

#include <QList>
#include <QString>

namespace tess {

inline constexpr int INT_PROGRESS_CHARS_LENGTH = 23;
inline const QString STR_PROGRESS_START_CHAR = QStringLiteral("┣");
inline const QString STR_PROGRESS_END_CHAR = QStringLiteral("┫");
inline const QString STR_COMPLETED_CHAR = QStringLiteral("█");
inline const QString STR_INCOMPLETE_CHAR = QStringLiteral("━");

struct TaskCounts {
    qint64 id = 0;
    QString name;
    int chapters = 0;
    int complete = 0;
    bool operator==(const TaskCounts &) const = default;
};

// "████━━━┫ 50.00%": the 23-character bar, a blank and the percentage with two decimals.
QString progressText(int complete, int chapters);

// "empty.png", "part.png" or "complete.png".
QString statusIconName(int complete, int chapters);

// Every task (no ids) or the given tasks, in ascending id order, with their chapter counts.
// Throws DatabaseError when "task.db" cannot be read.
QList<TaskCounts> readTaskCounts(const QList<qint64> &ids = {});

// Marks all chapters of a task as not downloaded.
bool resetTaskChapters(qint64 id);

// Removes a task's rows from the three task tables, in one transaction.
bool deleteTaskRows(qint64 id);

// The save folder of a task, absolute (a relative one is taken in the program folder); "" when
// there is none.
QString taskSavePath(qint64 id);

} // namespace tess
