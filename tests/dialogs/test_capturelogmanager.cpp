// The history window: records following their tasks, details, search, deletion and the menu.

#include "app/mainwindow.h"
#include "base/constants.h"
#include "dialogs/capturelog.h"
#include "dialogs/capturelogmanager.h"
#include "run/runfixture.h"
#include "run/taskstart.h"
#include "storage/database.h"
#include "storage/schema.h"
#include "support/screenshot.h"
#include "support/testfolder.h"
#include "ui/desktop.h"
#include "ui/listhelpers.h"
#include "ui/prompter.h"
#include "ui/status.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tess;
using namespace tess::test;

namespace {

class CaptureLogWindowTest : public ::testing::Test {
protected:
    static QString details(const captureLogManager &w) { return statusPlainText(w.ctrl_textDetails); }
    static QTreeWidgetItem *row(const captureLogManager &w, int i) { return w.ctrl_treeLogs->topLevelItem(i); }
    static QString icon(const captureLogManager &w, int i) { return row(w, i)->data(0, captureLogManager::kStateIconRole).toString(); }
    static void select(captureLogManager &w, int i) { w.ctrl_treeLogs->setCurrentItem(row(w, i)); }
    static QAction *menuEntry(captureLogManager &w, const QString &label)
    {
        for (QAction *a : w.ctrl_popMenu->actions()) {
            if (a->text() == label)
                return a;
        }
        return nullptr;
    }
    static QPushButton *detailButton(const captureLogManager &w, const QString &label)
    {
        for (QPushButton *b : w.ctrl_textDetails->findChildren<QPushButton *>()) {
            if (b->text() == label && !b->isHidden())
                return b;
        }
        return nullptr;
    }
    QList<qint64> records(int n, const QString &timePrefix = QStringLiteral("2023-01-0"))
    {
        schema::createLogTable();
        QList<qint64> ids;
        for (int i = 1; i <= n; ++i)
            ids.append(addCaptureLog(1000 + i, QStringLiteral("http://site.example/b%1/").arg(i), QStringLiteral("书%1").arg(i),
                                     folder.file(QStringLiteral("d%1").arg(i)), 10, timePrefix + QStringLiteral("%1 10:00:00").arg(i % 10)));
        return ids;
    }

    TestProgramFolder folder;
    ScriptedPrompter prompts;
    ScopedPrompter scopedPrompts{prompts};
    RecordingDesktop desk;
    ScopedDesktop scopedDesk{desk};
};

TEST_F(CaptureLogWindowTest, OpensEmptyAndMakesTheTable)
{
    QWidget parent;
    parent.setGeometry(100, 100, 980, 620);
    captureLogManager w(&parent);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("小说下载历史记录"));
    EXPECT_EQ(w.minimumSize(), QSize(780, 420));
    EXPECT_EQ(w.ctrl_treeLogs->topLevelItemCount(), 0);
    EXPECT_TRUE(getDatabFromSQL(QStringLiteral("SELECT * FROM log")).isEmpty());
    EXPECT_EQ(w.ctrl_treeLogs->columnCount(), 8);
    EXPECT_TRUE(w.ctrl_treeLogs->isColumnHidden(captureLogManager::kUrlColumn));
    EXPECT_TRUE(w.ctrl_treeLogs->isColumnHidden(captureLogManager::kTaskIdColumn));
    QStringList entries;
    for (QAction *a : w.ctrl_popMenu->actions())
        entries.append(a->text());
    EXPECT_EQ(entries, (QStringList{"查看下载任务", "打开网站首页", "打开目录页链接", "复制目录页链接", "打开下载目录", "删除下载记录"}));
}

TEST_F(CaptureLogWindowTest, ARecordFollowsItsTaskThroughRunWindows)
{
    const QString save = folder.file(QStringLiteral("books/书"));
    QList<int> half;
    for (int i = 1; i <= 60; ++i)
        half.append(i);
    const StoredTask task = storeTask(120, save, QStringLiteral("http://127.0.0.1:1"), half, 6, QStringLiteral("GBK"));
    // The record as task creation writes it.
    setDatabFromSQL(QStringLiteral("DELETE FROM log"));
    addCaptureLog(task.id, QStringLiteral("http://127.0.0.1:1/index.html"), QStringLiteral("测试书"), save, 120);
    {
        captureLogManager w;
        ASSERT_EQ(w.ctrl_treeLogs->topLevelItemCount(), 1);
        EXPECT_EQ(row(w, 0)->text(0), QStringLiteral("1"));
        EXPECT_EQ(row(w, 0)->text(3), QStringLiteral("120"));
        EXPECT_EQ(row(w, 0)->text(4), QStringLiteral("0"));
        EXPECT_EQ(icon(w, 0), QStringLiteral("empty.png"));
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^20\\d\\d-[01]\\d-[0-3]\\d [0-2]\\d:[0-5]\\d:[0-5]\\d$"))
                        .match(row(w, 0)->text(1))
                        .hasMatch());
        // Loading shows no details.
        EXPECT_TRUE(details(w).isEmpty());
    }

    FakeSite site;
    RunTimings fast;
    fast.autoStart = 1;
    fast.closeDelay = 1;
    fast.manualGrace = 10000;
    {
        // A run window closed at once with 60 of 120 chapters done.
        TaskStart run(nullptr, task.id, 0, 8, 15, 3, StartManual);
        run.scheduler().setEngine(site.engine());
        run.scheduler().setTimings(fast);
        run.init_datas();
        QSignalSpy done(&run.scheduler(), &CaptureScheduler::finished);
        run.onClose();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !done.isEmpty(); }, 5000));
    }
    {
        captureLogManager w;
        EXPECT_EQ(row(w, 0)->text(4), QStringLiteral("60"));
        EXPECT_EQ(icon(w, 0), QStringLiteral("part.png"));
        select(w, 0);
        const QString text = details(w);
        EXPECT_TRUE(text.contains(QStringLiteral("下载进度：50.00%"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("输出编辑：GBK")));
        EXPECT_TRUE(text.contains(QStringLiteral("输出模式：存为 epub 电子书格式，保留章节文件")));
        EXPECT_TRUE(text.contains(QStringLiteral("\n保存位置：") + save + u'\t'));
        EXPECT_FALSE(text.contains(QStringLiteral("路径不存在")));
        EXPECT_NE(detailButton(w, QStringLiteral("查看任务")), nullptr);
        EXPECT_NE(detailButton(w, QStringLiteral("打开")), nullptr);
        if (screenshotsWanted()) {
            w.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
            EXPECT_TRUE(saveScreenshot(&w, QStringLiteral("captureLogManager.png")));
        }
    }
    {
        // A run window that captures the rest.
        TaskStart run(nullptr, task.id, 0, 8, 15, 3, StartMulti);
        run.scheduler().setEngine(site.engine());
        run.scheduler().setTimings(fast);
        EXPECT_TRUE(run.showWindow());
    }
    captureLogManager w;
    EXPECT_EQ(row(w, 0)->text(4), QStringLiteral("120"));
    EXPECT_EQ(icon(w, 0), QStringLiteral("success.png"));
    select(w, 0);
    EXPECT_TRUE(details(w).contains(QStringLiteral("下载进度：100.00%")));
}

TEST_F(CaptureLogWindowTest, ADeletedTasksDetailsAndMenu)
{
    schema::createTaskTablesAtStartup();
    addCaptureLog(77, QStringLiteral("https://book.example/id/9/"), QStringLiteral("旧书"), folder.file(QStringLiteral("gone")), 5);
    captureLogManager w;
    select(w, 0);
    const QString text = details(w);
    EXPECT_TRUE(text.contains(QStringLiteral("输出编辑：\t\t任务已删除\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("输出模式：\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\t\t路径不存在")));
    EXPECT_EQ(detailButton(w, QStringLiteral("查看任务")), nullptr);
    EXPECT_EQ(detailButton(w, QStringLiteral("打开")), nullptr);
    // The record's own values are red and blue, the progress green.
    bool green = false;
    for (const TaggedRun &run : statusRuns(w.ctrl_textDetails)) {
        if (run.text == QStringLiteral("旧书")) {
            EXPECT_EQ(run.color, QColor(Qt::red));
        }
        if (run.text.startsWith(QStringLiteral("0.00%")))
            green = run.color == QColor(0, 128, 0);
    }
    EXPECT_TRUE(green);

    // The panel's buttons act on the record.
    detailButton(w, QStringLiteral("网站首页"))->click();
    detailButton(w, QStringLiteral("打开链接"))->click();
    EXPECT_EQ(desk.urls, (QList<QString>{"https://book.example", "https://book.example/id/9/"}));

    menuEntry(w, QStringLiteral("查看下载任务"))->trigger();
    EXPECT_EQ(details(w), QStringLiteral("任务已被删除，无法查看任务信息，可复制目录页链接"));
    EXPECT_EQ(w.reopenTaskId(), 0);
    menuEntry(w, QStringLiteral("复制目录页链接"))->trigger();
    EXPECT_EQ(desk.clipboard, QList<QString>{"https://book.example/id/9/"});
    EXPECT_EQ(details(w), QStringLiteral("已将链接“https://book.example/id/9/”复制到剪贴板中"));
    menuEntry(w, QStringLiteral("打开网站首页"))->trigger();
    EXPECT_EQ(details(w), QStringLiteral("已在浏览器中打开网站首页：https://book.example"));
    menuEntry(w, QStringLiteral("打开下载目录"))->trigger();
    EXPECT_TRUE(desk.paths.isEmpty());
    EXPECT_EQ(details(w), QStringLiteral("目录“%1”不存在，无法打开！").arg(folder.file(QStringLiteral("gone"))));
}

TEST_F(CaptureLogWindowTest, ARelativeSaveFolderIsFoundInTheProgramFolder)
{
    schema::createTaskTablesAtStartup();
    QDir().mkpath(folder.file(QStringLiteral("download/书")));
    QTemporaryDir working;
    QDir().mkpath(QDir(working.path()).filePath(QStringLiteral("download/别处")));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(working.path()));
    addCaptureLog(1, QStringLiteral("https://book.example/1/"), QStringLiteral("书"), QStringLiteral("download/书"), 5);
    addCaptureLog(2, QStringLiteral("https://book.example/2/"), QStringLiteral("别处"), QStringLiteral("download/别处"), 5);
    captureLogManager w;
    ASSERT_EQ(w.ctrl_treeLogs->topLevelItemCount(), 2);
    const struct {
        QString name;
        QString path;
        bool exists;
    } cases[] = {
        // Only the working folder has it: not the record's folder.
        {"别处", folder.file(QStringLiteral("download/别处")), false},
        {"书", folder.file(QStringLiteral("download/书")), true},
    };
    for (const auto &c : cases) {
        for (int i = 0; i < w.ctrl_treeLogs->topLevelItemCount(); ++i) {
            if (row(w, i)->text(2) == c.name)
                select(w, i);
        }
        const QString text = details(w);
        EXPECT_TRUE(text.contains(QStringLiteral("\n保存位置：") + c.path + u'\t')) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("路径不存在")), !c.exists) << c.name.toStdString();
        EXPECT_EQ(detailButton(w, QStringLiteral("打开")) != nullptr, c.exists) << c.name.toStdString();
        desk.paths.clear();
        menuEntry(w, QStringLiteral("打开下载目录"))->trigger();
        EXPECT_EQ(desk.paths, c.exists ? QList<QString>{c.path} : QList<QString>{}) << c.name.toStdString();
    }
    QDir::setCurrent(previous);
}

TEST_F(CaptureLogWindowTest, DeletingATaskInTheMainWindowKeepsItsRecord)
{
    const StoredTask task = storeTask(2, folder.file(QStringLiteral("b")));
    main w;
    ASSERT_NE(w.taskRow(task.id), nullptr);
    w.taskRow(task.id)->setSelected(true);
    prompts.push(Answer::Yes);
    w.onDeleteTask();
    ASSERT_EQ(w.taskRow(task.id), nullptr);
    captureLogManager history;
    ASSERT_EQ(history.ctrl_treeLogs->topLevelItemCount(), 1);
    select(history, 0);
    EXPECT_TRUE(details(history).contains(QStringLiteral("任务已删除")));
    menuEntry(history, QStringLiteral("查看下载任务"))->trigger();
    EXPECT_EQ(details(history), QStringLiteral("任务已被删除，无法查看任务信息，可复制目录页链接"));
}

TEST_F(CaptureLogWindowTest, SearchByDatePrefixAndOnlyAmongTheShownRows)
{
    schema::createLogTable();
    const char *times[] = {"2022-08-30 10:00:00", "2022-09-01 08:00:00", "2022-09-21 08:05:09", "2022-10-09 09:00:00"};
    const char *names[] = {"九月前", "九月一", "九月二", "十月"};
    for (int i = 0; i < 4; ++i)
        addCaptureLog(i + 1, QStringLiteral("http://s.example/%1/").arg(i), QString::fromUtf8(names[i]), {}, 3,
                      QString::fromLatin1(times[i]));
    captureLogManager w;
    // An empty keyword does nothing.
    w.onSearchKeyword();
    EXPECT_TRUE(details(w).isEmpty());

    w.ctrl_entryKeyword->setText(QStringLiteral("2022-09"));
    QTest::keyClick(w.ctrl_entryKeyword, Qt::Key_Return);
    ASSERT_EQ(w.ctrl_treeLogs->topLevelItemCount(), 2);
    EXPECT_EQ(row(w, 0)->text(2), QStringLiteral("九月一"));
    EXPECT_EQ(row(w, 1)->text(2), QStringLiteral("九月二"));
    EXPECT_EQ(row(w, 1)->text(0), QStringLiteral("2"));
    EXPECT_EQ(details(w), QStringLiteral("已匹配筛选到2条记录加载在列表中，可用刷新命令恢复全部记录显示。"));

    // A further search looks only at these two.
    w.ctrl_entryKeyword->setText(QStringLiteral("十月"));
    w.ctrl_btnSearch->click();
    EXPECT_EQ(details(w), QStringLiteral("未能匹配到十月关键字的记录，请修改关键字后重试！"));
    EXPECT_EQ(w.ctrl_treeLogs->topLevelItemCount(), 2);

    w.ctrl_btnRefresh->click();
    EXPECT_EQ(w.ctrl_treeLogs->topLevelItemCount(), 4);
    w.ctrl_entryKeyword->setText(QStringLiteral("S.EXAMPLE/3"));
    w.onSearchKeyword();
    ASSERT_EQ(w.ctrl_treeLogs->topLevelItemCount(), 1);
    EXPECT_EQ(row(w, 0)->text(2), QStringLiteral("十月"));
}

TEST_F(CaptureLogWindowTest, DeletingSelectedRecordsWithIdsOfTwoDigits)
{
    const QList<qint64> ids = records(12);
    captureLogManager w;
    ASSERT_EQ(w.ctrl_treeLogs->topLevelItemCount(), 12);
    // Nothing selected.
    w.ctrl_btnDelete->click();
    EXPECT_EQ(details(w), QStringLiteral("请先选择要删除的下载记录！"));
    EXPECT_TRUE(prompts.calls().isEmpty());

    // Rows of records 10 and 12.
    row(w, 9)->setSelected(true);
    row(w, 11)->setSelected(true);
    prompts.push(Answer::No);
    QTest::keyClick(w.ctrl_treeLogs, Qt::Key_Delete);
    ASSERT_EQ(prompts.calls().size(), 1);
    EXPECT_EQ(prompts.calls()[0].kind, ScriptedPrompter::Kind::YesNoCancel);
    EXPECT_EQ(prompts.calls()[0].title, QStringLiteral("删除选中下载记录"));
    EXPECT_EQ(prompts.calls()[0].text, QStringLiteral("是否确定要删除当前选中的下载记录？\n当前选中 2 条记录。"));
    EXPECT_EQ(w.ctrl_treeLogs->topLevelItemCount(), 12);

    prompts.push(Answer::Yes);
    w.ctrl_btnDelete->click();
    ASSERT_EQ(w.ctrl_treeLogs->topLevelItemCount(), 10);
    QList<qint64> left = ids;
    left.removeAll(10);
    left.removeAll(12);
    QList<qint64> stored;
    for (const DbRow &r : getDatabFromSQL(QStringLiteral("SELECT id FROM log ORDER BY id")))
        stored.append(r.value(0).toLongLong());
    EXPECT_EQ(stored, left);
    // The remaining rows keep their numbers and are striped again.
    EXPECT_EQ(row(w, 9)->text(0), QStringLiteral("11"));
    EXPECT_EQ(rowTag(row(w, 0)), QStringLiteral("odd"));
    EXPECT_EQ(rowTag(row(w, 1)), QString());
    EXPECT_EQ(rowTag(row(w, 8)), QStringLiteral("odd"));

    // Clearing asks first; only Yes empties the table.
    prompts.push(Answer::Cancel);
    w.ctrl_btnClean->click();
    EXPECT_EQ(w.ctrl_treeLogs->topLevelItemCount(), 10);
    const ScriptedPrompter::Call ask = prompts.calls().last();
    EXPECT_EQ(ask.kind, ScriptedPrompter::Kind::YesNoCancel);
    EXPECT_TRUE(ask.text.contains(QStringLiteral("【是】")));
    prompts.push(Answer::Yes);
    w.ctrl_btnClean->click();
    EXPECT_EQ(w.ctrl_treeLogs->topLevelItemCount(), 0);
    EXPECT_TRUE(getDatabFromSQL(QStringLiteral("SELECT id FROM log")).isEmpty());
}

TEST_F(CaptureLogWindowTest, RightClickChoosesTheRowUnderThePointer)
{
    records(3);
    captureLogManager w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    select(w, 0);
    const QPoint onThird = w.ctrl_treeLogs->visualItemRect(row(w, 2)).center();
    QMenu *menu = w.prepareMenuAt(onThird);
    EXPECT_EQ(w.ctrl_treeLogs->currentItem(), row(w, 2));
    EXPECT_EQ(w.ctrl_treeLogs->selectedItems(), QList<QTreeWidgetItem *>{row(w, 2)});
    menuEntry(w, QStringLiteral("打开目录页链接"))->trigger();
    EXPECT_EQ(desk.urls, QList<QString>{"http://site.example/b3/"});
    EXPECT_EQ(details(w), QStringLiteral("已在浏览器中打开目录页链接：http://site.example/b3/"));
    EXPECT_EQ(menu, w.ctrl_popMenu);

    // Below the last row: nothing selected and no current row.
    const QPoint below(onThird.x(), w.ctrl_treeLogs->visualItemRect(row(w, 2)).bottom() + 40);
    ASSERT_EQ(w.ctrl_treeLogs->itemAt(below), nullptr);
    w.prepareMenuAt(below);
    EXPECT_TRUE(w.ctrl_treeLogs->selectedItems().isEmpty());
    EXPECT_EQ(w.ctrl_treeLogs->currentItem(), nullptr);
    for (const char *entry : {"查看下载任务", "打开网站首页", "打开目录页链接", "复制目录页链接", "打开下载目录"}) {
        w.ctrl_textDetails->clear();
        menuEntry(w, QString::fromUtf8(entry))->trigger();
        EXPECT_EQ(details(w), QStringLiteral("请选择记录后再操作！")) << entry;
    }
    menuEntry(w, QStringLiteral("删除下载记录"))->trigger();
    EXPECT_EQ(details(w), QStringLiteral("请先选择要删除的下载记录！"));
    EXPECT_EQ(desk.urls.size(), 1);
    EXPECT_TRUE(desk.clipboard.isEmpty());
    EXPECT_TRUE(prompts.calls().isEmpty());
}

TEST_F(CaptureLogWindowTest, SelectAllAndEscape)
{
    records(4);
    captureLogManager w;
    QTest::keyClick(w.ctrl_treeLogs, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w.ctrl_treeLogs->selectedItems().size(), 4);
    QTest::keyClick(w.ctrl_treeLogs, Qt::Key_Escape);
    EXPECT_TRUE(w.ctrl_treeLogs->selectedItems().isEmpty());
}

TEST_F(CaptureLogWindowTest, TheMainWindowReopensTheTaskAfterTheHistoryClosed)
{
    const StoredTask task = storeTask(3, folder.file(QStringLiteral("b")));
    main w;
    QList<qint64> opened;
    bool historyGone = false;
    w.setRunWindowOpener([&](main &, const main::RunRequest &r) {
        historyGone = QApplication::activeModalWidget() == nullptr;
        opened.append(r.taskId);
        return true;
    });
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto *history = qobject_cast<captureLogManager *>(QApplication::activeModalWidget());
        if (!history) {
            ADD_FAILURE() << "no history window";
            return;
        }
        shown = true;
        EXPECT_EQ(history->ctrl_treeLogs->topLevelItemCount(), 1);
        history->onOpenTaskWindwo();
        EXPECT_EQ(statusPlainText(history->ctrl_textDetails), QStringLiteral("请选择记录后再操作！"));
        history->ctrl_treeLogs->setCurrentItem(history->ctrl_treeLogs->topLevelItem(0));
        QPushButton *view = nullptr;
        for (QPushButton *b : history->ctrl_textDetails->findChildren<QPushButton *>()) {
            if (b->text() == QStringLiteral("查看任务"))
                view = b;
        }
        ASSERT_NE(view, nullptr);
        view->click();
    });
    w.toolButton(QStringLiteral("记录"))->click();
    ASSERT_TRUE(shown);
    EXPECT_EQ(opened, QList<qint64>{task.id});
    EXPECT_TRUE(historyGone);
}

} // namespace
