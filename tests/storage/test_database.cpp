#include "storage/database.h"
#include "storage/schema.h"
#include "storage/settings.h"
#include "base/programfolder.h"
#include "support/smalldisk.h"
#include "support/testfolder.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tess;

TEST(Database, ValuesRoundTripUnchanged)
{
    test::TestProgramFolder folder;
    ASSERT_TRUE(schema::createTaskTablesAtStartup());
    const QStringList samples = {QStringLiteral("it's \"quoted\""), QStringLiteral("C:\\书\\路径"),
                                 QStringLiteral("100% _done_"), QStringLiteral("第一章　开始 😀")};
    for (const QString &s : samples) {
        ASSERT_TRUE(setDatabFromSQL(QStringLiteral("INSERT INTO CaptureTask (chapter, name, url, save, saveModel) "
                                                   "VALUES (?, ?, ?, ?, ?)"),
                                    {1, s, s, s, 0}, QStringLiteral("task.db")));
        const qint64 id = getDataTableLastId(QStringLiteral("CaptureTask"), QStringLiteral("task.db"));
        const DbRows rows = getDatabFromSQL(QStringLiteral("SELECT name, capture, complete, code, filename "
                                                           "FROM CaptureTask WHERE id = ?"),
                                            {id}, QStringLiteral("task.db"));
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0][0].toString(), s);
        // Columns left out of the insert take their declared defaults.
        EXPECT_EQ(rows[0][1].toLongLong(), 0);
        EXPECT_EQ(rows[0][2].toDouble(), 0.0);
        EXPECT_EQ(rows[0][3].toString(), QString());
        EXPECT_EQ(rows[0][4].toString(), QString());
    }
}

TEST(Database, LastIdAfterDeletes)
{
    test::TestProgramFolder folder;
    ASSERT_TRUE(schema::createLogTable());
    EXPECT_EQ(getDataTableLastId(QStringLiteral("log")), 0);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(setDatabFromSQL(QStringLiteral("INSERT INTO log (name) VALUES (?)"), {i}));
    EXPECT_EQ(getDataTableLastId(QStringLiteral("log")), 4);
    ASSERT_TRUE(setDatabFromSQL(QStringLiteral("DELETE FROM log WHERE id >= ?"), {3}));
    EXPECT_EQ(getDataTableLastId(QStringLiteral("log")), 2);
    ASSERT_TRUE(setDatabFromSQL(QStringLiteral("INSERT INTO log (name) VALUES (?)"), {QStringLiteral("x")}));
    EXPECT_EQ(getDataTableLastId(QStringLiteral("log")), 5); // ids are never reused
}

TEST(Database, FailuresAreReportedNotThrownExceptForQueries)
{
    test::TestProgramFolder folder;
    EXPECT_FALSE(setDatabFromSQL(QStringLiteral("INSERT INTO missing (a) VALUES (?)"), {1}));
    EXPECT_THROW(getDatabFromSQL(QStringLiteral("SELECT * FROM missing")), DatabaseError);
    EXPECT_EQ(getDatabSetup(QStringLiteral("TipTime"), 8).toInt(), 8); // no setup table yet
}

TEST(Settings, DefaultsPerReaderAndBadValues)
{
    test::TestProgramFolder folder;
    ASSERT_TRUE(schema::createSetupTable());
    using namespace settings;
    EXPECT_EQ(readInt(Key::TipTime, Reader::MainWindow), 8);
    EXPECT_EQ(readInt(Key::Timeout, Reader::MainWindow), 15);
    EXPECT_EQ(readInt(Key::TryTime, Reader::MainWindow), 3);
    EXPECT_EQ(readInt(Key::Thread, Reader::MainWindow), 5); // shown as a run uses it
    EXPECT_EQ(readInt(Key::Thread, Reader::RunWindow), 5);
    EXPECT_EQ(readInt(Key::AutoTry, Reader::RunWindow), 3);
    EXPECT_EQ(readInt(Key::SaveModel, Reader::TaskGeneration), 0);
    EXPECT_EQ(readText(Key::Code, Reader::MainWindow), QStringLiteral("UTF-8"));
    EXPECT_EQ(readText(Key::SavePath, Reader::ChapterEditor), folder.file(QStringLiteral("download")));
    // Reading wrote nothing.
    EXPECT_TRUE(getDatabFromSQL(QStringLiteral("SELECT * FROM setup")).isEmpty());

    struct Case {
        Key key;
        const char *stored;
        int expected;
    };
    const Case cases[] = {{Key::Thread, "12", 12},   {Key::Thread, " 7 ", 7},  {Key::Thread, "abc", 5},
                          {Key::Thread, "0", 5},     {Key::Thread, "65", 5},   {Key::Thread, "3.5", 5},
                          {Key::AutoTry, "", 3},     {Key::AutoTry, "99", 99}, {Key::SaveModel, "8", 0}};
    for (const Case &c : cases) {
        ASSERT_TRUE(updateDbSetup(keyName(c.key), QString::fromUtf8(c.stored)));
        EXPECT_EQ(readInt(c.key, Reader::RunWindow), c.expected) << c.stored;
    }
    ASSERT_TRUE(updateDbSetup(QStringLiteral("Code"), QStringLiteral("gbk")));
    EXPECT_EQ(readText(Key::Code, Reader::RunWindow), QStringLiteral("GBK"));
    ASSERT_TRUE(updateDbSetup(QStringLiteral("Code"), QStringLiteral("自动检测")));
    EXPECT_EQ(readText(Key::Code, Reader::RunWindow), QStringLiteral("UTF-8"));
    // Updating a key replaces its row instead of adding one.
    EXPECT_EQ(getDatabFromSQL(QStringLiteral("SELECT COUNT(*) FROM setup")).first().first().toInt(), 4);
}

TEST(Database, FileThatIsNotADatabase)
{
    test::TestProgramFolder folder;
    ASSERT_TRUE(test::writeFile(folder.file(QStringLiteral("task.db")), QByteArray(4096, 'x')));
    EXPECT_FALSE(checkDatabaseFile(QStringLiteral("task.db")).isEmpty());
    EXPECT_TRUE(checkDatabaseFile(QStringLiteral("system.db")).isEmpty());
    EXPECT_EQ(test::readFile(folder.file(QStringLiteral("task.db"))), QByteArray(4096, 'x'));
}

namespace {
// A message with its file path and the names of tables taken out has no English words left.
bool readsAsChinese(QString message, const QString &path, const QString &name = {})
{
    message.remove(path);
    if (!name.isEmpty())
        message.remove(name);
    return !message.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3,}")));
}

QStringList g_console;
void keepConsoleLine(QtMsgType, const QMessageLogContext &, const QString &line) { g_console.append(line); }
} // namespace

TEST(Database, FailuresAreNamedInChineseWithTheirFile)
{
    test::TestProgramFolder folder;
    const QString system = folder.file(QStringLiteral("system.db"));
    try {
        getDatabFromSQL(QStringLiteral("SELECT * FROM missing"));
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError &e) {
        const QString message = QString::fromUtf8(e.what());
        EXPECT_TRUE(message.contains(QStringLiteral("没有数据表 missing"))) << e.what();
        EXPECT_TRUE(message.contains(system)) << e.what();
        EXPECT_TRUE(readsAsChinese(message, system, QStringLiteral("missing"))) << e.what();
    }

    const QString task = folder.file(QStringLiteral("task.db"));
    ASSERT_TRUE(test::writeFile(task, QByteArray(4096, 'x')));
    const QString reason = checkDatabaseFile(QStringLiteral("task.db"));
    EXPECT_TRUE(reason.contains(QStringLiteral("文件不是数据库"))) << reason.toStdString();
    EXPECT_TRUE(readsAsChinese(reason, task)) << reason.toStdString();

    // The console line of a change that failed.
    g_console.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepConsoleLine);
    EXPECT_FALSE(setDatabFromSQL(QStringLiteral("UPDATE x SET a = 1"), {}, QStringLiteral("task.db")));
    qInstallMessageHandler(previous);
    ASSERT_EQ(g_console.size(), 1);
    EXPECT_TRUE(g_console.first().startsWith(QStringLiteral("写入task.db失败："))) << g_console.first().toStdString();
    EXPECT_TRUE(readsAsChinese(g_console.first(), task, QStringLiteral("task.db"))) << g_console.first().toStdString();
    EXPECT_EQ(lastDbFailure(), DbFailure::Other);
    EXPECT_TRUE(lastDbFailureText().startsWith(QStringLiteral("文件不是数据库"))) << lastDbFailureText().toStdString();
}

TEST(Database, FolderOnAReadOnlyDiskIsNamedInChinese)
{
    test::SmallDisk disk;
    if (!disk.mounted() || !disk.makeReadOnly())
        GTEST_SKIP() << "no right to mount a read-only folder here";
    const QString file = disk.file(QStringLiteral("system.db"));
    try {
        getDatabFromSQL(QStringLiteral("SELECT 1"), {}, file);
        ADD_FAILURE() << "opened on a read-only disk";
    } catch (const DatabaseError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("无法打开数据库文件：") + file)) << e.what();
    }
    // Reading a setting of a file that is not there creates nothing and says nothing.
    g_console.clear();
    const QString previousFolder = selfPath();
    setSelfPath(disk.path());
    const QtMessageHandler previous = qInstallMessageHandler(keepConsoleLine);
    EXPECT_EQ(getDatabSetup(QStringLiteral("TipTime"), 8).toInt(), 8);
    qInstallMessageHandler(previous);
    setSelfPath(previousFolder);
    EXPECT_TRUE(g_console.isEmpty()) << g_console.join(u'\n').toStdString();
}
