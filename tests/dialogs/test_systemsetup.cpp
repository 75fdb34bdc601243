// The settings dialog: filling, marking changes, checks, confirming and closing.

#include "app/mainwindow.h"
#include "base/constants.h"
#include "dialogs/systemsetup.h"
#include "storage/bookinfo.h"
#include "storage/database.h"
#include "storage/schema.h"
#include "storage/settings.h"
#include "support/screenshot.h"
#include "support/testfolder.h"
#include "ui/prompter.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

using namespace tess;
using namespace tess::test;

namespace {

class SystemSetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        books = folder.file(QStringLiteral("books"));
        QDir().mkpath(books);
        schema::createSetupTable();
        updateDbSetup(QStringLiteral("SavePath"), books);
    }

    std::unique_ptr<systemSetup> open(int tipTime = 8, const QVariantList &main = {15, 3, 10, QStringLiteral("UTF-8")})
    {
        auto d = std::make_unique<systemSetup>(nullptr, tipTime);
        d->receiveSetups(main);
        d->receiveDatas = [this](const QVariantList &v) { received.append(v); };
        d->initUI_datas();
        return d;
    }

    static QLineEdit *edit(QSpinBox *box) { return box->findChild<QLineEdit *>(); }
    static void type(QSpinBox *box, const QString &text)
    {
        edit(box)->selectAll();
        QTest::keyClicks(box, text);
    }

    static QString stored(const QString &key)
    {
        return getDatabSetup(key, QStringLiteral("<none>")).toString();
    }

    TestProgramFolder folder;
    QString books;
    ScriptedPrompter prompts;
    ScopedPrompter scoped{prompts};
    QList<QVariantList> received;
};

TEST_F(SystemSetupTest, ShowsTheMainWindowsValuesAndTheStoredOnes)
{
    updateDbSetup(QStringLiteral("SaveModel"), 3);
    updateDbSetup(QStringLiteral("AutoTry"), 12);
    auto d = open(0, {30, 5, 64, QStringLiteral("BIG5")});
    EXPECT_EQ(d->windowTitle(), QStringLiteral("系统设置窗口"));
    EXPECT_EQ(d->size(), QSize(340, 390));
    EXPECT_EQ(d->ctrl_spinTipTime->value(), 0);
    EXPECT_EQ(d->ctrl_spinTimeout->value(), 30);
    EXPECT_EQ(d->ctrl_spinTry->value(), 5);
    EXPECT_EQ(d->ctrl_spinThread->value(), 64);
    EXPECT_EQ(d->ctrl_comboCode->currentText(), QStringLiteral("BIG5"));
    EXPECT_EQ(d->ctrl_comboCode->count(), 6);
    EXPECT_EQ(d->ctrl_entrySavePath->text(), books);
    EXPECT_EQ(d->ctrl_groupSaveModel->checkedId(), 3);
    EXPECT_EQ(d->ctrl_spinAutoTry->value(), 12);
    EXPECT_TRUE(d->isOK());
    // An encoding the dialog does not offer selects UTF-8.
    auto other = open(8, {15, 3, 10, QStringLiteral("自动检测")});
    EXPECT_EQ(other->ctrl_comboCode->currentText(), QStringLiteral("UTF-8"));
    if (screenshotsWanted()) {
        d->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        EXPECT_TRUE(saveScreenshot(d.get(), QStringLiteral("systemSetup.png")));
    }
}

TEST_F(SystemSetupTest, TypedValuesOutOfRangeAreCorrectedOnConfirming)
{
    auto d = open();
    type(d->ctrl_spinTipTime, QStringLiteral("200"));
    type(d->ctrl_spinThread, QStringLiteral("0"));
    type(d->ctrl_spinTimeout, QStringLiteral("99"));
    // Typing is no change that needs a question.
    EXPECT_TRUE(d->isOK());
    d->OK();
    EXPECT_TRUE(d->confirmed());
    EXPECT_EQ(d->ctrl_spinTipTime->value(), 100);
    EXPECT_EQ(d->ctrl_spinThread->value(), 1);
    EXPECT_EQ(stored(QStringLiteral("TipTime")), QStringLiteral("100"));
    EXPECT_EQ(stored(QStringLiteral("Thread")), QStringLiteral("1"));
    EXPECT_EQ(stored(QStringLiteral("Timeout")), QStringLiteral("30"));
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0], (QVariantList{30, 3, 1, QStringLiteral("UTF-8"), 100}));
    EXPECT_TRUE(prompts.calls().isEmpty());

    auto again = open();
    type(again->ctrl_spinThread, QStringLiteral("65"));
    type(again->ctrl_spinTipTime, QStringLiteral("0"));
    again->OK();
    EXPECT_EQ(stored(QStringLiteral("Thread")), QStringLiteral("64"));
    EXPECT_EQ(stored(QStringLiteral("TipTime")), QStringLiteral("0"));
}

TEST_F(SystemSetupTest, TextThatIsNoNumberGoesBackToTheOpeningValue)
{
    auto d = open(8, {20, 3, 10, QStringLiteral("UTF-8")});
    edit(d->ctrl_spinTimeout)->setText(QString());
    edit(d->ctrl_spinThread)->setText(QStringLiteral("-"));
    d->OK();
    EXPECT_EQ(stored(QStringLiteral("Timeout")), QStringLiteral("20"));
    EXPECT_EQ(stored(QStringLiteral("Thread")), QStringLiteral("10"));
    EXPECT_EQ(d->ctrl_spinTimeout->value(), 20);
}

TEST_F(SystemSetupTest, ArrowsKeepToTheRangeAndMarkAChange)
{
    auto d = open(100);
    d->ctrl_spinTipTime->stepUp();
    EXPECT_EQ(d->ctrl_spinTipTime->value(), 100);
    EXPECT_FALSE(d->isOK());
    auto low = open(8, {1, 1, 1, QStringLiteral("UTF-8")});
    low->ctrl_spinThread->stepDown();
    EXPECT_EQ(low->ctrl_spinThread->value(), 1);
    low->ctrl_spinThread->stepUp();
    EXPECT_EQ(low->ctrl_spinThread->value(), 2);
}

TEST_F(SystemSetupTest, ASecondConfirmationUpdatesTheSameEightRows)
{
    auto d = open();
    d->OK();
    const QString sql = QStringLiteral("SELECT id, name FROM setup ORDER BY id");
    const DbRows first = getDatabFromSQL(sql);
    ASSERT_EQ(first.size(), 8); // SavePath was there before and is updated in place
    auto again = open();
    type(again->ctrl_spinAutoTry, QStringLiteral("42"));
    again->ctrl_comboCode->setCurrentIndex(3);
    again->OK();
    EXPECT_EQ(getDatabFromSQL(sql), first);
    EXPECT_EQ(stored(QStringLiteral("AutoTry")), QStringLiteral("42"));
    EXPECT_EQ(stored(QStringLiteral("Code")), QStringLiteral("GBK"));
    EXPECT_EQ(settings::readInt(settings::Key::AutoTry, settings::Reader::RunWindow), 42);
}

TEST_F(SystemSetupTest, EpubModelsCheckTheTemplates)
{
    auto d = open();
    // Model 5 is no EPUB model: nothing is checked.
    d->ctrl_groupSaveModel->button(5)->click();
    EXPECT_TRUE(prompts.calls().isEmpty());
    EXPECT_EQ(d->ctrl_groupSaveModel->checkedId(), 5);
    EXPECT_FALSE(d->isOK());

    // Both files missing: two boxes, then model 0.
    d->ctrl_groupSaveModel->button(7)->click();
    ASSERT_EQ(prompts.calls().size(), 2);
    EXPECT_EQ(prompts.calls()[0].kind, ScriptedPrompter::Kind::Error);
    EXPECT_EQ(prompts.calls()[0].title, QStringLiteral("保存输出模式"));
    EXPECT_TRUE(prompts.calls()[0].text.startsWith(QStringLiteral("生成电子书的模板文件丢失")));
    EXPECT_TRUE(prompts.calls()[1].text.startsWith(QStringLiteral("生成电子书的风格样式文件丢失")));
    EXPECT_EQ(d->ctrl_groupSaveModel->checkedId(), 0);

    // Only the chapter template missing: its box alone.
    ASSERT_TRUE(writeFile(folder.file(STR_CSS_TEMPLATE_PATH), "p{}"));
    d->ctrl_groupSaveModel->button(6)->click();
    ASSERT_EQ(prompts.calls().size(), 3);
    EXPECT_EQ(prompts.calls()[2].text,
              QStringLiteral("生成电子书的模板文件丢失，无法生成 epub 电子书！\ntemplate/chapter.html\n建议重新下本软件，关于中有下载地址！"));
    EXPECT_EQ(d->ctrl_groupSaveModel->checkedId(), 0);

    ASSERT_TRUE(writeFile(folder.file(STR_HTML_TEMPLATE_PATH), "<html/>"));
    d->ctrl_groupSaveModel->button(6)->click();
    EXPECT_EQ(prompts.calls().size(), 3);
    EXPECT_EQ(d->ctrl_groupSaveModel->checkedId(), 6);
    d->OK();
    EXPECT_EQ(stored(QStringLiteral("SaveModel")), QStringLiteral("6"));
}

TEST_F(SystemSetupTest, ClosingAsksOnlyAfterAChange)
{
    {
        auto d = open();
        d->show();
        EXPECT_TRUE(d->close());
        EXPECT_TRUE(prompts.calls().isEmpty());
        EXPECT_FALSE(d->confirmed());
    }
    auto d = open();
    d->show();
    d->ctrl_spinTry->stepDown();
    prompts.push(Answer::No);
    prompts.push(Answer::Cancel);
    prompts.push(Answer::Yes);
    EXPECT_FALSE(d->close());
    EXPECT_TRUE(d->isVisible());
    ASSERT_EQ(prompts.calls().size(), 1);
    EXPECT_EQ(prompts.calls()[0].kind, ScriptedPrompter::Kind::YesNoCancel);
    EXPECT_EQ(prompts.calls()[0].title, QStringLiteral("放弃改动"));
    EXPECT_EQ(prompts.calls()[0].text, QStringLiteral("是否确定放弃本次改动关闭窗口？"));
    // The Cancel button goes the same way.
    d->ctrl_btnCancel->click();
    EXPECT_TRUE(d->isVisible());
    d->ctrl_btnCancel->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(d->confirmed());
    // Nothing was written and the main window got nothing.
    EXPECT_EQ(stored(QStringLiteral("TryTime")), QStringLiteral("<none>"));
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(SystemSetupTest, ADeletedSaveFolderRefusesTheSave)
{
    auto d = open();
    d->show();
    ASSERT_TRUE(QDir(books).removeRecursively());
    type(d->ctrl_spinTimeout, QStringLiteral("9"));
    prompts.push(std::nullopt); // the chooser is cancelled
    d->OK();
    ASSERT_EQ(prompts.calls().size(), 2);
    EXPECT_EQ(prompts.calls()[0].kind, ScriptedPrompter::Kind::Error);
    EXPECT_EQ(prompts.calls()[0].title, QStringLiteral("保存路径不正确"));
    EXPECT_EQ(prompts.calls()[0].text, QStringLiteral("输入的路不正确，请重新指定！"));
    EXPECT_EQ(prompts.calls()[1].kind, ScriptedPrompter::Kind::Folder);
    EXPECT_EQ(prompts.calls()[1].title, QStringLiteral("指定存放位置"));
    EXPECT_EQ(prompts.calls()[1].detail, QDir(folder.path()).filePath(STR_DOWNLOAD_DIR));
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->confirmed());
    EXPECT_EQ(stored(QStringLiteral("Timeout")), QStringLiteral("<none>"));
    EXPECT_TRUE(received.isEmpty());

    // Choosing a folder in the chooser lets the next confirmation through.
    const QString other = folder.file(QStringLiteral("其他"));
    QDir().mkpath(other);
    prompts.push(other);
    d->OK();
    EXPECT_FALSE(d->confirmed());
    EXPECT_EQ(d->ctrl_entrySavePath->text(), QDir::toNativeSeparators(other));
    d->OK();
    EXPECT_TRUE(d->confirmed());
    EXPECT_EQ(stored(QStringLiteral("SavePath")), QDir::toNativeSeparators(other));
}

TEST_F(SystemSetupTest, ALockedDatabaseSaysSoAndTheConfirmedValuesHoldForTheRun)
{
    auto d = open();
    d->show();
    type(d->ctrl_spinThread, QStringLiteral("12"));
    type(d->ctrl_spinAutoTry, QStringLiteral("7"));
    {
        // Another program holds system.db.
        SQLite::Database other = openDatabase(STR_SETUP_DB);
        other.exec("BEGIN EXCLUSIVE");
        d->OK();
        other.exec("ROLLBACK");
    }
    EXPECT_TRUE(d->confirmed());
    ASSERT_EQ(prompts.calls().size(), 1);
    EXPECT_EQ(prompts.calls()[0].kind, ScriptedPrompter::Kind::Error);
    EXPECT_TRUE(prompts.calls()[0].text.startsWith(QStringLiteral("设置未能全部保存到数据库：数据库正被其他程序占用")))
        << prompts.calls()[0].text.toStdString();
    EXPECT_TRUE(prompts.calls()[0].text.contains(QStringLiteral("本次运行中仍然有效")));
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].value(2), 12);
    // What a run window of this process reads, though nothing was stored.
    EXPECT_EQ(stored(QStringLiteral("Thread")), QStringLiteral("<none>"));
    EXPECT_EQ(settings::readInt(settings::Key::Thread, settings::Reader::RunWindow), 12);
    EXPECT_EQ(settings::readInt(settings::Key::AutoTry, settings::Reader::RunWindow), 7);
    for (settings::Key key : settings::kDialogWriteOrder)
        settings::forgetUnsaved(key);
}

TEST_F(SystemSetupTest, ARelativeFolderIsTheProgramFoldersNotTheWorkingFolders)
{
    QTemporaryDir working;
    QDir().mkpath(QDir(working.path()).filePath(QStringLiteral("only-here")));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(working.path()));
    auto d = open();
    d->show();
    // "books" lies in the program folder: accepted and saved as typed.
    d->ctrl_entrySavePath->setText(QStringLiteral("books"));
    d->OK();
    EXPECT_TRUE(d->confirmed());
    EXPECT_TRUE(prompts.calls().isEmpty());
    EXPECT_EQ(stored(QStringLiteral("SavePath")), QStringLiteral("books"));
    // A folder of the working folder is none of the program's.
    auto other = open();
    other->show();
    other->ctrl_entrySavePath->setText(QStringLiteral("only-here"));
    prompts.push(std::nullopt);
    other->OK();
    EXPECT_FALSE(other->confirmed());
    ASSERT_FALSE(prompts.calls().isEmpty());
    EXPECT_EQ(prompts.calls()[0].text, QStringLiteral("输入的路不正确，请重新指定！"));
    QDir::setCurrent(previous);
}

TEST_F(SystemSetupTest, LeavingTheFolderEntryChecksIt)
{
    auto d = open();
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    d->activateWindow();
    d->ctrl_entrySavePath->setFocus(Qt::MouseFocusReason);
    d->ctrl_entrySavePath->setText(folder.file(QStringLiteral("没有")));
    d->ctrl_spinTry->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(prompts.calls().size(), 2);
    EXPECT_EQ(prompts.calls()[0].text, QStringLiteral("输入的路不正确，请重新指定！"));
    EXPECT_EQ(prompts.calls()[1].kind, ScriptedPrompter::Kind::Folder);
    EXPECT_FALSE(d->isOK());

    // Closing while the entry has the focus checks nothing more.
    auto other = open();
    other->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(other.get()));
    other->activateWindow();
    other->ctrl_entrySavePath->setFocus(Qt::MouseFocusReason);
    other->ctrl_entrySavePath->setText(folder.file(QStringLiteral("没有")));
    other->ctrl_btnCancel->click();
    EXPECT_FALSE(other->isVisible());
    EXPECT_EQ(prompts.calls().size(), 2);
}

TEST_F(SystemSetupTest, AStoreThatCannotBeWrittenIsReportedAndTheValuesStillHold)
{
    ASSERT_TRUE(QFile::remove(folder.file(STR_SETUP_DB)));
    QDir().mkpath(folder.file(STR_SETUP_DB)); // a folder where the file should be
    QDir().mkpath(folder.file(STR_DOWNLOAD_DIR));
    auto d = open();
    d->show();
    type(d->ctrl_spinTipTime, QStringLiteral("5"));
    d->OK();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].value(4), 5);
    ASSERT_EQ(prompts.calls().size(), 1);
    EXPECT_EQ(prompts.calls()[0].kind, ScriptedPrompter::Kind::Error);
    EXPECT_TRUE(prompts.calls()[0].text.contains(QStringLiteral("重新启动后将恢复原来的设置")));
    EXPECT_FALSE(d->isVisible());
}

// Runs `act` on the modal window that `open` is about to show.
template <class Window>
void whenShown(std::function<void(Window *)> act)
{
    QTimer::singleShot(0, [act] {
        auto *w = qobject_cast<Window *>(QApplication::activeModalWidget());
        if (!w) {
            ADD_FAILURE() << "no modal window";
            return;
        }
        act(w);
    });
}

TEST_F(SystemSetupTest, TheMainWindowHandsOnWhatWasConfirmedAndItLastsAcrossARestart)
{
    auto w = std::make_unique<main>();
    bool shown = false;
    whenShown<systemSetup>([&](systemSetup *d) {
        shown = true;
        // Never saved: the worker count a run uses.
        EXPECT_EQ(d->ctrl_spinThread->value(), settings::readInt(settings::Key::Thread, settings::Reader::RunWindow));
        type(d->ctrl_spinTipTime, QStringLiteral("3"));
        type(d->ctrl_spinThread, QStringLiteral("20"));
        d->ctrl_comboCode->setCurrentIndex(1);
        d->OK();
    });
    w->toolButton(QStringLiteral("设置"))->click();
    ASSERT_TRUE(shown);
    EXPECT_EQ(w->tipTime(), 3);
    EXPECT_EQ(w->thread(), 20);
    EXPECT_EQ(w->code(), QStringLiteral("GB18030"));

    // A dialog opened afterwards shows the new values.
    shown = false;
    whenShown<systemSetup>([&](systemSetup *d) {
        shown = true;
        EXPECT_EQ(d->ctrl_spinTipTime->value(), 3);
        EXPECT_EQ(d->ctrl_spinThread->value(), 20);
        EXPECT_EQ(d->ctrl_comboCode->currentText(), QStringLiteral("GB18030"));
        d->close();
    });
    w->onSystemSetup();
    ASSERT_TRUE(shown);

    // And so does the program started again.
    w.reset();
    main restarted;
    EXPECT_EQ(restarted.tipTime(), 3);
    EXPECT_EQ(restarted.thread(), 20);
    EXPECT_EQ(restarted.code(), QStringLiteral("GB18030"));
    EXPECT_EQ(restarted.timeout(), 15);
}

} // namespace

TEST_F(SystemSetupTest, BookOptionsOfNewTasksAreSavedWithTheOthers)
{
    auto d = open();
    EXPECT_TRUE(d->bookDefaults().headings); // new tasks get chapter headings unless set otherwise
    d->askBook = [](QWidget *, const BookInfo &info) -> std::optional<BookInfo> {
        BookInfo changed = info;
        changed.epubVersion = 3;
        changed.convert = QStringLiteral("t2s");
        changed.volumeSize = 200;
        changed.headings = false;
        return changed;
    };
    d->ctrl_btnBook->click();
    // Nothing is stored before the dialog is confirmed.
    EXPECT_EQ(stored(QStringLiteral("BookEpub")), QStringLiteral("<none>"));
    if (const QByteArray dir = qgetenv("TESS_SCREENSHOT_DIR"); !dir.isEmpty()) {
        d->show();
        QTest::qWait(50);
        d->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/systemSetup.png"));
    }
    d->ctrl_btnOK->click();
    const BookInfo next = newTaskBookInfo();
    EXPECT_EQ(next.epubVersion, 3);
    EXPECT_EQ(next.convert, QStringLiteral("t2s"));
    EXPECT_EQ(next.volumeSize, 200);
    EXPECT_FALSE(next.headings);
}
