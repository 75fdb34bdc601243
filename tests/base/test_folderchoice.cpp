// Where the program keeps its databases: beside a portable executable, in the user's data folder
// when it is installed or its folder cannot be written, in the folder of --home when one is given.
#include "base/programfolder.h"
#include "support/smalldisk.h"
#include "support/testfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

using namespace tess;

namespace {

enum class Exe { Writable, ReadOnlyMount, SystemFolder, InstalledPrefix, BareBinFolder };
enum class Where { Executable, UserData, Home, Share, NotChecked };

struct Case {
    const char *name;
    Exe exe;
    bool home;
    FolderChoice choice;
    Where program;
    Where data;
};

// The folders of one case, made on disk. A read-only mount is read-only for the superuser too.
class Layout {
public:
    explicit Layout(Exe exe, qint64 mountKib = 256)
    {
        const QDir root(m_root.path());
        m_user = root.filePath(QStringLiteral("xdg/Tessarine"));
        m_home = root.filePath(QStringLiteral("home"));
        QDir().mkpath(m_home);
        switch (exe) {
        case Exe::Writable:
            m_exe = root.filePath(QStringLiteral("portable"));
            break;
        case Exe::ReadOnlyMount:
            m_exe = m_disk.emplace(int(mountKib)).path();
            break;
        case Exe::SystemFolder:
            m_exe = QStringLiteral("/usr/bin");
            break;
        case Exe::InstalledPrefix:
            m_exe = root.filePath(QStringLiteral("prefix/bin"));
            m_share = root.filePath(QStringLiteral("prefix/share/tessarine"));
            QDir().mkpath(m_share + QStringLiteral("/template"));
            break;
        case Exe::BareBinFolder:
            m_exe = root.filePath(QStringLiteral("tree/bin"));
            break;
        }
        if (exe != Exe::SystemFolder && exe != Exe::ReadOnlyMount)
            QDir().mkpath(m_exe);
    }

    // The mounted disk of a read-only case; false when it cannot be had here.
    bool mounted() const { return m_disk && m_disk->mounted(); }
    bool makeReadOnly() { return m_disk && m_disk->makeReadOnly(); }

    QString folder(Where where) const
    {
        switch (where) {
        case Where::Executable:
            return m_exe;
        case Where::UserData:
            return m_user;
        case Where::Home:
            return m_home;
        case Where::Share:
            return m_share;
        case Where::NotChecked:
            break;
        }
        return {};
    }
    QString exe() const { return m_exe; }
    QString user() const { return m_user; }
    QString home() const { return m_home; }
    QString root() const { return m_root.path(); }

private:
    QTemporaryDir m_root;
    std::optional<tess::test::SmallDisk> m_disk;
    QString m_exe, m_user, m_home, m_share;
};

class FolderChoiceTable : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(FolderChoiceTable, ProgramAndDataFolder)
{
    const Case &c = GetParam();
    Layout layout(c.exe);
    if (c.exe == Exe::ReadOnlyMount && !(layout.mounted() && layout.makeReadOnly()))
        GTEST_SKIP() << "no right to mount a read-only folder here";
    ASSERT_TRUE(c.exe == Exe::SystemFolder || QFileInfo(layout.exe()).isDir());

    const ProgramFolders f =
        chooseProgramFolders({layout.exe(), c.home ? layout.home() : QString(), layout.user()});
    EXPECT_EQ(f.choice, c.choice);
    EXPECT_EQ(f.program, layout.folder(c.program));
    if (c.data != Where::NotChecked) {
        EXPECT_EQ(f.data, layout.folder(c.data));
    }
    EXPECT_EQ(f.executable, layout.exe());
    // Choosing creates nothing.
    EXPECT_FALSE(QFileInfo::exists(layout.user()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderChoiceTable,
    ::testing::Values(
        Case{"WritablePortableFolder", Exe::Writable, false, FolderChoice::Portable, Where::Executable, Where::Executable},
        Case{"ReadOnlyFolder", Exe::ReadOnlyMount, false, FolderChoice::UserData, Where::UserData, Where::Executable},
        // The superuser may write /usr/bin, but nothing of a user belongs there.
        Case{"SystemPrefix", Exe::SystemFolder, false, FolderChoice::UserData, Where::UserData, Where::NotChecked},
        Case{"InstalledPrefixWithShareFolder", Exe::InstalledPrefix, false, FolderChoice::UserData, Where::UserData,
             Where::Share},
        Case{"BinFolderWithoutShareFolderIsPortable", Exe::BareBinFolder, false, FolderChoice::Portable,
             Where::Executable, Where::Executable},
        Case{"HomeOverWritableFolder", Exe::Writable, true, FolderChoice::Given, Where::Home, Where::Executable},
        Case{"HomeOverReadOnlyFolder", Exe::ReadOnlyMount, true, FolderChoice::Given, Where::Home, Where::Executable},
        Case{"HomeOverInstalledPrefix", Exe::InstalledPrefix, true, FolderChoice::Given, Where::Home, Where::Share}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST(DataFolders, AreTakenWholeFromTheProgramFolderOrTheShareFolder)
{
    QTemporaryDir root;
    const QString program = root.filePath(QStringLiteral("user"));
    const QString share = root.filePath(QStringLiteral("share"));
    ASSERT_TRUE(test::writeFile(share + QStringLiteral("/help/readme.txt"), "readme"));
    ASSERT_TRUE(test::writeFile(share + QStringLiteral("/help/help.txt"), "help"));
    ASSERT_TRUE(test::writeFile(share + QStringLiteral("/template/chapter.html"), "page"));
    ASSERT_TRUE(QDir().mkpath(program));
    const ProgramFolders previous = programFolders();
    setProgramFolders({program, share, share, FolderChoice::UserData});

    EXPECT_EQ(dataPath(QStringLiteral("template/chapter.html")), share + QStringLiteral("/template/chapter.html"));
    EXPECT_EQ(dataPath(QStringLiteral("images/new.ico")), share + QStringLiteral("/images/new.ico"));
    EXPECT_EQ(programPath(QStringLiteral("system.db")), program + QStringLiteral("/system.db"));

    // The help folder becomes the user's own; a readme renamed there is not found in the share
    // folder again.
    EXPECT_EQ(provideHelpFolder(), QString());
    EXPECT_EQ(test::readFile(program + QStringLiteral("/help/help.txt")), QByteArray("help"));
    ASSERT_TRUE(QFile::rename(program + QStringLiteral("/help/readme.txt"), program + QStringLiteral("/help/meread.txt")));
    EXPECT_EQ(dataPath(QStringLiteral("help/readme.txt")), program + QStringLiteral("/help/readme.txt"));
    EXPECT_FALSE(QFileInfo::exists(dataPath(QStringLiteral("help/readme.txt"))));
    // Done once: the user's folder is kept as the user left it.
    EXPECT_EQ(provideHelpFolder(), QString());
    EXPECT_FALSE(QFileInfo::exists(program + QStringLiteral("/help/readme.txt")));
    // A template folder of the user's own is taken instead of the installed one.
    ASSERT_TRUE(test::writeFile(program + QStringLiteral("/template/chapter.html"), "mine"));
    EXPECT_EQ(dataPath(QStringLiteral("template/chapter.html")), program + QStringLiteral("/template/chapter.html"));

    setProgramFolders(previous);
}

namespace {
struct Ran {
    int code = -1;
    QString out, err;
};

Ran runCopy(const QString &exe, const QString &xdg, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), xdg);
    p.setProcessEnvironment(env);
    p.start(exe, args);
    Ran r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

// The built command line copied where an installed or read-only copy would lie, started as a user
// would start it: its databases go to the user's data folder, every message is Chinese.
TEST(InstalledCopy, KeepsItsDatabasesInTheUserDataFolder)
{
    const QString built = QStringLiteral(TESS_PROGRAM_DIR "/tessarine-cli");
    ASSERT_TRUE(QFileInfo(built).isExecutable());
    const qint64 mountKib = QFileInfo(built).size() / 1024 + 1024;
    for (const Exe kind : {Exe::InstalledPrefix, Exe::ReadOnlyMount}) {
        SCOPED_TRACE(kind == Exe::InstalledPrefix ? "installed prefix" : "read-only mount");
        Layout layout(kind, mountKib);
        if (kind == Exe::ReadOnlyMount && !layout.mounted()) {
            std::printf("read-only copy skipped: no right to mount here\n");
            continue;
        }
        const QString exe = QDir(layout.exe()).filePath(QStringLiteral("tessarine-cli"));
        ASSERT_TRUE(QFile::copy(built, exe));
        QFile::setPermissions(exe, QFile::permissions(built));
        if (kind == Exe::ReadOnlyMount) {
            ASSERT_TRUE(layout.makeReadOnly());
        }
        const QString xdg = QDir(layout.root()).filePath(QStringLiteral("xdg"));

        const Ran version = runCopy(exe, xdg, {QStringLiteral("--version")});
        EXPECT_EQ(version.code, 0);
        EXPECT_TRUE(version.out.contains(QStringLiteral("程序文件夹：") + layout.user())) << version.out.toStdString();
        EXPECT_FALSE(QFileInfo::exists(layout.user())); // asking makes no folder

        const Ran sites = runCopy(exe, xdg, {QStringLiteral("sites"), QStringLiteral("list")});
        EXPECT_EQ(sites.code, 0) << sites.err.toStdString();
        EXPECT_EQ(sites.err, QString());
        EXPECT_TRUE(QFileInfo(layout.user() + QStringLiteral("/system.db")).isFile());
        EXPECT_FALSE(QFileInfo::exists(layout.exe() + QStringLiteral("/system.db")));

        // --home still wins.
        const Ran home = runCopy(exe, xdg, {QStringLiteral("--home"), layout.home(), QStringLiteral("sites"), QStringLiteral("list")});
        EXPECT_EQ(home.code, 0) << home.err.toStdString();
        EXPECT_TRUE(QFileInfo(layout.home() + QStringLiteral("/system.db")).isFile());
    }
}

// --home on a folder that cannot hold the databases: a command that would make them stops before
// any work with one Chinese line that names the folder; the others say what they lack or work.
TEST(InstalledCopy, ReadOnlyHomeIsNamedBeforeAnyWork)
{
    test::SmallDisk disk;
    if (!disk.mounted() || !disk.makeReadOnly())
        GTEST_SKIP() << "no right to mount a read-only folder here";
    const QString cli = QStringLiteral(TESS_PROGRAM_DIR "/tessarine-cli");
    const QString home = disk.path();
    const QString refused = QStringLiteral("tessarine-cli: 无法创建数据库文件 %1/system.db：文件夹不可写：%1\n").arg(home);
    struct Row {
        QStringList args;
        int code;
        QString err; // the whole of stderr; empty: no word of a database in it
    };
    const QList<Row> rows = {
        {{"sites", "list"}, 1, refused},
        {{"add", "http://127.0.0.1:9/book/1/", "--model", "0", "--tag", "dd", "--text-model", "3", "--text-tag", "div"}, 1,
         refused},
        {{"update", "--all"}, 1, QStringLiteral("tessarine-cli: 没有已保存的任务：%1/task.db 不存在\n").arg(home)},
        {{"run", "1"}, 1, QStringLiteral("tessarine-cli: 没有任务 1：%1/task.db 不存在\n").arg(home)},
        {{"tasks"}, 0, {}},
        {{"add", "--help"}, 0, {}},
        {{"domain", "https://example.com/book/1/"}, 0, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.args.join(u' ').toStdString());
        const Ran ran = runCopy(cli, QDir::tempPath(), QStringList{QStringLiteral("--home"), home} + r.args);
        EXPECT_EQ(ran.code, r.code) << ran.err.toStdString();
        if (!r.err.isEmpty()) {
            EXPECT_EQ(ran.err, r.err);
        } else {
            EXPECT_FALSE(ran.err.contains(QStringLiteral("数据库"))) << ran.err.toStdString();
        }
    }
}

TEST(InstalledCopy, AHomeThatIsNotThereYetIsMadeAtTheFirstCommand)
{
    QTemporaryDir root;
    const QString home = root.filePath(QStringLiteral("新的/文件夹"));
    const QString cli = QStringLiteral(TESS_PROGRAM_DIR "/tessarine-cli");
    const Ran version = runCopy(cli, QDir::tempPath(), {QStringLiteral("--home"), home, QStringLiteral("--version")});
    EXPECT_TRUE(version.out.contains(QStringLiteral("程序文件夹：") + home)) << version.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home));
    const Ran sites = runCopy(cli, QDir::tempPath(), {QStringLiteral("--home"), home, QStringLiteral("sites"), QStringLiteral("list")});
    EXPECT_EQ(sites.code, 0) << sites.err.toStdString();
    EXPECT_TRUE(QFileInfo(home + QStringLiteral("/system.db")).isFile());
}
