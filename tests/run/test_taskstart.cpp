// The run window: opening states, chapter actions, output settings and closing.

#include "app/mainwindow.h"
#include "run/taskstart.h"
#include "runfixture.h"
#include "storage/tasklock.h"
#include "storage/bookinfo.h"
#include "support/testserver.h"
#include "ui/bookform.h"
#include "ui/desktop.h"
#include "ui/prompter.h"
#include "ui/status.h"
#include "web/fetch.h"

#include <QComboBox>
#include <QMutex>
#include <QSet>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QImage>
#include <QLabel>
#include <QStyle>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tess;
using namespace tess::test;

namespace {

RunTimings fast()
{
    RunTimings t;
    t.autoStart = 1;
    t.smartSwitch = 100;
    t.manualGrace = 150;
    t.closeDelay = 30;
    return t;
}

class TaskStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(folder.file(QStringLiteral("books")));
        save = folder.file(QStringLiteral("books/书"));
    }

    std::unique_ptr<TaskStart> open(const StoredTask &task, int see = 0, int mode = 0)
    {
        auto w = std::make_unique<TaskStart>(nullptr, task.id, see, 8, 15, 3, mode);
        w->scheduler().setEngine(site.engine());
        w->scheduler().setTimings(fast());
        w->init_datas();
        return w;
    }

    static int logCapture(qint64 id)
    {
        return getDatabFromSQL(QStringLiteral("SELECT capture FROM log WHERE task_id = ?"), {id}).value(0).value(0).toInt();
    }

    TestProgramFolder folder;
    QString save;
    FakeSite site;
    ScriptedPrompter prompts;
    ScopedPrompter scopedPrompts{prompts};
    RecordingDesktop desk;
    ScopedDesktop scopedDesk{desk};
};

TEST_F(TaskStartTest, ViewModeOfACompleteTask)
{
    const StoredTask task = storeTask(4, save, QStringLiteral("http://127.0.0.1:1"), {1, 2, 3, 4});
    auto w = open(task, 1);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("任务捕获窗口——《测试书》"));
    EXPECT_FALSE(w->ctrl_btnMulti->isEnabled());
    EXPECT_FALSE(w->ctrl_btnSingle->isEnabled());
    EXPECT_FALSE(w->ctrl_btnPause->isEnabled());
    EXPECT_EQ(w->ctrl_btnClose->text(), QStringLiteral(" 关  闭"));
    EXPECT_FALSE(w->ctrl_entrySavePath->isEnabled());
    EXPECT_FALSE(w->ctrl_btnBrowse->isEnabled());
    EXPECT_FALSE(w->ctrl_comboSaveModel->isEnabled());
    EXPECT_FALSE(w->ctrl_comboCode->isEnabled());
    EXPECT_EQ(w->ctrl_progressBar->value(), INT_PROGRESSBAR_MAX);
    EXPECT_TRUE(statusPlainText(w->ctrl_textProgress).startsWith(QStringLiteral("100.00% 下载进度！双击")));
    QSignalSpy done(&w->scheduler(), &CaptureScheduler::finished);
    w->onClose();
    EXPECT_EQ(done.size(), 1);
    EXPECT_TRUE(prompts.calls().isEmpty());
    EXPECT_EQ(logCapture(task.id), 0); // view mode leaves the history as it was
}

TEST_F(TaskStartTest, ACompleteTaskWithoutItsOutputOffersToWriteIt)
{
    // Every chapter marked and its file there, but the merged book never written (a kill during
    // the output step): the window is no view, says why, and a start writes the book.
    const StoredTask task = storeTask(3, save, QStringLiteral("http://127.0.0.1:1"), {1, 2, 3}, 1);
    auto w = open(task, 1);
    EXPECT_TRUE(w->scheduler().outputMissing());
    EXPECT_TRUE(w->ctrl_btnMulti->isEnabled());
    w->scheduler().begin();
    EXPECT_TRUE(statusPlainText(w->ctrl_textProgress).contains(QStringLiteral("输出文件不存在，将以已下载的章节文件重新生成。")))
        << statusPlainText(w->ctrl_textProgress).toStdString();
    QSignalSpy ended(&w->scheduler(), &CaptureScheduler::passEnded);
    w->ctrl_btnMulti->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ended.isEmpty() && !w->scheduler().passRunning(); }, 10000));
    EXPECT_EQ(site.outputs, 1);
    EXPECT_EQ(site.finished.load(), 0); // nothing fetched again
    EXPECT_FALSE(w->scheduler().outputMissing());
}

TEST_F(TaskStartTest, ThreeOfTenCapturedShowsProgressAndSizes)
{
    const StoredTask task = storeTask(10, save, QStringLiteral("http://127.0.0.1:1"), {1, 2, 3});
    auto w = open(task);
    EXPECT_FALSE(w->ctrl_entrySavePath->isEnabled());
    EXPECT_TRUE(w->ctrl_btnMulti->isEnabled());
    EXPECT_EQ(w->ctrl_btnClose->text(), QStringLiteral("放弃任务"));
    EXPECT_EQ(w->ctrl_progressBar->value(), 120);
    EXPECT_TRUE(statusPlainText(w->ctrl_textProgress).startsWith(QStringLiteral("30.00% 下载进度！")));
    QTreeWidget *list = w->ctrl_treeChapters;
    ASSERT_EQ(list->topLevelItemCount(), 10);
    for (int i = 0; i < 10; ++i) {
        const QTreeWidgetItem *item = list->topLevelItem(i);
        EXPECT_EQ(item->text(0), QStringLiteral(" %1").arg(i + 1));
        EXPECT_EQ(item->text(3), fakeFilename(i + 1, 10, QStringLiteral("第%1章").arg(i + 1)));
        EXPECT_EQ(item->text(4).isEmpty(), i >= 3) << i;
        EXPECT_EQ(item->text(5), i < 3 ? QStringLiteral("1") : QStringLiteral("0"));
    }
    EXPECT_EQ(list->topLevelItem(0)->text(4), QString::number(QFileInfo(QDir(save).filePath(list->topLevelItem(0)->text(3))).size()));
}

TEST_F(TaskStartTest, NewTaskOpensEditableWithTheSettingsModel)
{
    schema::createSetupTable();
    updateDbSetup(QStringLiteral("SaveModel"), 3);
    const StoredTask task = storeTask(5, save, QStringLiteral("http://127.0.0.1:1"), {}, 0, QStringLiteral("gbk"));
    auto w = open(task);
    EXPECT_TRUE(w->ctrl_entrySavePath->isEnabled());
    EXPECT_TRUE(w->ctrl_comboSaveModel->isEnabled());
    EXPECT_EQ(w->ctrl_comboSaveModel->currentIndex(), 3);
    EXPECT_EQ(w->ctrl_comboCode->currentText(), QStringLiteral("GBK"));
    EXPECT_EQ(statusPlainText(w->ctrl_textProgress),
              QStringLiteral("双击列表栏动作：【章节名】复制链接；【链接】浏览器在打开链接；【文件名】打开已捕获文件"));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(w->ctrl_treeChapters->topLevelItem(i)->text(4).isEmpty());
}

TEST_F(TaskStartTest, PositionColumnShowsTheLastPositionWhole)
{
    // The row pictures take their part of the column.
    QDir().mkpath(folder.file(QStringLiteral("images")));
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::gray);
    ASSERT_TRUE(picture.save(folder.file(QStringLiteral("images/empty.png"))));
    for (const int chapters : {5, 1500}) {
        const StoredTask task = storeTask(chapters, save);
        auto w = open(task);
        QTreeWidget *list = w->ctrl_treeChapters;
        const QString last = list->topLevelItem(chapters - 1)->text(0);
        ASSERT_FALSE(list->topLevelItem(chapters - 1)->icon(0).isNull());
        const int icon = list->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, list);
        EXPECT_GE(list->columnWidth(0), QFontMetrics(list->font()).horizontalAdvance(last) + icon + 8) << chapters;
        EXPECT_GE(list->columnWidth(0), 52) << chapters;
    }
}

TEST_F(TaskStartTest, DoubleClickActsByColumn)
{
    const StoredTask task = storeTask(3, save, QStringLiteral("http://127.0.0.1:1"), {1});
    auto w = open(task);
    QTreeWidgetItem *first = w->ctrl_treeChapters->topLevelItem(0);
    QTreeWidgetItem *second = w->ctrl_treeChapters->topLevelItem(1);
    w->onImplementCommand(first, 1);
    EXPECT_EQ(desk.clipboard, QList<QString>{QStringLiteral("http://127.0.0.1:1/c1.html")});
    EXPECT_EQ(statusPlainText(w->ctrl_textProgress), QStringLiteral("已将链接复制到剪切板中！http://127.0.0.1:1/c1.html"));
    w->onImplementCommand(first, 2);
    EXPECT_EQ(desk.urls, QList<QString>{QStringLiteral("http://127.0.0.1:1/c1.html")});
    for (const int column : {0, 3, 4}) {
        desk.paths.clear();
        w->onImplementCommand(first, column);
        EXPECT_EQ(desk.paths, QList<QString>{QDir(save).filePath(first->text(3))}) << column;
    }
    // The menu's first entries act on the focused row.
    desk.urls.clear();
    desk.clipboard.clear();
    w->ctrl_treeChapters->setCurrentItem(second);
    w->m_menuActions[0]->trigger();
    w->m_menuActions[1]->trigger();
    EXPECT_EQ(desk.urls, QList<QString>{QStringLiteral("http://127.0.0.1:1/c2.html")});
    EXPECT_EQ(desk.clipboard, QList<QString>{QStringLiteral("http://127.0.0.1:1/c2.html")});
    desk.paths.clear();
    w->onImplementCommand(second, 3);
    EXPECT_TRUE(desk.paths.isEmpty());
    EXPECT_TRUE(statusPlainText(w->ctrl_textProgress).startsWith(QStringLiteral("未能打开文件：")));
}

TEST_F(TaskStartTest, EpubModelsNeedTheirTemplates)
{
    const StoredTask task = storeTask(2, save);
    auto w = open(task);
    w->ctrl_comboSaveModel->setCurrentIndex(5);
    EXPECT_TRUE(prompts.calls().isEmpty());
    EXPECT_EQ(w->scheduler().saveModel(), 5);
    w->ctrl_comboSaveModel->setCurrentIndex(6);
    ASSERT_EQ(prompts.calls().size(), 2);
    EXPECT_EQ(prompts.calls()[0].title, QStringLiteral("保存输出模式"));
    EXPECT_TRUE(prompts.calls()[0].text.startsWith(QStringLiteral("生成电子书的模板文件丢失")));
    EXPECT_TRUE(prompts.calls()[1].text.startsWith(QStringLiteral("生成电子书的风格样式文件丢失")));
    EXPECT_EQ(w->ctrl_comboSaveModel->currentIndex(), 0);
    EXPECT_EQ(w->scheduler().saveModel(), 0);

    writeFile(folder.file(STR_HTML_TEMPLATE_PATH), "<html/>");
    writeFile(folder.file(STR_CSS_TEMPLATE_PATH), "p{}");
    w->ctrl_comboSaveModel->setCurrentIndex(7);
    EXPECT_EQ(prompts.calls().size(), 2);
    EXPECT_EQ(w->scheduler().saveModel(), 7);
}

TEST_F(TaskStartTest, BrowseOffersToCreateAMissingFolder)
{
    const StoredTask task = storeTask(2, save);
    auto w = open(task);
    const QString chosen = folder.file(QStringLiteral("books/别处"));
    prompts.push(Answer::Yes);
    prompts.push(chosen);
    w->onBrowseSavePath();
    ASSERT_EQ(prompts.calls().size(), 2);
    EXPECT_EQ(prompts.calls()[0].title, QStringLiteral("创建文件夹"));
    EXPECT_TRUE(prompts.calls()[0].text.startsWith(QStringLiteral("“书”文件夹不存在")));
    EXPECT_TRUE(QFileInfo(save).isDir());
    EXPECT_EQ(prompts.calls()[1].title, QStringLiteral("指定存放位置"));
    EXPECT_EQ(prompts.calls()[1].detail, save);
    EXPECT_EQ(w->ctrl_entrySavePath->text(), chosen);
    EXPECT_EQ(w->scheduler().savePath(), chosen);
}

TEST_F(TaskStartTest, BrowseCreatesAMissingFolderTypedWithATrailingSeparator)
{
    const StoredTask task = storeTask(2, save);
    auto w = open(task);
    w->ctrl_entrySavePath->setText(save + QLatin1Char('/'));
    prompts.push(Answer::Yes);
    prompts.push(QString()); // the chooser is cancelled
    w->onBrowseSavePath();
    ASSERT_EQ(prompts.calls().size(), 2);
    EXPECT_TRUE(prompts.calls()[0].text.startsWith(QStringLiteral("“书”文件夹不存在")));
    EXPECT_TRUE(QFileInfo(save).isDir());
    EXPECT_EQ(prompts.calls()[1].detail, save);
    EXPECT_EQ(w->ctrl_entrySavePath->text(), save + QLatin1Char('/'));
}

TEST_F(TaskStartTest, ManualWindowAsksOnlyAfterItsGraceTime)
{
    const StoredTask task = storeTask(3, save);
    {
        auto w = open(task);
        w->scheduler().begin();
        QSignalSpy done(&w->scheduler(), &CaptureScheduler::finished);
        w->onClose();
        EXPECT_EQ(done.size(), 1);
        EXPECT_TRUE(prompts.calls().isEmpty());
    }
    auto w = open(task);
    w->scheduler().begin();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->scheduler().isOK(); }, 5000));
    QSignalSpy done(&w->scheduler(), &CaptureScheduler::finished);
    prompts.push(Answer::No);
    w->onClose();
    ASSERT_EQ(prompts.calls().size(), 1);
    EXPECT_EQ(prompts.calls()[0].title, QStringLiteral("放弃下载"));
    EXPECT_EQ(done.size(), 0);
    prompts.push(Answer::Cancel);
    w->onClose();
    EXPECT_EQ(done.size(), 0);
    prompts.push(Answer::Yes);
    w->onClose();
    EXPECT_EQ(done.size(), 0); // the close delay first
    ASSERT_TRUE(done.wait(5000));
}

TEST_F(TaskStartTest, ChaptersCapturedInALaterPassLoseTheirFailureColour)
{
    const StoredTask task = storeTask(6, save);
    QMutex lock;
    QSet<QString> tried;
    site.decide = [&](const QString &url, bool) { // chapters 2 and 3 fail the first time
        QMutexLocker l(&lock);
        const bool first = !tried.contains(url);
        tried.insert(url);
        const int n = url.section(u'/', -1).mid(1).section(u'.', 0, 0).toInt();
        return !(first && (n == 2 || n == 3));
    };
    auto w = open(task);
    auto red = [&](int row) { return w->ctrl_treeChapters->topLevelItem(row)->foreground(1).color() == Qt::red; };
    w->scheduler().multithreadingStart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->scheduler().passRunning() && w->scheduler().passes() == 1; }, 5000));
    EXPECT_TRUE(red(1));
    EXPECT_TRUE(red(2));
    EXPECT_FALSE(red(0));
    EXPECT_EQ(w->ctrl_btnMulti->text(), QStringLiteral("多线程重试"));

    w->scheduler().multithreadingStart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->scheduler().passRunning() && w->scheduler().passes() == 2; }, 5000));
    for (int row = 0; row < 6; ++row)
        EXPECT_FALSE(red(row)) << row;
    EXPECT_EQ(w->ctrl_btnMulti->text(), QStringLiteral("多线程开始"));
    EXPECT_EQ(w->ctrl_btnSingle->text(), QStringLiteral("单线程开始"));
}

TEST_F(TaskStartTest, LabelsAndLongMessagesAreShownWhole)
{
    const StoredTask task = storeTask(3, save);
    auto w = open(task);
    w->show();
    QComboBox *models = w->ctrl_comboSaveModel;
    for (int i = 0; i < models->count(); ++i)
        EXPECT_LE(models->fontMetrics().horizontalAdvance(models->itemText(i)) + 20, models->width()) << i;
    EXPECT_LE(w->sizeHint().width(), w->width()); // the fixed window still holds its rows
    const QString longLine = QStringLiteral("合并所有章节后，删除所有章节文件：已生成“测试书.txt”，"
                                            "共@1 3 @1个章节，原有的@1 3 @1个章节文件已被删除！");
    emit w->scheduler().message(longLine);
    QTextEdit *line = w->ctrl_textProgress;
    EXPECT_LE(line->document()->size().height(), line->viewport()->height() + 1); // no part is cut off
    EXPECT_TRUE(statusPlainText(line).endsWith(QStringLiteral("已被删除！")));
    if (const QByteArray dir = qgetenv("TESS_SCREENSHOT_DIR"); !dir.isEmpty())
        w->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/run-window.png"));
}

TEST_F(TaskStartTest, ClosingAfterAResetRefreshesTheMainWindowRow)
{
    const StoredTask task = storeTask(3, save, QStringLiteral("http://127.0.0.1:1"), {1, 2, 3});
    auto w = open(task, 1);
    QList<qint64> refreshed;
    QList<QPair<qint64, int>> infos;
    w->refreshTasks = [&](const QList<qint64> &ids) { refreshed += ids; };
    w->setTaskInfo = [&](qint64 id, int complete) { infos.append({id, complete}); };
    prompts.push(Answer::No);
    w->onRecapture();
    EXPECT_EQ(infos, (QList<QPair<qint64, int>>{{task.id, 0}}));
    EXPECT_TRUE(w->ctrl_btnMulti->isEnabled());
    EXPECT_TRUE(w->ctrl_btnPause->isEnabled());
    EXPECT_TRUE(w->ctrl_entrySavePath->isEnabled());
    EXPECT_EQ(w->ctrl_btnClose->text(), QStringLiteral("放弃任务"));
    EXPECT_EQ(w->ctrl_treeChapters->topLevelItem(0)->text(5), QStringLiteral("0"));
    w->scheduler().begin();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->scheduler().isOK(); }, 5000));
    prompts.push(Answer::Yes);
    w->onClose();
    EXPECT_EQ(refreshed, QList<qint64>{task.id});
}

TEST_F(TaskStartTest, StartModeWindowCapturesAndClosesByItself)
{
    const StoredTask task = storeTask(6, save);
    TaskStart w(nullptr, task.id, 0, 8, 15, 3, StartMulti);
    w.scheduler().setEngine(site.engine());
    w.scheduler().setTimings(fast());
    QStringList titles;
    QObject::connect(&w.scheduler(), &CaptureScheduler::passStarted, &w, [&] { titles.append(w.windowTitle()); });
    EXPECT_TRUE(w.showWindow());
    EXPECT_TRUE(w.isFinished());
    EXPECT_EQ(titles, QStringList{QStringLiteral("任务捕获窗口——《测试书》【多线程下载中】")});
    EXPECT_EQ(storedComplete(task.id), QList<int>(6, 1));
    EXPECT_EQ(logCapture(task.id), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(w.ctrl_treeChapters->topLevelItem(i)->text(5), QStringLiteral("1"));
    EXPECT_TRUE(statusPlainText(w.ctrl_textProgress).startsWith(QStringLiteral("开始生成输出文件...已将所有章节合并到一文本文件中。 ")));
}

TEST_F(TaskStartTest, EveryChapterIsFetchedWithTheTimeoutAndTryTimeTheWindowWasOpenedWith)
{
    // The main window opens the run window with its reading of the settings Timeout and TryTime.
    const StoredTask task = storeTask(3, save);
    TaskStart w(nullptr, task.id, 0, 8, 2, 1, StartMulti);
    RunEngine engine = site.engine();
    QMutex lock;
    QList<QPair<int, int>> seen;
    const auto capture = engine.capture;
    engine.capture = [&](const QString &url, const CaptureRuleList &rules) {
        {
            QMutexLocker l(&lock);
            seen.append({rules.timeout, rules.tries});
        }
        return capture(url, rules);
    };
    w.scheduler().setEngine(engine);
    w.scheduler().setTimings(fast());
    EXPECT_TRUE(w.showWindow());
    QMutexLocker l(&lock);
    EXPECT_EQ(seen, (QList<QPair<int, int>>(3, {2, 1})));
}

TEST_F(TaskStartTest, MenuSelectionEntriesAreDisabledWhileAPassRuns)
{
    const StoredTask task = storeTask(4, save);
    QSemaphore gate;
    site.gate = &gate;
    auto w = open(task);
    w->scheduler().multithreadingStart();
    w->updatePopMenuStates();
    EXPECT_TRUE(w->m_menuActions[0]->isEnabled());
    for (int i = 4; i < 8; ++i)
        EXPECT_FALSE(w->m_menuActions[i]->isEnabled()) << i;
    gate.release(4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->scheduler().passRunning(); }, 5000));
    w->updatePopMenuStates();
    for (int i = 4; i < 8; ++i)
        EXPECT_TRUE(w->m_menuActions[i]->isEnabled()) << i;
}

// The same task captured by the command line and by a run window gives the same files.
TEST(RunFrontEnds, CommandLineAndRunWindowWriteTheSameFiles)
{
    TestServer server;
    ASSERT_TRUE(server.start());
    server.setFallback([](const TestRequest &request) {
        TestRoute route;
        route.body = "<html><body><div id=\"content\">" + QStringLiteral("第一行正文内容\n<br>第二行，").toUtf8() + request.path
                     + "</div></body></html>";
        return route;
    });
    const QString base = server.url(QString()).chopped(1);
    auto capture = [&](bool commandLine) {
        TestProgramFolder home;
        const QString save = home.file(QStringLiteral("out"));
        const StoredTask task = storeTask(5, save, base, {}, 2);
        if (commandLine) {
            QProcess cli;
            cli.start(QStringLiteral(TESS_PROGRAM_DIR "/tessarine-cli"),
                      {QStringLiteral("--home"), home.path(), QStringLiteral("run"), QString::number(task.id),
                       QStringLiteral("--mode"), QStringLiteral("multi")});
            EXPECT_TRUE(cli.waitForFinished(30000));
            EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
        } else {
            TaskStart w(nullptr, task.id, 0, 8, 15, 3, StartMulti);
            EXPECT_TRUE(w.showWindow());
        }
        QMap<QString, QByteArray> files;
        for (const QFileInfo &f : QDir(save).entryInfoList(QDir::Files))
            files.insert(f.fileName(), readFile(f.absoluteFilePath()));
        EXPECT_EQ(taskValue(task.id, QStringLiteral("filename")).toString(), QDir(save).filePath(QStringLiteral("测试书.txt")));
        return files;
    };
    const auto viaCli = capture(true);
    const auto viaWindow = capture(false);
    EXPECT_EQ(viaCli.size(), 6); // five chapters and the merged book
    EXPECT_EQ(viaCli, viaWindow);
}

} // namespace

namespace {

// Start-all through the real run window stops at the first task that does not finish.
TEST(MainWindowRuns, StartAllStopsAtTheFirstUnfinishedTask)
{
    TestProgramFolder home;
    TestServer bad, good;
    ASSERT_TRUE(bad.start());
    ASSERT_TRUE(good.start());
    bad.setFallback([](const TestRequest &) { return TestRoute{500, QByteArray()}; });
    good.setFallback([](const TestRequest &request) {
        TestRoute route;
        route.body = "<div id=\"content\">" + QStringLiteral("足够长的章节正文内容").toUtf8() + request.path + "</div>";
        return route;
    });
    const StoredTask first = storeTask(3, home.file(QStringLiteral("a")), good.url(QString()).chopped(1));
    const StoredTask second = storeTask(3, home.file(QStringLiteral("b")), bad.url(QString()).chopped(1));
    const StoredTask third = storeTask(3, home.file(QStringLiteral("c")), good.url(QString()).chopped(1));
    main w;
    w.setRunWindowOpener(openRunWindow);
    w.onStartTasks(2, true);
    // The list shows the newest task first: the third finishes, the second gives up, the first waits.
    EXPECT_EQ(storedComplete(third.id), QList<int>(3, 1));
    EXPECT_EQ(storedComplete(second.id), QList<int>(3, 0));
    EXPECT_EQ(storedComplete(first.id), QList<int>(3, 0));
    EXPECT_EQ(bad.totalRequests(), 9); // three passes of three chapters
    EXPECT_EQ(statusPlainText(w.statusField()), QStringLiteral("已成功下载 1 个任务！"));
}

} // namespace

namespace {

// A site that refuses parallel requests, in the run window: the slow-down is told on the
// progress line, whole.
TEST(RunWindowPacing, TheSlowDownForASiteIsToldWhole)
{
    TestProgramFolder home;
    TestServer server;
    ASSERT_TRUE(server.start());
    server.setFallback([&](const TestRequest &request) {
        if (server.inFlight() > 1)
            return TestRoute{429, QByteArray()};
        TestRoute route;
        route.delayMs = 5;
        route.body = "<div id=\"content\">" + QStringLiteral("足够长的章节正文内容").toUtf8() + request.path + "</div>";
        return route;
    });
    const StoredTask task = storeTask(20, home.file(QStringLiteral("books/书")), server.url(QString()).chopped(1));
    if (qEnvironmentVariableIsSet("TESS_SCREENSHOT_DIR"))
        home.copyBuiltImages(); // the picture shows the window as in the program
    TaskStart w(nullptr, task.id, 0, 8, 15, 3, StartMulti);
    RunTimings t = fast();
    t.backoffBase = 10;
    w.scheduler().setTimings(t);
    w.scheduler().setThread(8);
    w.init_datas();
    w.show();
    QString shown;
    bool whole = false;
    QObject::connect(&w.scheduler(), &CaptureScheduler::message, &w, [&](const QString &line) {
        if (!line.contains(QStringLiteral("限制了访问频率")))
            return;
        // Looked at as the window shows it, before the next chapter's line replaces it.
        QTextEdit *field = w.ctrl_textProgress;
        shown = statusPlainText(field);
        whole = field->document()->size().height() <= field->viewport()->height() + 1;
        if (const QByteArray dir = qgetenv("TESS_SCREENSHOT_DIR"); !dir.isEmpty())
            w.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/run-window-slowed.png"));
    });
    QSignalSpy done(&w.scheduler(), &CaptureScheduler::finished);
    w.scheduler().begin();
    ASSERT_TRUE(done.wait(30000));
    EXPECT_TRUE(done.at(0).value(0).toBool());
    EXPECT_EQ(storedComplete(task.id), QList<int>(20, 1));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("之后逐步恢复。"))) << shown.toStdString();
    EXPECT_TRUE(whole);
    // Long after the next chapters' lines replaced it, the tooltip of the line still says it.
    EXPECT_EQ(w.ctrl_textProgress->toolTip(), shown);
    EXPECT_FALSE(statusPlainText(w.ctrl_textProgress).contains(QStringLiteral("限制了访问频率")));
}

} // namespace

namespace {

TEST_F(TaskStartTest, ATaskCapturedElsewhereIsSaidAndNotOpened)
{
    const StoredTask task = storeTask(3, save);
    const FileLock elsewhere = lockTask(task.id, QStringLiteral("下载"));
    ASSERT_TRUE(elsewhere.held());
    TaskStart w(nullptr, task.id, 0, 8, 15, 3, 0);
    EXPECT_FALSE(w.showWindow());
    ASSERT_EQ(prompts.calls().size(), 1);
    EXPECT_EQ(prompts.calls().first().kind, ScriptedPrompter::Kind::Error);
    EXPECT_TRUE(prompts.calls().first().text.contains(QStringLiteral("正在其他窗口或进程中下载或更新")))
        << prompts.calls().first().text.toStdString();
}

} // namespace
TEST_F(TaskStartTest, BookOptionsAreStoredAndTheFinishedBookIsWrittenAgain)
{
    // A finished task of merged text (kept chapter files), stored before book information.
    const StoredTask task = storeTask(3, save, QStringLiteral("http://127.0.0.1:1"), {1, 2, 3}, 2);
    auto w = open(task, 1);
    EXPECT_TRUE(w->ctrl_labelBook->fullText().contains(QStringLiteral("之前"))) << w->ctrl_labelBook->fullText().toStdString();
    EXPECT_TRUE(w->ctrl_btnRewrite->isEnabled());

    BookInfo chosen;
    chosen.stored = true;
    chosen.author = QStringLiteral("烽火");
    chosen.headings = true;
    chosen.cover = STR_BOOK_NO_COVER;
    BookInfo offered;
    w->askBook = [&](QWidget *, const BookInfo &info) -> std::optional<BookInfo> {
        offered = info;
        return chosen;
    };
    w->ctrl_btnBook->click();
    EXPECT_FALSE(offered.stored);
    EXPECT_EQ(readBookInfo(task.id), chosen);
    EXPECT_EQ(w->scheduler().book(), chosen);
    EXPECT_TRUE(w->ctrl_labelBook->fullText().contains(QStringLiteral("烽火")));

    // The real output writes the book with the new options: a heading before each chapter.
    w->ctrl_btnRewrite->click();
    const QString text = getTextfileContent(save + QStringLiteral("/测试书.txt"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("\n第1章\n\n正文1"))) << text.toStdString();
    EXPECT_TRUE(statusPlainText(w->ctrl_textProgress).contains(QStringLiteral("测试书.txt")));
    if (const QByteArray dir = qgetenv("TESS_SCREENSHOT_DIR"); !dir.isEmpty()) {
        w->show();
        QTest::qWait(50);
        w->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/run-window-book.png"));
    }
}

TEST_F(TaskStartTest, RewritingAnUnfinishedBookSaysWhyAndWritesNothing)
{
    const StoredTask task = storeTask(3, save, QStringLiteral("http://127.0.0.1:1"), {1, 3}, 2);
    auto w = open(task);
    w->onRewriteOutput();
    EXPECT_TRUE(statusPlainText(w->ctrl_textProgress).contains(QStringLiteral("尚未下载完成")))
        << statusPlainText(w->ctrl_textProgress).toStdString();
    EXPECT_FALSE(QFileInfo::exists(save + QStringLiteral("/测试书.txt")));
}
