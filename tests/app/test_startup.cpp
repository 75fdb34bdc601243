#include "app/mainwindow.h"
#include "app/startup.h"
#include "base/constants.h"
#include "readonly.h"
#include "storage/database.h"
#include "storage/tasklock.h"
#include "support/testfolder.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QMessageBox>
#include <QPushButton>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

using namespace tess;

namespace {
// The CREATE statement SQLite keeps for a table.
QString tableSql(const QString &file, const QString &table)
{
    const DbRows rows = getDatabFromSQL(
        QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {table}, file);
    return rows.isEmpty() ? QString() : rows.first().first().toString();
}

QStringList tableNames(const QString &file)
{
    QStringList names;
    for (const DbRow &row :
         getDatabFromSQL(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                                        "LIKE 'sqlite_%' ORDER BY rowid"),
                         {}, file))
        names.append(row.first().toString());
    return names;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}
} // namespace

TEST(Startup, FirstStartInEmptyFolderCreatesTheTables)
{
    test::TestProgramFolder folder;
    // The check itself writes nothing.
    EXPECT_EQ(checkProgramDatabases(), QString());
    EXPECT_TRUE(filesIn(folder.path()).isEmpty());

    {
        main window;
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Tessarine    \u2014\u2014V3.0.2"));
        // No readme without a help folder: the main window is the only window.
        int visible = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            visible += w->isVisible() ? 1 : 0;
        EXPECT_EQ(visible, 1);
    }

    const QString system = folder.file(QStringLiteral("system.db"));
    const QString task = folder.file(QStringLiteral("task.db"));
    ASSERT_TRUE(QFileInfo(system).isFile());
    ASSERT_TRUE(QFileInfo(task).isFile());
    EXPECT_EQ(tableNames(system), QStringList{QStringLiteral("setup")});
    EXPECT_EQ(tableNames(task), (QStringList{QStringLiteral("ChaptersList"), QStringLiteral("CaptureTask"),
                                             QStringLiteral("CaptureSetup"), QStringLiteral("TaskOutput")}));
    EXPECT_EQ(
        tableSql(system, QStringLiteral("setup")),
        QStringLiteral("CREATE TABLE setup (id Integer PRIMARY KEY AUTOINCREMENT, name Text, value Text)"));
    EXPECT_EQ(
        tableSql(task, QStringLiteral("CaptureTask")),
        QStringLiteral("CREATE TABLE CaptureTask (id Integer PRIMARY KEY AUTOINCREMENT, chapter Integer, "
                       "capture Integer DEFAULT 0, name Text, url Text, complete Float DEFAULT 0, code Text "
                       "DEFAULT '', save Text, saveModel Integer, filename Text DEFAULT '')"));
    EXPECT_EQ(
        tableSql(task, QStringLiteral("ChaptersList")),
        QStringLiteral("CREATE TABLE ChaptersList (id Integer PRIMARY KEY AUTOINCREMENT, task_id Integer, "
                       "serial Integer, name Text, url Text, complete Integer DEFAULT 0, filename Text)"));
    EXPECT_EQ(
        tableSql(task, QStringLiteral("CaptureSetup")),
        QStringLiteral(
            "CREATE TABLE CaptureSetup (id Integer PRIMARY KEY AUTOINCREMENT, task_id Integer, "
            "type Integer, model Integer, name Text, arrt Text, code Text, value Text, regular Integer)"));
    // Settings were read, not written.
    EXPECT_TRUE(getDatabFromSQL(QStringLiteral("SELECT * FROM setup")).isEmpty());
    // Nothing else appeared in the program folder.
    EXPECT_EQ(filesIn(folder.path()), (QStringList{QStringLiteral("system.db"), QStringLiteral("task.db")}));

    // A second start finds everything in place.
    EXPECT_EQ(checkProgramDatabases(), QString());
}

TEST(Startup, FileThatIsNotADatabaseIsNamedAndKept)
{
    struct Case {
        const char *file;
        QByteArray content;
    };
    const Case cases[] = {
        {"task.db", QByteArray(4096, 'x')},
        {"system.db", QByteArray("SQLite format 3\0 but not really", 31) + QByteArray(4000, '\xff')},
        {"task.db", QByteArray("hello\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        test::TestProgramFolder folder;
        const QString path = folder.file(QString::fromLatin1(c.file));
        ASSERT_TRUE(test::writeFile(path, c.content));
        const QString message = checkProgramDatabases();
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(path))) << message.toStdString();
        EXPECT_EQ(test::readFile(path), c.content);
        EXPECT_EQ(filesIn(folder.path()), QStringList{QString::fromLatin1(c.file)});
    }
}

TEST(Startup, FolderThatIsADatabaseNameIsRefused)
{
    test::TestProgramFolder folder;
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("system.db"))));
    EXPECT_TRUE(checkProgramDatabases().contains(folder.file(QStringLiteral("system.db"))));
}

TEST(Startup, UnwritableProgramFolderWritesNothing)
{
    test::TestProgramFolder folder;
    test::ReadOnly readOnly(folder.path());
    if (!readOnly.ok())
        GTEST_SKIP() << "cannot make a folder unwritable here";
    const QString message = checkProgramDatabases();
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(folder.file(QStringLiteral("system.db")))))
        << message.toStdString();
    EXPECT_TRUE(filesIn(folder.path()).isEmpty());
}

TEST(Startup, ReadOnlyDatabaseFileIsRefused)
{
    test::TestProgramFolder folder;
    const QString task = folder.file(QStringLiteral("task.db"));
    {
        SQLite::Database db(task.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("CREATE TABLE t (a Text)");
    }
    const QByteArray before = test::readFile(task);
    test::ReadOnly readOnly(task);
    if (!readOnly.ok())
        GTEST_SKIP() << "cannot make a file unwritable here";
    const QString message = checkProgramDatabases();
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(task))) << message.toStdString();
    EXPECT_EQ(test::readFile(task), before);
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("system.db"))));
}

TEST(Startup, ChineseFontsAndButtons)
{
    initFonts();
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("宋体"))).family(), QStringLiteral("Noto Serif CJK SC"));
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("黑体"))).family(), QStringLiteral("Noto Sans CJK SC"));
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), QStringLiteral("Noto Sans CJK SC"));

    EXPECT_TRUE(initTranslations(*QCoreApplication::instance()));
    QMessageBox box(QMessageBox::Question, STR_SOFTWARE_NAME, QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("是"));
    EXPECT_EQ(box.button(QMessageBox::No)->text(), QStringLiteral("否"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
    // Other standard texts come from Qt's own Chinese translation.
    QMessageBox ok(QMessageBox::Information, STR_SOFTWARE_NAME, QStringLiteral("!"), QMessageBox::Ok);
    EXPECT_NE(ok.button(QMessageBox::Ok)->text(), QStringLiteral("OK"));
    EXPECT_NE(ok.button(QMessageBox::Ok)->text(), QStringLiteral("&OK"));
}

namespace {

// One program window per program folder: a second one is told which folder and may only quit.
TEST(Startup, ASecondWindowOnTheSameFolderIsRefused)
{
    tess::test::TestProgramFolder folder;
    tess::FileLock first;
    EXPECT_EQ(tess::claimProgramWindow(first), QString());
    ASSERT_TRUE(first.held());
    tess::FileLock second;
    const QString refused = tess::claimProgramWindow(second);
    EXPECT_FALSE(second.held());
    EXPECT_TRUE(refused.contains(QDir::toNativeSeparators(folder.path()))) << refused.toStdString();
    EXPECT_TRUE(refused.contains(QStringLiteral("已有一个Tessarine窗口在运行"))) << refused.toStdString();
    first.release();
    EXPECT_EQ(tess::claimProgramWindow(second), QString());
}

} // namespace

TEST(Startup, OptionsOfTheWindowedProgram)
{
    struct Case {
        QStringList args;
        QString home;
        bool help, version;
        const char *error; // part of the usage error; empty when none
    };
    const QList<Case> cases = {
        {{}, {}, false, false, ""},
        {{"--home", "/tmp/x"}, "/tmp/x", false, false, ""},
        {{"--home=/tmp/y", "--version"}, "/tmp/y", false, true, ""},
        {{"-h"}, {}, true, false, ""},
        {{"--home"}, {}, false, false, "--home 后面需要一个文件夹"},
        {{"--home="}, {}, false, false, "--home 后面需要一个文件夹"},
        {{"--nosuch"}, {}, false, false, "未知选项 --nosuch"},
        // A file to open is no option of this program.
        {{"book.txt"}, {}, false, false, "多余的参数 book.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const StartOptions o = readStartOptions(c.args);
        EXPECT_TRUE(o.error.contains(QString::fromUtf8(c.error))) << o.error.toStdString();
        EXPECT_EQ(o.error.isEmpty(), *c.error == 0);
        if (o.error.isEmpty()) {
            EXPECT_EQ(o.home, c.home);
            EXPECT_EQ(o.help, c.help);
            EXPECT_EQ(o.version, c.version);
        }
    }
}
