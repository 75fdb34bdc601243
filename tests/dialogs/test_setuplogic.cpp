// The settings dialog's logic: ranges, the template check and writing the eight keys.

#include "base/constants.h"
#include "base/programfolder.h"
#include "dialogs/setuplogic.h"
#include "storage/database.h"
#include "storage/schema.h"
#include "storage/settings.h"
#include "support/smalldisk.h"
#include "support/testfolder.h"

#include <QDir>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace tess;
using namespace tess::test;

namespace {

TEST(SetupLogic, NumbersAreBroughtIntoTheirRanges)
{
    struct Case {
        int SetupValues::*field;
        int typed;
        int saved;
    };
    const Case cases[] = {
        {&SetupValues::tipTime, 200, 100}, {&SetupValues::tipTime, 0, 0},    {&SetupValues::tipTime, -3, 0},
        {&SetupValues::thread, 0, 1},      {&SetupValues::thread, 65, 64},   {&SetupValues::thread, 64, 64},
        {&SetupValues::timeout, 0, 1},     {&SetupValues::timeout, 31, 30},  {&SetupValues::tryTime, 6, 5},
        {&SetupValues::tryTime, 0, 1},     {&SetupValues::autoTry, 100, 99}, {&SetupValues::autoTry, 0, 1},
    };
    for (const Case &c : cases) {
        SetupValues v;
        v.*c.field = c.typed;
        EXPECT_EQ(isCorrectSetup(v).*c.field, c.saved) << c.typed;
    }
}

TEST(SetupLogic, WholeNumbersOfSpinBoxTexts)
{
    EXPECT_EQ(wholeNumber(QStringLiteral("200")), 200);
    EXPECT_EQ(wholeNumber(QStringLiteral(" -4 ")), -4);
    EXPECT_EQ(wholeNumber(QString()), std::nullopt);
    EXPECT_EQ(wholeNumber(QStringLiteral("-")), std::nullopt);
    EXPECT_EQ(wholeNumber(QStringLiteral("1.5")), std::nullopt);
    EXPECT_EQ(wholeNumber(QStringLiteral("十")), std::nullopt);
}

TEST(SetupLogic, EncodingsOutsideTheOutputListSelectUtf8)
{
    EXPECT_EQ(outputCodeIndex(QStringLiteral("GBK")), 3);
    EXPECT_EQ(outputCodeIndex(QStringLiteral("big5")), 4);
    EXPECT_EQ(outputCodeIndex(QStringLiteral("自动检测")), 0);
    EXPECT_EQ(outputCodeIndex(QStringLiteral("latin1")), 0);
}

TEST(SetupLogic, OpeningValuesComeFromTheMainWindowAndTheStore)
{
    TestProgramFolder folder;
    schema::createSetupTable();
    SetupValues v = readDialogSetups(12, {20, 4, 30, QStringLiteral("GB18030")});
    EXPECT_EQ(v.tipTime, 12);
    EXPECT_EQ(v.timeout, 20);
    EXPECT_EQ(v.tryTime, 4);
    EXPECT_EQ(v.thread, 30);
    EXPECT_EQ(v.code, QStringLiteral("GB18030"));
    // Never saved: the dialog's own defaults.
    EXPECT_EQ(v.savePath, QDir(folder.path()).filePath(STR_DOWNLOAD_DIR));
    EXPECT_EQ(v.saveModel, 0);
    EXPECT_EQ(v.autoTry, 3);
    EXPECT_TRUE(getDatabFromSQL(QStringLiteral("SELECT * FROM setup")).isEmpty());

    updateDbSetup(QStringLiteral("SavePath"), QStringLiteral("/书/下载"));
    updateDbSetup(QStringLiteral("SaveModel"), 5);
    updateDbSetup(QStringLiteral("AutoTry"), QStringLiteral("七"));
    v = readDialogSetups(8, {});
    EXPECT_EQ(v.savePath, QStringLiteral("/书/下载"));
    EXPECT_EQ(v.saveModel, 5);
    EXPECT_EQ(v.autoTry, 3);
    // The main window's default when it handed nothing: the worker count a run uses.
    EXPECT_EQ(v.thread, settings::readInt(settings::Key::Thread, settings::Reader::RunWindow));
    EXPECT_EQ(v.thread, 5);
    EXPECT_EQ(v.code, QStringLiteral("UTF-8"));
}

TEST(SetupLogic, EightKeysInTheirOrderAndASecondSaveUpdatesTheSameRows)
{
    TestProgramFolder folder;
    schema::createSetupTable();
    SetupValues v;
    v.tipTime = 0;
    v.timeout = 7;
    v.tryTime = 2;
    v.thread = 64;
    v.autoTry = 9;
    v.saveModel = 5;
    v.code = QStringLiteral("GBK");
    v.savePath = QStringLiteral("C:\\it's 100%\\书");
    EXPECT_TRUE(writeSetups(v).isEmpty());
    const QString sql = QStringLiteral("SELECT id, name, value FROM setup ORDER BY id");
    const DbRows first = getDatabFromSQL(sql);
    ASSERT_EQ(first.size(), 8);
    const QStringList names = {"Timeout", "TryTime", "Thread", "Code", "TipTime", "SavePath", "SaveModel", "AutoTry"};
    const QStringList values = {"7", "2", "64", "GBK", "0", v.savePath, "5", "9"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(first[i][1].toString(), names[i]);
        EXPECT_EQ(first[i][2].toString(), values[i]);
    }
    v.thread = 3;
    EXPECT_TRUE(writeSetups(v).isEmpty());
    const DbRows second = getDatabFromSQL(sql);
    ASSERT_EQ(second.size(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(second[i][0], first[i][0]);
    EXPECT_EQ(second[2][2].toString(), QStringLiteral("3"));
    EXPECT_EQ(receiveList(v), (QVariantList{7, 2, 3, QStringLiteral("GBK"), 0}));
}

TEST(SetupLogic, AStoreThatCannotBeWrittenReportsEveryKey)
{
    TestProgramFolder folder;
    // A folder where the database file should be: nothing can be opened there.
    QDir().mkpath(folder.file(STR_SETUP_DB));
    EXPECT_EQ(writeSetups(SetupValues()).size(), 8);
}

TEST(SetupLogic, ValuesThatCannotBeSavedHoldForEveryReaderOfThisRun)
{
    using settings::Key;
    using settings::Reader;
    // Each fault is made on a small disk that holds the program folder, with the setup table in it.
    struct Fault {
        const char *name;
        std::function<std::shared_ptr<void>(test::SmallDisk &)> make; // what holds the fault
        QString cause;
    };
    const Fault faults[] = {
        {"locked by another program",
         [](test::SmallDisk &) -> std::shared_ptr<void> {
             auto other = std::make_shared<SQLite::Database>(openDatabase(STR_SETUP_DB));
             other->exec("BEGIN EXCLUSIVE");
             return other;
         },
         QStringLiteral("数据库正被其他程序占用")},
        {"read-only",
         [](test::SmallDisk &disk) -> std::shared_ptr<void> {
             return disk.makeReadOnly() ? std::make_shared<int>(0) : nullptr;
         },
         QStringLiteral("数据库文件无法写入，磁盘或文件为只读")},
    };
    for (const Fault &f : faults) {
        test::SmallDisk disk(1024);
        if (!disk.mounted())
            GTEST_SKIP() << "mounting a tmpfs needs the right to mount";
        const QString previous = selfPath();
        setSelfPath(disk.path());
        ASSERT_TRUE(schema::createSetupTable()) << f.name;
        ASSERT_TRUE(updateDbSetup(QStringLiteral("Thread"), 4)) << f.name;
        {
            const std::shared_ptr<void> held = f.make(disk);
            ASSERT_TRUE(held) << f.name;
            SetupValues v;
            v.thread = 12;
            v.autoTry = 7;
            v.savePath = QStringLiteral("/书");
            QString reason;
            EXPECT_EQ(writeSetups(v, &reason).size(), 8) << f.name;
            EXPECT_TRUE(reason.startsWith(f.cause)) << f.name << ": " << reason.toStdString();
            // The run window and the dialog read what was confirmed, not the stored row.
            EXPECT_EQ(settings::readInt(Key::Thread, Reader::RunWindow), 12) << f.name;
            EXPECT_EQ(settings::readInt(Key::AutoTry, Reader::RunWindow), 7) << f.name;
            EXPECT_EQ(readDialogSetups(8, {}).savePath, QStringLiteral("/书")) << f.name;
        }
        if (QString(f.name) == QLatin1String("locked by another program")) {
            // Saved once the lock is gone: the stored rows answer again.
            SetupValues v;
            v.thread = 6;
            EXPECT_TRUE(writeSetups(v).isEmpty());
            ASSERT_TRUE(updateDbSetup(QStringLiteral("Thread"), 9));
            EXPECT_EQ(settings::readInt(Key::Thread, Reader::RunWindow), 9);
        }
        for (Key key : settings::kDialogWriteOrder)
            settings::forgetUnsaved(key);
        setSelfPath(previous);
    }
}

TEST(SetupLogic, ARelativeSaveFolderIsLookedForInTheProgramFolder)
{
    TestProgramFolder folder;
    QDir().mkpath(folder.file(QStringLiteral("download")));
    QDir().mkpath(folder.file(QStringLiteral("books/书")));
    ASSERT_TRUE(writeFile(folder.file(QStringLiteral("a.txt")), "x"));
    // The working folder is somewhere else, with folders of its own.
    QTemporaryDir working;
    QDir().mkpath(QDir(working.path()).filePath(QStringLiteral("elsewhere")));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(working.path()));
    const struct {
        QString typed;
        bool accepted;
    } cases[] = {
        {"download", true},
        {"books/书", true},
        {"./books/../download", true},
        {folder.file(QStringLiteral("download")), true},
        {"elsewhere", false}, // only in the working folder
        {QDir(working.path()).filePath(QStringLiteral("elsewhere")), true},
        {"missing", false},
        {"a.txt", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isSaveFolder(c.typed), c.accepted) << c.typed.toStdString();
    QDir::setCurrent(previous);
}

TEST(SetupLogic, TemplateMessagesForEachMissingFile)
{
    TestProgramFolder folder;
    const QStringList both = missingTemplateMessages();
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[0], QStringLiteral("生成电子书的模板文件丢失，无法生成 epub 电子书！\ntemplate/chapter.html\n"
                                      "建议重新下本软件，关于中有下载地址！"));
    EXPECT_EQ(both[1], QStringLiteral("生成电子书的风格样式文件丢失，无法生成 epub 电子书！\ntemplate/stylesheet.css\n"
                                      "建议重新下本软件，关于中有下载地址！"));
    ASSERT_TRUE(writeFile(folder.file(STR_HTML_TEMPLATE_PATH), "<html/>"));
    const QStringList one = missingTemplateMessages();
    ASSERT_EQ(one.size(), 1);
    EXPECT_TRUE(one[0].startsWith(QStringLiteral("生成电子书的风格样式文件丢失")));
    ASSERT_TRUE(writeFile(folder.file(STR_CSS_TEMPLATE_PATH), "p{}"));
    EXPECT_TRUE(missingTemplateMessages().isEmpty());
}

} // namespace
