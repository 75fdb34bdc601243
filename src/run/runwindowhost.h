#pragma once
// What the run window needs of the window that opens it (the main window), and how it is asked
// to open one.

#include <QList>
#include <QtGlobal>

namespace tess {

struct RunRequest {
    qint64 taskId = 0;
    bool viewMode = false;
    int startMode = 0; // 0 manual, 1 smart, 2 multi-thread, 3 single-thread
    int tipTime = 8;
    int timeout = 15;
    int tryTime = 3;
};

class RunWindowHost {
public:
    virtual ~RunWindowHost() = default;
    // The run window reset a task: complete = 0 shows it as not started.
    virtual void setTaskInfo(qint64 id, int complete) = 0;
    // Refreshes the given rows of the task list, or with no ids the whole list.
    virtual void refreshTasks(const QList<qint64> &ids) = 0;
};

} // namespace tess
