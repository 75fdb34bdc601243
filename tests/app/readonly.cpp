#include "readonly.h"

#include <QFile>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tess::test {

namespace {
bool setImmutable(const QByteArray &path, bool on)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}
} // namespace

ReadOnly::ReadOnly(const QString &path) : m_path(path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return;
    if (::geteuid() == 0) {
        m_immutable = setImmutable(name, true);
        m_ok = m_immutable && ::access(name.constData(), W_OK) != 0;
        return;
    }
    m_mode = st.st_mode & 07777;
    m_ok = ::chmod(name.constData(), m_mode & ~0222u) == 0 && ::access(name.constData(), W_OK) != 0;
}

ReadOnly::~ReadOnly()
{
    const QByteArray name = QFile::encodeName(m_path);
    if (m_immutable)
        setImmutable(name, false);
    else if (m_mode)
        ::chmod(name.constData(), m_mode);
}

} // namespace tess::test
