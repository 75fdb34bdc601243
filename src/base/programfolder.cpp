#include "base/programfolder.h"

#include "base/constants.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <unistd.h>

namespace tess {

namespace {
QMutex g_mutex;
ProgramFolders g_folders;

QString cleanAbsolute(const QString &folder) { return QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); }

QString realFolderOf(const QString &file)
{
    if (file.isEmpty())
        return {};
    const QString real = QFileInfo(file).canonicalFilePath();
    if (real.isEmpty())
        return {};
    return QFileInfo(real).absolutePath();
}

// Folders of the system's own programs: nothing of a user belongs there, whoever may write them.
bool isSystemFolder(const QString &folder)
{
    static const char *const binFolders[] = {"/bin", "/sbin", "/usr/bin", "/usr/sbin", "/usr/games",
                                             "/usr/local/bin", "/usr/local/sbin"};
    for (const char *bin : binFolders) {
        if (folder == QLatin1String(bin))
            return true;
    }
    static const char *const programTrees[] = {"/usr/lib/", "/usr/libexec/", "/usr/share/"};
    for (const char *tree : programTrees) {
        if (folder.startsWith(QLatin1String(tree)))
            return true;
    }
    return false;
}

// The system answers for the superuser too: a read-only mount is read-only for everyone.
bool canHoldDatabases(const QString &folder)
{
    return QFileInfo(folder).isDir() && ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}
} // namespace

QString userDataFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return {};
    return QDir::cleanPath(base + QLatin1Char('/') + STR_SOFTWARE_NAME);
}

QString installedShareFolder(const QString &executableFolder)
{
    const QFileInfo bin(executableFolder);
    if (bin.fileName() != QLatin1String("bin"))
        return {};
    const QString share = QDir::cleanPath(bin.absolutePath() + QStringLiteral("/share/tessarine"));
    return QFileInfo(share).isDir() ? share : QString();
}

ProgramFolders chooseProgramFolders(const FolderFacts &facts)
{
    ProgramFolders f;
    f.executable = cleanAbsolute(facts.executableFolder);
    const QString share = installedShareFolder(f.executable);
    f.data = share.isEmpty() ? f.executable : share;
    if (!facts.home.isEmpty()) {
        f.program = cleanAbsolute(facts.home);
        f.choice = FolderChoice::Given;
    } else if (share.isEmpty() && !isSystemFolder(f.executable) && canHoldDatabases(f.executable)) {
        f.program = f.executable;
        f.choice = FolderChoice::Portable;
    } else if (!facts.userDataFolder.isEmpty()) {
        f.program = cleanAbsolute(facts.userDataFolder);
        f.choice = FolderChoice::UserData;
    } else {
        // No home folder to be had: the executable's folder, which the database check then names.
        f.program = f.executable;
        f.choice = FolderChoice::Portable;
    }
    return f;
}

void initSelfPath(const char *argv0, const QString &home)
{
    QString folder;
    if (QCoreApplication::instance())
        folder = realFolderOf(QCoreApplication::applicationFilePath());
    if (folder.isEmpty())
        folder = realFolderOf(QString::fromLocal8Bit(argv0 ? argv0 : ""));
    if (folder.isEmpty())
        folder = QDir::currentPath();
    setProgramFolders(chooseProgramFolders({folder, home, userDataFolder()}));
}

void makeProgramFolder()
{
    const ProgramFolders f = programFolders();
    if (f.choice != FolderChoice::Portable)
        QDir().mkpath(f.program);
}

void setSelfPath(const QString &folder)
{
    const QString clean = cleanAbsolute(folder);
    setProgramFolders({clean, clean, clean, FolderChoice::Given});
}

void setProgramFolders(const ProgramFolders &folders)
{
    QMutexLocker lock(&g_mutex);
    g_folders = folders;
}

ProgramFolders programFolders()
{
    QMutexLocker lock(&g_mutex);
    ProgramFolders f = g_folders;
    if (f.program.isEmpty())
        f.program = f.data = f.executable = QDir::currentPath();
    return f;
}

QString selfPath() { return programFolders().program; }

QString programPath(const QString &relative) { return QDir(selfPath()).filePath(relative); }

QString dataPath(const QString &relative)
{
    const ProgramFolders f = programFolders();
    const QString folder = relative.section(u'/', 0, 0);
    if (f.data == f.program || QFileInfo(QDir(f.program).filePath(folder)).isDir())
        return QDir(f.program).filePath(relative);
    return QDir(f.data).filePath(relative);
}

QString provideHelpFolder()
{
    const ProgramFolders f = programFolders();
    const QDir source(QDir(f.data).filePath(STR_HELP_DIR));
    const QString target = QDir(f.program).filePath(STR_HELP_DIR);
    if (f.data == f.program || QFileInfo::exists(target) || !source.exists())
        return {};
    // Copied beside under another name and renamed when whole, so a broken copy is never taken
    // for the help folder.
    const QString partial = target + QStringLiteral(".part");
    QDir(partial).removeRecursively();
    if (!QDir().mkpath(partial))
        return QStringLiteral("无法创建文件夹：%1").arg(partial);
    QDirIterator it(source.path(), QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString to = QDir(partial).filePath(QFileInfo(file).fileName());
        if (!QFile::copy(file, to) || QFileInfo(to).size() != QFileInfo(file).size()) {
            QDir(partial).removeRecursively();
            return QStringLiteral("无法复制帮助文件：%1").arg(to);
        }
    }
    if (!QDir().rename(partial, target)) {
        QDir(partial).removeRecursively();
        return QStringLiteral("无法创建文件夹：%1").arg(target);
    }
    return {};
}

QString programFolderDescription()
{
    const ProgramFolders f = programFolders();
    const QString folder = QDir::toNativeSeparators(f.program);
    switch (f.choice) {
    case FolderChoice::Given:
        return QStringLiteral("程序文件夹：%1\n（由 --home 指定）").arg(folder);
    case FolderChoice::UserData:
        return QStringLiteral("程序文件夹：%1\n（用户自己的数据文件夹：程序位于 %2；图片、帮助与模板取自 %3）")
            .arg(folder, QDir::toNativeSeparators(f.executable), QDir::toNativeSeparators(f.data));
    case FolderChoice::Portable:
        break;
    }
    return QStringLiteral("程序文件夹：%1\n（便携模式：可执行文件所在文件夹）").arg(folder);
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
