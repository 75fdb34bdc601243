#include "storage/filewrite.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <atomic>
#include <cerrno>
#include <cstring>


namespace tess {

const QString STR_WRITE_ERR_DISK_FULL = QStringLiteral("磁盘空间不足");

namespace {
std::atomic<int> g_failCountdown{0};
std::atomic<bool> g_failEvery{false};

bool injectedFailure()
{
    int left = g_failCountdown.load();
    while (left > 0) {
        if (g_failCountdown.compare_exchange_weak(left, left - 1))
            return left == 1;
    }
    // Past the nth call: with `every`, each call fails, also one that read the count while the nth
    // was still taking it.
    return g_failEvery.load();
}

bool fail(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
    return false;
}
} // namespace

QString writeErrorText(int error)
{
    if (error == ENOSPC
#ifdef EDQUOT
        || error == EDQUOT
#endif
    )
        return STR_WRITE_ERR_DISK_FULL;
    const char *what = nullptr;
    switch (error) {
    case ENOENT:
        what = "文件或文件夹不存在";
        break;
    case EACCES:
    case EPERM:
        what = "没有权限";
        break;
    case EROFS:
        what = "磁盘为只读";
        break;
    case EISDIR:
        what = "这是一个文件夹";
        break;
    case ENOTDIR:
        what = "路径中有一部分不是文件夹";
        break;
    case EEXIST:
        what = "已经存在";
        break;
    case ENAMETOOLONG:
        what = "文件名或路径太长";
        break;
    case EMFILE:
    case ENFILE:
        what = "同时打开的文件过多";
        break;
    case EIO:
        what = "磁盘读写出错";
        break;
    case EBUSY:
    case ETXTBSY:
        what = "文件正被使用";
        break;
    case ENOMEM:
        what = "内存不足";
        break;
    case EFBIG:
        what = "文件过大";
        break;
    default:
        what = "系统错误";
        break;
    }
    // The system's own words stay, for a bug report.
    return QStringLiteral("%1（%2）").arg(QString::fromUtf8(what), QString::fromLocal8Bit(std::strerror(error)));
}

QString readErrorText(const QFile &file)
{
    const QFileInfo info(file.fileName());
    if (!info.exists())
        return writeErrorText(ENOENT);
    if (info.isDir())
        return writeErrorText(EISDIR);
    if (!info.isReadable())
        return writeErrorText(EACCES);
    return QStringLiteral("无法读取（%1）").arg(file.errorString());
}

bool createFolders(const QString &folder, QString *reason)
{
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (QFileInfo(clean).isDir())
        return true;
    // From the top down, so the reason names the first folder that could not be made.
    QStringList missing;
    QString at = clean;
    while (!at.isEmpty() && !QFileInfo::exists(at)) {
        missing.prepend(at);
        const QString up = QFileInfo(at).absolutePath();
        if (up == at)
            break;
        at = up;
    }
    if (QFileInfo::exists(at) && !QFileInfo(at).isDir())
        return fail(reason, QStringLiteral("%1：不是文件夹").arg(QDir::toNativeSeparators(at)));
    for (const QString &path : std::as_const(missing)) {
        errno = 0;
        if (!QDir().mkdir(path) && !QFileInfo(path).isDir()) {
            const int error = errno;
            return fail(reason, QStringLiteral("%1：%2")
                                    .arg(QDir::toNativeSeparators(path),
                                         error ? writeErrorText(error) : QStringLiteral("无法创建文件夹")));
        }
    }
    return true;
}

void injectWriteFailure(int nth, bool every)
{
    g_failEvery = false;
    g_failCountdown = nth > 0 ? nth : 0;
    g_failEvery = nth > 0 && every;
}

bool writeFileAtomically(const QString &file, const QByteArray &bytes, QString *reason)
{
    QSaveFile out(file);
    errno = 0;
    // Unbuffered: every write below reaches the system at once and its failure is seen here.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const int error = errno;
        return fail(reason, error ? writeErrorText(error) : out.errorString());
    }
    if (injectedFailure()) {
        out.write(bytes.constData(), bytes.size() / 2);
        out.cancelWriting();
        return fail(reason, writeErrorText(ENOSPC));
    }
    qsizetype done = 0;
    while (done < bytes.size()) {
        errno = 0;
        const qint64 n = out.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            const int error = errno;
            const QString text = error ? writeErrorText(error) : out.errorString();
            out.cancelWriting();
            return fail(reason, text);
        }
        done += qsizetype(n);
    }
    // commit() closes the temporary file (a file system that reports a full disk late does so
    // there) before it renames it over the target.
    errno = 0;
    if (!out.commit()) {
        const int error = errno;
        return fail(reason, error ? writeErrorText(error) : out.errorString());
    }
    // What counts is what the disk holds, not what the calls said.
    const QFileInfo written(file);
    if (written.size() != bytes.size())
        return fail(reason, QStringLiteral("写入的文件不完整（%1 字节，应为 %2 字节）").arg(written.size()).arg(bytes.size()));
    return true;
}

} // namespace tess
