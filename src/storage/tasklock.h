#pragma once
// Locks that keep one writer per task and one window per program folder, across the windows of
// this process and every other process (other windows, tessarine-cli). A lock is a file under
// the program folder's "locks" folder, held with flock(): it is freed when its holder lets go or
// dies, so a crash never leaves a task locked.

#include <QString>

namespace tess {

class FileLock {
public:
    FileLock() = default;
    // Tries once, without waiting. `doing` is what the holder does ("下载"), kept in the file for
    // the message of a second one.
    FileLock(const QString &name, const QString &doing);
    ~FileLock();
    FileLock(FileLock &&other) noexcept;
    FileLock &operator=(FileLock &&other) noexcept;
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    bool held() const { return m_fd >= 0 || m_readOnly; }
    // When it is not held: what holds it ("下载，进程 123"), or why no lock could be made.
    QString holder() const { return m_holder; }
    // True when another holder has it (not a failure to make the lock file).
    bool busy() const { return m_busy; }
    void release();

private:
    int m_fd = -1;
    bool m_busy = false;
    bool m_readOnly = false; // held without a file: nothing can be written in a read-only folder
    QString m_holder;
};

// The lock of one task, taken by a run, an update, a reset, a deletion and a re-output.
FileLock lockTask(qint64 taskId, const QString &doing);
// When `lock` is not held: the message that says so, without markers.
QString taskLockRefusal(qint64 taskId, const FileLock &lock);

// The lock of the program window on its folder.
FileLock lockProgramWindow();

// The lock around storing a new task: the check for a task of the same contents page and the
// insert happen under it.
FileLock lockNewTask();

} // namespace tess
