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
    return QString::fromLocal8Bit(std::strerror(error));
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
