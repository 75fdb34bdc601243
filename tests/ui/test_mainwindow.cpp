#include "app/mainwindow.h"
#include "base/constants.h"
#include "dialogs/readme.h"
#include "run/runfixture.h"
#include "storage/database.h"
#include "storage/schema.h"
#include "support/testfolder.h"
#include "support/testserver.h"
#include "tasks/tasklist.h"
#include "ui/desktop.h"
#include "ui/listhelpers.h"
#include "ui/prompter.h"
#include "ui/status.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QTimer>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tess;

namespace {

// A program folder with a "task.db" of tasks; each task gets `chapters` rows of which the first
// `complete` are downloaded, and with `files` its chapter files exist in its save folder.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(schema::createTaskTablesAtStartup()); }

    qint64 addTask(const QString &name, int chapters, int complete, bool files = false)
    {
        const qint64 id = getDataTableLastId(QStringLiteral("CaptureTask"), STR_TASK_DB) + 1;
        const QString save = folder.file(QStringLiteral("download/%1").arg(id));
        const QString output = QDir(save).filePath(name + QStringLiteral(".txt"));
        EXPECT_TRUE(setDatabFromSQL(
            QStringLiteral("INSERT INTO CaptureTask (id, chapter, name, url, save, saveModel, filename) VALUES (?, ?, ?, ?, ?, 1, ?)"),
            {id, chapters, name, QStringLiteral("http://127.0.0.1/%1/").arg(id), save, output}, STR_TASK_DB));
        EXPECT_TRUE(setDatabFromSQL(QStringLiteral("INSERT INTO CaptureSetup (task_id, type, name) VALUES (?, 0, 'x')"),
                                    {id}, STR_TASK_DB));
        for (int i = 1; i <= chapters; ++i) {
            const QString file = QStringLiteral("%1 第%2章.txt").arg(i, 3, 10, QLatin1Char('0')).arg(i);
            EXPECT_TRUE(setDatabFromSQL(
                QStringLiteral("INSERT INTO ChaptersList (task_id, serial, name, url, complete, filename) VALUES (?, ?, ?, ?, ?, ?)"),
                {id, i, QStringLiteral("第%1章").arg(i), QStringLiteral("http://127.0.0.1/%1/%2.html").arg(id).arg(i),
                 i <= complete ? 1 : 0, file},
                STR_TASK_DB));
            if (files && i <= complete) {
                EXPECT_TRUE(test::writeFile(QDir(save).filePath(file), "text"));
            }
        }
        if (files && complete == chapters && chapters > 0) {
            EXPECT_TRUE(test::writeFile(output, "all"));
        }
        return id;
    }

    QString cell(main &w, int row, int column) { return w.taskList()->topLevelItem(row)->text(column); }

    void select(main &w, QList<int> rows)
    {
        w.taskList()->clearSelection();
        for (int r : rows)
            w.taskList()->topLevelItem(r)->setSelected(true);
        if (!rows.isEmpty())
            w.taskList()->setCurrentItem(w.taskList()->topLevelItem(rows.first()), 0, QItemSelectionModel::NoUpdate);
    }

    int chapterRows(qint64 id)
    {
        return int(getDatabFromSQL(QStringLiteral("SELECT id FROM ChaptersList WHERE task_id = ?"), {id}, STR_TASK_DB).size());
    }

    test::TestProgramFolder folder;
    RecordingDesktop desk;
    ScopedDesktop useDesk{desk};
};

TEST_F(MainWindowTest, FullRefreshShowsNewestFirstWithCountsAndBars)
{
    addTask(QStringLiteral("甲书"), 100, 0);
    addTask(QStringLiteral("乙书"), 3, 2);
    addTask(QStringLiteral("丙书"), 4, 4);
    main w;
    ASSERT_EQ(w.taskList()->topLevelItemCount(), 3);
    EXPECT_EQ(cell(w, 0, 0), QStringLiteral(" 3"));
    EXPECT_EQ(cell(w, 0, 1), QStringLiteral("丙书"));
    EXPECT_EQ(cell(w, 1, 0), QStringLiteral(" 2"));
    EXPECT_EQ(cell(w, 1, 2), QStringLiteral("3"));
    EXPECT_EQ(cell(w, 1, 3), QStringLiteral("2"));
    EXPECT_EQ(cell(w, 1, 4), progressText(2, 3));
    EXPECT_EQ(cell(w, 2, 0), QStringLiteral(" 1"));
    EXPECT_EQ(cell(w, 2, 4), progressText(0, 100));
    EXPECT_EQ(main::rowTaskId(w.taskList()->topLevelItem(0)), 3);
    EXPECT_EQ(rowTag(w.taskList()->topLevelItem(0)), QStringLiteral("odd"));
    EXPECT_EQ(rowTag(w.taskList()->topLevelItem(1)), QString());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tessarine    ——V3.0.2"));
    // The legend: three texts behind three (possibly missing) pictures.
    EXPECT_TRUE(statusPlainText(w.statusField()).contains(QStringLiteral("：表示下载完成任务")));

    // A task added later goes to the top with the next serial.
    const qint64 id = addTask(QStringLiteral("丁书"), 2, 1);
    w.addTaskToMainWindow(id);
    EXPECT_EQ(cell(w, 0, 0), QStringLiteral(" 4"));
    EXPECT_EQ(cell(w, 0, 1), QStringLiteral("丁书"));
    EXPECT_EQ(rowTag(w.taskList()->topLevelItem(1)), QString());
    EXPECT_EQ(statusPlainText(w.statusField()), QStringLiteral("成功添加“丁书”任务！"));
}

TEST_F(MainWindowTest, RefreshOfIdsChangesCountsOnly)
{
    const qint64 a = addTask(QStringLiteral("甲"), 4, 0);
    addTask(QStringLiteral("乙"), 2, 0);
    main w;
    setDatabFromSQL(QStringLiteral("UPDATE ChaptersList SET complete = 1 WHERE task_id = ?"), {a}, STR_TASK_DB);
    setDatabFromSQL(QStringLiteral("UPDATE CaptureTask SET name = '改名' WHERE id = ?"), {a}, STR_TASK_DB);
    w.refreshTasks({a});
    EXPECT_EQ(cell(w, 1, 3), QStringLiteral("4"));
    EXPECT_EQ(cell(w, 1, 1), QStringLiteral("甲")); // name stays until a full refresh
    EXPECT_EQ(cell(w, 1, 4), progressText(4, 4));
    EXPECT_EQ(cell(w, 0, 3), QStringLiteral("0"));

    // The menu's refresh takes only the topmost selected row.
    setDatabFromSQL(QStringLiteral("UPDATE ChaptersList SET complete = 1"), {}, STR_TASK_DB);
    setDatabFromSQL(QStringLiteral("UPDATE ChaptersList SET complete = 0 WHERE task_id = ?"), {a}, STR_TASK_DB);
    select(w, {1, 0});
    w.onRefreshSelected();
    EXPECT_EQ(cell(w, 0, 3), QStringLiteral("2"));
    EXPECT_EQ(cell(w, 1, 3), QStringLiteral("4"));

    // F5 rebuilds and renumbers.
    QTest::keyClick(w.taskList(), Qt::Key_F5);
    EXPECT_EQ(cell(w, 1, 1), QStringLiteral("改名"));
    EXPECT_EQ(cell(w, 1, 3), QStringLiteral("0"));
}

TEST_F(MainWindowTest, DeleteWithYesKeepsFilesNoRemovesThemCancelDoesNothing)
{
    const qint64 keep = addTask(QStringLiteral("留文件"), 3, 3, true);
    const qint64 drop = addTask(QStringLiteral("删文件"), 3, 2, true);
    const qint64 stay = addTask(QStringLiteral("不动"), 1, 0);
    main w;
    ScriptedPrompter script{Answer::Cancel, Answer::Yes, Answer::No};
    ScopedPrompter use(script);

    select(w, {0}); // "不动"
    w.onDeleteTask();
    EXPECT_EQ(w.taskList()->topLevelItemCount(), 3);

    select(w, {2}); // "留文件"
    w.onDeleteTask();
    EXPECT_EQ(w.taskList()->topLevelItemCount(), 2);
    EXPECT_EQ(statusPlainText(w.statusField()), QStringLiteral("已成功删除“1”个任务！"));
    EXPECT_TRUE(QFileInfo::exists(folder.file(QStringLiteral("download/%1/留文件.txt").arg(keep))));
    EXPECT_TRUE(readTaskCounts({keep}).isEmpty());
    EXPECT_EQ(chapterRows(keep), 0);

    select(w, {1}); // "删文件"
    w.onDeleteTask();
    EXPECT_EQ(statusPlainText(w.statusField()),
              QStringLiteral("已成功删除“1”个任务！同时删除“2”个已下载章节以及任务最终输出的文件！"));
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("download/%1").arg(drop))));
    EXPECT_EQ(chapterRows(drop), 0);
    EXPECT_EQ(w.taskList()->topLevelItemCount(), 1);
    EXPECT_EQ(main::rowTaskId(w.taskList()->topLevelItem(0)), stay);
    EXPECT_EQ(rowTag(w.taskList()->topLevelItem(0)), QStringLiteral("odd"));

    ASSERT_EQ(script.calls().size(), 3);
    EXPECT_EQ(script.calls()[0].title, QStringLiteral("删除任务"));
    EXPECT_TRUE(script.calls()[0].text.contains(QStringLiteral("【否】删除任务以及章节文件！！！")));
}

TEST_F(MainWindowTest, DeleteKeyAndNothingSelected)
{
    addTask(QStringLiteral("甲"), 1, 0);
    main w;
    ScriptedPrompter script{Answer::Yes};
    ScopedPrompter use(script);
    w.taskList()->clearSelection();
    w.onDeleteTask();
    EXPECT_TRUE(script.calls().isEmpty()); // no question without a selection
    select(w, {0});
    QTest::keyClick(w.taskList(), Qt::Key_Delete);
    EXPECT_EQ(script.calls().size(), 1);
    EXPECT_EQ(w.taskList()->topLevelItemCount(), 0);
}

TEST_F(MainWindowTest, ResetWithYesDeletesFilesWithNoKeepsThem)
{
    const qint64 a = addTask(QStringLiteral("甲"), 3, 3, true);
    const qint64 b = addTask(QStringLiteral("乙"), 2, 2, true);
    main w;
    ScriptedPrompter script{Answer::Cancel, Answer::No, Answer::Yes};
    ScopedPrompter use(script);

    select(w, {0, 1});
    w.onRestartTask();
    EXPECT_EQ(readTaskCounts({a}).first().complete, 3);

    select(w, {0}); // "乙", No: chapters reset, files stay
    w.onRestartTask();
    EXPECT_EQ(readTaskCounts({b}).first().complete, 0);
    EXPECT_EQ(cell(w, 0, 3), QStringLiteral("0"));
    EXPECT_EQ(cell(w, 0, 4), progressText(0, 2));
    EXPECT_TRUE(QFileInfo::exists(folder.file(QStringLiteral("download/%1/乙.txt").arg(b))));
    EXPECT_EQ(statusPlainText(w.statusField()),
              QStringLiteral("已将“1”个任务重置，可选择智能、多线程、单线程三种方式进行下载。"));

    select(w, {1}); // "甲", Yes: files go, the folder stays
    w.onRestartTask();
    EXPECT_EQ(readTaskCounts({a}).first().complete, 0);
    EXPECT_TRUE(QFileInfo(folder.file(QStringLiteral("download/%1").arg(a))).isDir());
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("download/%1/甲.txt").arg(a))));
    EXPECT_EQ(statusPlainText(w.statusField()),
              QStringLiteral("已将“1”个任务重置，可选择智能、多线程、单线程三种方式进行下载。同时已删除已下载章节文件共4个！"));
    EXPECT_TRUE(script.calls()[0].text.startsWith(QStringLiteral("是否将选中的 2 个任务重新下载？")));
}

TEST_F(MainWindowTest, KeysOnTheList)
{
    for (int i = 0; i < 60; ++i)
        addTask(QStringLiteral("书%1").arg(i), 1, 0);
    main w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTreeWidget *list = w.taskList();
    select(w, {2, 3});
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
    EXPECT_EQ(selectedRows(list), (QList<int>{2, 3})); // only scrolls
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_TRUE(list->selectedItems().isEmpty());
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list->selectedItems().size(), 60);
}

TEST_F(MainWindowTest, MenuStatesFollowTheSelection)
{
    main w;
    w.updatePopMenuStates();
    QList<QAction *> entries;
    for (QAction *a : w.popMenu()->actions()) {
        if (!a->isSeparator())
            entries.append(a);
    }
    ASSERT_EQ(entries.size(), 8);
    EXPECT_EQ(entries[7]->text(), QStringLiteral(" 全部开始"));
    EXPECT_TRUE(entries[0]->isEnabled());
    EXPECT_FALSE(entries[1]->isEnabled());
    EXPECT_FALSE(entries[7]->isEnabled()); // empty list
    ASSERT_NE(entries[6]->menu(), nullptr);
    EXPECT_EQ(entries[6]->menu()->actions().size(), 3);

    addTask(QStringLiteral("甲"), 1, 0);
    w.refreshTasks();
    w.updatePopMenuStates();
    EXPECT_FALSE(entries[2]->isEnabled());
    EXPECT_TRUE(entries[7]->isEnabled());
    select(w, {0});
    w.updatePopMenuStates();
    EXPECT_TRUE(entries[2]->isEnabled());
    EXPECT_EQ(entries[4]->text(), QStringLiteral(" 检查更新"));
    EXPECT_TRUE(entries[4]->isEnabled());
    EXPECT_TRUE(entries[6]->isEnabled());
}

TEST_F(MainWindowTest, CheckForUpdatesAddsNewChaptersWhileTheWindowKeepsWorking)
{
    test::TestServer server;
    ASSERT_TRUE(server.start());
    QString list;
    for (int i = 1; i <= 7; ++i)
        list += QStringLiteral("<li><a href=\"c%1.html\">第%1章</a></li>").arg(i);
    server.setRoute(QStringLiteral("/index.html"), 200,
                    QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><ul>%1</ul></body></html>").arg(list).toUtf8(),
                    "text/html");
    const test::StoredTask task = test::storeTask(5, folder.file(QStringLiteral("download/测试书")), server.url().chopped(1));
    setDatabFromSQL(QStringLiteral("UPDATE CaptureSetup SET name = 'a' WHERE task_id = ? AND type = 0"), {task.id}, STR_TASK_DB);
    main w;
    w.refreshTasks();
    ASSERT_EQ(w.taskList()->topLevelItemCount(), 1);
    EXPECT_EQ(cell(w, 0, 2), QStringLiteral("5"));

    w.onCheckUpdates(); // nothing selected
    EXPECT_TRUE(w.statusField()->toPlainText().contains(QStringLiteral("要检查更新的任务")));

    select(w, {0});
    w.onCheckUpdates();
    EXPECT_TRUE(w.isCheckingUpdates());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isCheckingUpdates(); }, 20000));
    EXPECT_EQ(cell(w, 0, 2), QStringLiteral("7"));
    EXPECT_TRUE(w.statusField()->toPlainText().contains(QStringLiteral("发现 2 个新章节")))
        << w.statusField()->toPlainText().toStdString();
    EXPECT_EQ(chapterRows(task.id), 7);

    if (const QString dir = qEnvironmentVariable("TESS_SCREENSHOT_DIR"); !dir.isEmpty()) {
        // The window with its menu open on the task, and the status line after the check.
        folder.copyBuiltImages();
        main shown;
        shown.refreshTasks();
        select(shown, {0});
        shown.onCheckUpdates();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isCheckingUpdates(); }, 20000));
        shown.resize(900, 520);
        shown.show();
        shown.updatePopMenuStates();
        const QRect row = shown.taskList()->visualItemRect(shown.taskList()->topLevelItem(0));
        shown.popMenu()->popup(shown.taskList()->viewport()->mapToGlobal(row.center()));
        QTest::qWait(100);
        QPixmap shot = shown.grab();
        QPainter p(&shot);
        p.drawPixmap(shown.mapFromGlobal(shown.popMenu()->pos()), shown.popMenu()->grab());
        p.end();
        shot.save(dir + QStringLiteral("/mainwindow-check-updates.png"));
        shown.popMenu()->hide();
    }
}

TEST_F(MainWindowTest, OpenTaskNeedsAFocusedRowAndPicksViewMode)
{
    addTask(QStringLiteral("未完"), 2, 1);
    const qint64 done = addTask(QStringLiteral("已完"), 2, 2);
    main w;
    QList<main::RunRequest> opened;
    w.setRunWindowOpener([&](main &, const main::RunRequest &r) {
        opened.append(r);
        return true;
    });
    w.onOpenTask();
    EXPECT_EQ(statusPlainText(w.statusField()), QStringLiteral("请选择要查看的任务后再使用此命令"));
    EXPECT_TRUE(opened.isEmpty());
    select(w, {0});
    w.toolButton(QStringLiteral("任务"))->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].taskId, done);
    EXPECT_TRUE(opened[0].viewMode);
    EXPECT_EQ(opened[0].startMode, 0);
    select(w, {1});
    w.onOpenTask();
    EXPECT_FALSE(opened[1].viewMode);
}

TEST_F(MainWindowTest, StartAllSkipsCompleteAndStopsAtFirstFailure)
{
    const qint64 a = addTask(QStringLiteral("甲"), 2, 0);
    addTask(QStringLiteral("乙"), 2, 2);
    const qint64 c = addTask(QStringLiteral("丙"), 2, 1);
    const qint64 d = addTask(QStringLiteral("丁"), 2, 0);
    main w;
    QList<qint64> ran;
    w.setRunWindowOpener([&](main &, const main::RunRequest &r) {
        ran.append(r.taskId);
        EXPECT_EQ(r.startMode, 2);
        EXPECT_FALSE(r.viewMode);
        if (r.taskId == c)
            return false;
        setDatabFromSQL(QStringLiteral("UPDATE ChaptersList SET complete = 1 WHERE task_id = ?"), {r.taskId}, STR_TASK_DB);
        return true;
    });
    w.onStartTasks(2, true);
    EXPECT_EQ(ran, (QList<qint64>{d, c})); // from the top; 乙 is complete; stops after 丙
    EXPECT_EQ(statusPlainText(w.statusField()), QStringLiteral("已成功下载 1 个任务！"));
    EXPECT_EQ(cell(w, 0, 3), QStringLiteral("2")); // refreshed after its window closed
    Q_UNUSED(a);

    // Nothing to do: no window opens.
    setDatabFromSQL(QStringLiteral("UPDATE ChaptersList SET complete = 1"), {}, STR_TASK_DB);
    w.refreshTasks();
    ran.clear();
    w.onStartTasks(1, true);
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_EQ(statusPlainText(w.statusField()), QStringLiteral("任务均未下载成功！"));
}

TEST_F(MainWindowTest, OpenSaveFolderOnlyWhenItExists)
{
    const qint64 a = addTask(QStringLiteral("有目录"), 1, 1, true);
    addTask(QStringLiteral("无目录"), 1, 0);
    main w;
    select(w, {0});
    w.onOpenSavePath();
    EXPECT_TRUE(desk.paths.isEmpty());
    select(w, {1});
    w.toolButton(QStringLiteral("目录"))->click();
    ASSERT_EQ(desk.paths.size(), 1);
    EXPECT_EQ(desk.paths[0], folder.file(QStringLiteral("download/%1").arg(a)));

    // A relative save folder is found in the program folder, not in the working folder.
    const qint64 b = addTask(QStringLiteral("相对"), 1, 0);
    ASSERT_TRUE(setDatabFromSQL(QStringLiteral("UPDATE CaptureTask SET save = 'download/rel' WHERE id = ?"), {b}, STR_TASK_DB));
    QDir().mkpath(folder.file(QStringLiteral("download/rel")));
    w.refreshTasks();
    select(w, {0});
    w.onOpenSavePath();
    ASSERT_EQ(desk.paths.size(), 2);
    EXPECT_EQ(desk.paths[1], folder.file(QStringLiteral("download/rel")));

    // Without a file manager the status line says so and shows the folder to copy.
    desk.opens = false;
    w.onOpenSavePath();
    EXPECT_EQ(statusPlainText(w.statusField()),
              QStringLiteral("未能启动文件管理器打开目录，可复制后手动打开：") +
                  QDir::toNativeSeparators(folder.file(QStringLiteral("download/rel"))));
}

TEST_F(MainWindowTest, SettingsAndTaskInfoFromOtherWindows)
{
    const qint64 a = addTask(QStringLiteral("甲"), 2, 2);
    main w;
    EXPECT_EQ(w.tipTime(), 8);
    w.receiveDatas({20, 5, 4, QStringLiteral("GBK"), 0});
    EXPECT_EQ(w.timeout(), 20);
    EXPECT_EQ(w.tryTime(), 5);
    EXPECT_EQ(w.thread(), 4);
    EXPECT_EQ(w.code(), QStringLiteral("GBK"));
    EXPECT_EQ(w.tipTime(), 0);
    const qint64 before = w.taskRow(a)->icon(0).cacheKey();
    w.setTaskInfo(a, 1);
    EXPECT_EQ(w.taskRow(a)->icon(0).cacheKey(), before);
}

TEST_F(MainWindowTest, ReadmeOpensAtStartUntilRetired)
{
    ASSERT_TRUE(test::writeFile(folder.file(QStringLiteral("help/readme.txt")), QStringLiteral("说明").toUtf8()));
    bool opened = false;
    // The readme is modal once the event loop runs; answer it from a timer.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<readme *>(QApplication::activeModalWidget())) {
            opened = true;
            dialog->noMoreCheck()->setChecked(true);
            dialog->reject();
        }
    });
    poll.start(10);
    {
        main w;
        w.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return opened; }, 5000));
    }
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("help/readme.txt"))));
    EXPECT_TRUE(QFileInfo::exists(folder.file(QStringLiteral("help/meread.txt"))));
    opened = false;
    main again;
    again.show();
    QTest::qWait(50);
    EXPECT_FALSE(opened);
}

TEST_F(MainWindowTest, WindowsNotBuiltYetSayso)
{
    // Without a run window opener the task panel cannot be opened.
    const qint64 id = addTask(QStringLiteral("书"), 2, 0);
    main w;
    w.taskList()->setCurrentItem(w.taskRow(id));
    w.toolButton(QStringLiteral("任务"))->click();
    EXPECT_TRUE(statusPlainText(w.statusField()).contains(QStringLiteral("尚未提供")));
}

} // namespace
