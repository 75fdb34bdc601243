#include "base/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>

namespace tess {

namespace {
QMutex g_mutex;
QString g_selfPath;

QString realFolderOf(const QString &file)
{
    if (file.isEmpty())
        return {};
    const QString real = QFileInfo(file).canonicalFilePath();
    if (real.isEmpty())
        return {};
    return QFileInfo(real).absolutePath();
}
} // namespace

void initSelfPath(const char *argv0)
{
    QString folder;
    if (QCoreApplication::instance())
        folder = realFolderOf(QCoreApplication::applicationFilePath());
    if (folder.isEmpty())
        folder = realFolderOf(QString::fromLocal8Bit(argv0 ? argv0 : ""));
    if (folder.isEmpty())
        folder = QDir::currentPath();
    setSelfPath(folder);
}

void setSelfPath(const QString &folder)
{
    QMutexLocker lock(&g_mutex);
    g_selfPath = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

QString selfPath()
{
    QMutexLocker lock(&g_mutex);
    if (g_selfPath.isEmpty())
        return QDir::currentPath();
    return g_selfPath;
}

QString programPath(const QString &relative)
{
    return QDir(selfPath()).filePath(relative);
}

QString absoluteInProgramFolder(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    if (QDir::isAbsolutePath(folder))
        return QDir::cleanPath(folder);
    return QDir::cleanPath(programPath(folder));
}

} // namespace tess
