#include "storage/tasklock.h"

#include "base/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {

namespace {
const QString kLockFolder = QStringLiteral("locks");

QString readHolder(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return n > 0 ? QString::fromUtf8(buffer, int(n)).trimmed() : QString();
}
} // namespace

FileLock::FileLock(const QString &name, const QString &doing)
{
    const QString folder = programPath(kLockFolder);
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(name + QStringLiteral(".lock")));
    if (!QFileInfo(folder).isDir() && ::mkdir(QFile::encodeName(folder).constData(), 0755) != 0 && errno != EEXIST) {
        if (errno == EROFS) {
            // A read-only program folder: no process can write anything of it, so there is
            // nothing to keep apart.
            m_readOnly = true;
            return;
        }
        m_holder = QStringLiteral("无法在程序文件夹中建立锁文件夹“%1”（%2）")
                       .arg(QDir::toNativeSeparators(folder), QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // Not inherited by processes started from here: a browser must not keep a task locked.
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EROFS) {
        // A read-only program folder: a lock file that is there still locks; without one, as
        // above, there is nothing to keep apart.
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            m_readOnly = true;
            return;
        }
    }
    if (fd < 0) {
        m_holder = QStringLiteral("无法建立锁文件“%1”（%2）").arg(QFile::decodeName(path), QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            m_busy = true;
            m_holder = readHolder(path);
        } else {
            m_holder = QStringLiteral("无法锁定“%1”（%2）").arg(QFile::decodeName(path), QString::fromLocal8Bit(std::strerror(error)));
        }
        return;
    }
    m_fd = fd;
    // Who holds it, for the message of the next one; the lock itself does not depend on it.
    const QByteArray text = QStringLiteral("%1，进程 %2\n").arg(doing).arg(QCoreApplication::applicationPid()).toUtf8();
    if (::ftruncate(fd, 0) == 0)
        (void)!::pwrite(fd, text.constData(), size_t(text.size()), 0);
}

FileLock::~FileLock() { release(); }

FileLock::FileLock(FileLock &&other) noexcept
    : m_fd(other.m_fd), m_busy(other.m_busy), m_readOnly(other.m_readOnly), m_holder(std::move(other.m_holder))
{
    other.m_fd = -1;
    other.m_readOnly = false;
}

FileLock &FileLock::operator=(FileLock &&other) noexcept
{
    if (this != &other) {
        release();
        m_fd = other.m_fd;
        m_busy = other.m_busy;
        m_readOnly = other.m_readOnly;
        m_holder = std::move(other.m_holder);
        other.m_fd = -1;
        other.m_readOnly = false;
    }
    return *this;
}

void FileLock::release()
{
    m_readOnly = false;
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

FileLock lockTask(qint64 taskId, const QString &doing)
{
    return FileLock(QStringLiteral("task-%1").arg(taskId), doing);
}

QString taskLockRefusal(qint64 taskId, const FileLock &lock)
{
    if (!lock.busy())
        return QStringLiteral("任务 %1 无法加锁：%2").arg(taskId).arg(lock.holder());
    const QString who = lock.holder().isEmpty() ? QString() : QStringLiteral("（%1）").arg(lock.holder());
    return QStringLiteral("任务 %1 正在其他窗口或进程中下载或更新%2，请等其结束后再试").arg(taskId).arg(who);
}

FileLock lockProgramWindow() { return FileLock(QStringLiteral("window"), QStringLiteral("程序窗口")); }

FileLock lockNewTask()
{
    // Storing takes a moment: a second store waits for it, up to a deadline.
    constexpr int kWaitMs = 10000, kStepMs = 50;
    FileLock lock(QStringLiteral("new-task"), QStringLiteral("新建任务"));
    for (int waited = 0; !lock.held() && lock.busy() && waited < kWaitMs; waited += kStepMs) {
        ::usleep(kStepMs * 1000);
        lock = FileLock(QStringLiteral("new-task"), QStringLiteral("新建任务"));
    }
    return lock;
}

} // namespace tess
