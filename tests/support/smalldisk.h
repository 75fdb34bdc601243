#pragma once
// A real full disk for a test: a small tmpfs mounted on a temporary folder. Mounting needs the
// right to mount (root in CI); without it `mounted()` is false and the test skips that variant.

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#endif

namespace tess::test {

class SmallDisk {
public:
    explicit SmallDisk(int kib = 256)
    {
#ifdef Q_OS_LINUX
        const QByteArray at = QFile::encodeName(m_dir.path());
        const QByteArray options = "size=" + QByteArray::number(kib) + "k";
        m_mounted = m_dir.isValid() && ::mount("tmpfs", at.constData(), "tmpfs", 0, options.constData()) == 0;
#else
        Q_UNUSED(kib);
#endif
    }
    ~SmallDisk()
    {
#ifdef Q_OS_LINUX
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
#endif
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    QString file(const QString &relative) const { return QDir(m_dir.path()).filePath(relative); }

    // Takes every free byte, so the next write of any size fails with ENOSPC. Returns the bytes taken.
    qint64 fill()
    {
        QFile filler(file(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return 0;
        const QByteArray block(4096, 'f');
        qint64 taken = 0;
        while (true) {
            const qint64 n = filler.write(block);
            if (n <= 0)
                break;
            taken += n;
        }
        // Whatever fits of a single byte more.
        while (filler.write("f", 1) == 1)
            ++taken;
        return taken;
    }
    // Makes the disk hold `kib` KiB from now on (what it holds stays).
    bool resize(int kib)
    {
#ifdef Q_OS_LINUX
        const QByteArray options = "size=" + QByteArray::number(kib) + "k";
        return m_mounted && ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_REMOUNT,
                                    options.constData()) == 0;
#else
        Q_UNUSED(kib);
        return false;
#endif
    }
    // Makes the disk read-only: no one, root included, can write to it any more.
    bool makeReadOnly()
    {
#ifdef Q_OS_LINUX
        return m_mounted &&
               ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
#else
        return false;
#endif
    }
    // Gives the space back.
    void empty() { QFile::remove(file(QStringLiteral(".filler"))); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

} // namespace tess::test
