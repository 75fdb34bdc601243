#pragma once
// What the task creation wizard in new-task mode needs of the window that opened it (the main
// window).

#include <QtGlobal>

namespace tess {

class WizardHost {
public:
    virtual ~WizardHost() = default;
    // Adds a just generated task to the task list; with `start` its run window opens in the
    // manual mode and this returns when it has closed.
    virtual void addTaskToMainWindow(qint64 taskId, bool start) = 0;
};

} // namespace tess
