// The chapter list editor against a contents page on the loopback server.

#include "tasks/chapterindexformat.h"
#include "tasks/createtask.h"

#include "app/mainwindow.h"
#include "base/constants.h"
#include "storage/bookinfo.h"
#include "storage/database.h"
#include "support/busycancel.h"
#include "support/testfolder.h"
#include "support/testserver.h"
#include "ui/bookform.h"
#include "ui/busywait.h"
#include "ui/desktop.h"
#include "ui/prompter.h"
#include "ui/status.h"
#include "web/fetch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tess;
using namespace tess::test;

namespace {

class FakeHost final : public TaskEditorHost {
public:
    QList<QPair<qint64, bool>> added;
    int givenUp = 0;
    void addTaskToMainWindow(qint64 taskId, bool start) override { added.append({taskId, start}); }
    void giveUpTask() override { ++givenUp; }
};

// A contents page of `count` chapters; the links of `repeat` appear a second time at the end.
QByteArray contentsPage(const QStringList &names, const QStringList &hrefs)
{
    QByteArray html = "<html><head><title>书</title></head><body><h1>  雪中悍刀行  </h1><dl>";
    for (qsizetype i = 0; i < names.size(); ++i)
        html += "<dd><a href=\"" + hrefs.at(i).toUtf8() + "\"> " + names.at(i).toUtf8() + " </a></dd>";
    return html + "</dl></body></html>";
}

WizardRuleList rulesByDd(int pages = 1)
{
    WizardRuleList r;
    r << QStringLiteral("0") << QStringLiteral("dd") << QString() << QString() << QStringLiteral("0")
      << QStringLiteral("h1") << QString() << QString() << QStringLiteral("3") << QStringLiteral("div")
      << QStringLiteral("id") << QStringLiteral("content") << QString::number(pages) << QStringLiteral("0")
      << QStringLiteral("_2") << QStringLiteral("0") << QStringLiteral("0") << QStringLiteral("0") << QString()
      << QString() << QStringLiteral("0") << QStringLiteral("UTF-8") << QStringLiteral("UTF-8");
    return r;
}

class Editor : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }

    void serve(const QStringList &names, const QStringList &hrefs)
    {
        server.setRoute(QStringLiteral("/book/"), 200, contentsPage(names, hrefs));
    }
    void serveNumbered(int count)
    {
        QStringList names, hrefs;
        for (int i = 1; i <= count; ++i) {
            names << QStringLiteral("第%1章 名").arg(i);
            hrefs << QStringLiteral("%1.html").arg(i);
        }
        serve(names, hrefs);
    }
    std::unique_ptr<createTask> open(const WizardRuleList &rules = rulesByDd())
    {
        auto editor = std::make_unique<createTask>(nullptr, &host, server.url(QStringLiteral("/book/")), 8, 2, 0);
        editor->receiveRules(rules);
        editor->init_datas();
        return editor;
    }
    static QStringList column(const createTask &e, int c)
    {
        QStringList texts;
        for (int i = 0; i < e.ctrl_treeChapters->topLevelItemCount(); ++i)
            texts << e.ctrl_treeChapters->topLevelItem(i)->text(c);
        return texts;
    }
    static QString status(const createTask &e) { return statusPlainText(e.ctrl_textStatus); }
    static void select(createTask &e, const QList<int> &rows)
    {
        e.ctrl_treeChapters->clearSelection();
        for (int r : rows)
            e.ctrl_treeChapters->topLevelItem(r)->setSelected(true);
    }

    TestProgramFolder folder;
    TestServer server;
    FakeHost host;
};

} // namespace

TEST_F(Editor, FillsFieldsSummaryAndList)
{
    serve({QStringLiteral("第一章 风起"), QStringLiteral("第二章 云涌")}, {QStringLiteral("1.html"), QStringLiteral("/x/2.html")});
    auto e = open(rulesByDd(5));
    EXPECT_EQ(e->windowTitle(), QStringLiteral("生成捕获任务"));
    EXPECT_EQ(e->size(), QSize(INT_DIALOG_TASK_WIDTH, INT_DIALOG_TASK_HEIGHT));
    EXPECT_EQ(e->ctrl_entryBookName->text(), QStringLiteral("雪中悍刀行"));
    EXPECT_EQ(QDir::fromNativeSeparators(e->ctrl_entrySavePath->text()), folder.file(QStringLiteral("download/雪中悍刀行")));
    EXPECT_EQ(column(*e, 0), (QStringList{QStringLiteral(" 1"), QStringLiteral(" 2")}));
    EXPECT_EQ(column(*e, 1), (QStringList{QStringLiteral("第一章 风起"), QStringLiteral("第二章 云涌")}));
    EXPECT_EQ(column(*e, 2), (QStringList{server.url(QStringLiteral("/book/1.html")), server.url(QStringLiteral("/x/2.html"))}));
    EXPECT_EQ(status(*e), QStringLiteral("已捕获到2条章节链接信息，请将多余、重复的章节删除后生成任务！"));
    EXPECT_EQ(e->ctrl_textRules->toPlainText(),
              QStringLiteral("目录页规则: 标签名=dd\n书籍名规则: 标签名=h1 属性名= 值=\n章节页规则: 标签名=div 属性名=id 值=content\n"
                             "  章节分页: 总页数=5 方式=插入后缀页 插入格式=_2"));
    EXPECT_TRUE(e->ctrl_textRules->isReadOnly());

    auto off = open(rulesByDd(1));
    EXPECT_TRUE(off->ctrl_textRules->toPlainText().endsWith(QStringLiteral("  章节分页: =不分页")));
}

TEST_F(Editor, UnreachablePage)
{
    server.setRoute(QStringLiteral("/book/"), 404, "<h1>没有</h1>");
    auto e = open();
    EXPECT_EQ(e->ctrl_entryBookName->text(), QStringLiteral("未命名书籍"));
    EXPECT_EQ(e->ctrl_treeChapters->topLevelItemCount(), 0);
    EXPECT_TRUE(status(*e).startsWith(QStringLiteral("访问%1链接出错，请稍后用 ").arg(server.url(QStringLiteral("/book/")))))
        << status(*e).toStdString();
    EXPECT_TRUE(status(*e).endsWith(QStringLiteral(" 命令重试！")));
    // Storing refuses an empty list.
    e->OK(0);
    EXPECT_EQ(status(*e), QStringLiteral("未发现有章节链接存在，无法创建任务！"));
    EXPECT_TRUE(host.added.isEmpty());
    // The page comes back: 刷新 fills the list.
    serveNumbered(3);
    e->toolButton(QStringLiteral("刷新"))->click();
    EXPECT_EQ(e->ctrl_treeChapters->topLevelItemCount(), 3);
}

TEST_F(Editor, AnExpressionThatDoesNotCompileIsNamed)
{
    serveNumbered(3);
    WizardRuleList rules = rulesByDd();
    rules[0] = QStringLiteral("4");
    rules[3] = QStringLiteral("([");
    rules[4] = QStringLiteral("1");
    auto e = open(rules);
    EXPECT_EQ(e->ctrl_treeChapters->topLevelItemCount(), 0);
    EXPECT_TRUE(status(*e).startsWith(QStringLiteral("表达式“([”无法编译"))) << status(*e).toStdString();
}

// 刷新 against a contents page that does not come: 取消 ends the wait at once and the list stays.
TEST_F(Editor, ARefreshIsCancelledAndTheListStays)
{
    serveNumbered(3);
    auto e = open();
    e->QDialog::show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(e.get()));
    ASSERT_EQ(e->ctrl_treeChapters->topLevelItemCount(), 3);
    TestRoute never;
    never.body = contentsPage({QStringLiteral("第1章")}, {QStringLiteral("1.html")});
    never.delayMs = 60000;
    server.setRoute(QStringLiteral("/book/"), never);
    BusyCanceller canceller(e.get(), CancelBy::Button);
    e->toolButton(QStringLiteral("刷新"))->click();
    EXPECT_TRUE(canceller.done());
    EXPECT_FALSE(isBusyWaiting());
    EXPECT_EQ(column(*e, 1), QStringList({QStringLiteral("第1章 名"), QStringLiteral("第2章 名"), QStringLiteral("第3章 名")}));
    EXPECT_TRUE(status(*e).startsWith(QStringLiteral("已停止读取目录页"))) << status(*e).toStdString();
    e->QDialog::hide();
}

TEST_F(Editor, MovesDeletesAndRenumbers)
{
    serveNumbered(120);
    auto e = open();
    EXPECT_EQ(column(*e, 0).first(), QStringLiteral(" 001"));
    // Without a selection a move only says so.
    e->ctrl_treeChapters->clearSelection();
    e->onChapterMoveUp();
    EXPECT_EQ(status(*e), QStringLiteral("请先选择要上移的章节！"));
    e->onChapterMoveTop();
    EXPECT_EQ(status(*e), QStringLiteral("请先选择要置顶的章节！"));
    EXPECT_EQ(column(*e, 1).first(), QStringLiteral("第1章 名"));

    select(*e, {119});
    e->onChapterMoveTop();
    EXPECT_EQ(status(*e), QStringLiteral("所选的章节置顶成功！"));
    EXPECT_EQ(column(*e, 1).first(), QStringLiteral("第120章 名"));
    EXPECT_EQ(column(*e, 0).first(), QStringLiteral(" 001"));
    select(*e, {0});
    e->onChapterMoveDown();
    EXPECT_EQ(column(*e, 1).at(1), QStringLiteral("第120章 名"));

    // Deleting 21 rows asks first; "No" keeps them.
    QList<int> rows;
    for (int i = 10; i < 31; ++i)
        rows << i;
    select(*e, rows);
    ScriptedPrompter answers{Answer::No, Answer::Yes};
    ScopedPrompter scoped(answers);
    e->onDeleteChapters();
    EXPECT_EQ(e->ctrl_treeChapters->topLevelItemCount(), 120);
    e->onDeleteChapters();
    ASSERT_EQ(answers.calls().size(), 2);
    EXPECT_EQ(answers.calls().at(1).title, QStringLiteral("删除所选章节"));
    EXPECT_EQ(answers.calls().at(1).text, QStringLiteral("是否确定要删除当前选中的章节？\n当前选中 21 个章节。"));
    EXPECT_EQ(status(*e), QStringLiteral("已删除 21 个选中的章节，目录剩余章节 99 个！"));
    const QStringList positions = column(*e, 0);
    ASSERT_EQ(positions.size(), 99);
    EXPECT_EQ(positions.first(), QStringLiteral(" 01"));
    EXPECT_EQ(positions.last(), QStringLiteral(" 99"));
}

TEST_F(Editor, SelectionCommandsAndKeys)
{
    serveNumbered(5);
    auto e = open();
    QToolButton *all = e->toolButton(QStringLiteral("全选"));
    e->onAllSelectItem();
    EXPECT_EQ(e->ctrl_treeChapters->selectedItems().size(), 5);
    EXPECT_EQ(all->text(), QStringLiteral("空选"));
    e->onAllSelectItem();
    EXPECT_TRUE(e->ctrl_treeChapters->selectedItems().isEmpty());
    EXPECT_EQ(all->text(), QStringLiteral("全选"));
    select(*e, {1, 3});
    e->onReverseSelectChapter();
    EXPECT_EQ(e->ctrl_treeChapters->selectedItems().size(), 3);
    EXPECT_FALSE(e->isAllSelected());

    QTest::keyClick(e->ctrl_treeChapters, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(e->ctrl_treeChapters->selectedItems().size(), 5);
    EXPECT_TRUE(e->isAllSelected());
    QTest::keyClick(e->ctrl_treeChapters, Qt::Key_Escape);
    EXPECT_TRUE(e->ctrl_treeChapters->selectedItems().isEmpty());
    EXPECT_EQ(all->text(), QStringLiteral("全选"));
    select(*e, {4});
    QTest::keyClick(e->ctrl_treeChapters, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(column(*e, 1).first(), QStringLiteral("第5章 名"));
    QTest::keyClick(e->ctrl_treeChapters, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(e->ctrl_treeChapters->selectedItems().size(), 4);
    ScriptedPrompter yes{Answer::Yes};
    ScopedPrompter scoped(yes);
    QTest::keyClick(e->ctrl_treeChapters, Qt::Key_Delete);
    EXPECT_EQ(column(*e, 1), QStringList{QStringLiteral("第5章 名")});

    // On an empty list 全选 changes nothing.
    server.setRoute(QStringLiteral("/book/"), 200, "<html><body><h1>空</h1></body></html>");
    e->onResreshTask();
    EXPECT_EQ(status(*e), QStringLiteral("已捕获到0条章节链接信息，请将多余、重复的章节删除后生成任务！"));
    e->onAllSelectItem();
    EXPECT_EQ(all->text(), QStringLiteral("全选"));
    EXPECT_FALSE(e->isAllSelected());
}

TEST_F(Editor, DedupeTitlesRenameAndNumbering)
{
    serve({QStringLiteral("第12章 X"), QStringLiteral("第十二章 X"), QStringLiteral("序言"), QStringLiteral("again")},
          {QStringLiteral("a.html"), QStringLiteral("b.html"), QStringLiteral("a.html"), QStringLiteral("c.html")});
    auto e = open();
    e->toolButton(QStringLiteral("删重2"))->click();
    EXPECT_EQ(column(*e, 1), (QStringList{QStringLiteral("第十二章 X"), QStringLiteral("序言"), QStringLiteral("again")}));
    EXPECT_EQ(status(*e), QStringLiteral("已查找到有 1 个重复章节并已删除（优先保留后面数据）！"));
    e->toolButton(QStringLiteral("删重1"))->click();
    EXPECT_EQ(status(*e), QStringLiteral("未发现重复章节！"));

    e->toolButton(QStringLiteral("标题"))->click();
    QList<int> selected;
    for (QTreeWidgetItem *item : e->ctrl_treeChapters->selectedItems())
        selected << e->ctrl_treeChapters->indexOfTopLevelItem(item);
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (QList<int>{1, 2}));
    EXPECT_EQ(e->ctrl_treeChapters->topLevelItem(1)->foreground(1).color(), QColor(Qt::red));
    EXPECT_NE(e->ctrl_treeChapters->topLevelItem(0)->foreground(1).color(), QColor(Qt::red));
    EXPECT_TRUE(status(*e).startsWith(QStringLiteral("已搜索到有2个非正文章节")));

    // Renaming: the same name changes nothing; a new one is set.
    ScriptedPrompter names{QStringLiteral("序言"), QStringLiteral("第1章 序言"), std::nullopt};
    ScopedPrompter scoped(names);
    QTreeWidgetItem *row = e->ctrl_treeChapters->topLevelItem(1);
    e->onEditChapterName(row);
    EXPECT_EQ(status(*e), QStringLiteral("修改的章节名称与原一样！！！"));
    e->onEditChapterName(row);
    EXPECT_EQ(row->text(1), QStringLiteral("第1章 序言"));
    EXPECT_EQ(status(*e), QStringLiteral("已成功修改当前章节名称，原章节名称：序言"));
    e->onEditChapterName(row); // cancelled
    EXPECT_EQ(row->text(1), QStringLiteral("第1章 序言"));
    EXPECT_EQ(names.calls().at(0).title, QStringLiteral("修改章节名称"));
    EXPECT_EQ(names.calls().at(0).detail, QStringLiteral("序言"));

    e->onConvertChapterIndex(0);
    EXPECT_EQ(column(*e, 1).first(), QStringLiteral("第12章 X"));
    EXPECT_EQ(status(*e), QStringLiteral("已成功转换1个章节号！"));

    e->askIndexFormat = [](QWidget *) { return std::optional<IndexFormat>(IndexFormat{QStringLiteral("第一章"), true, false}); };
    e->onAddChapterIndex();
    EXPECT_EQ(column(*e, 1), (QStringList{QStringLiteral("第一章 X"), QStringLiteral("第二章 序言"), QStringLiteral("第三章 again")}));
    EXPECT_EQ(status(*e), QStringLiteral("已成功添加3个章节号！"));
    e->askIndexFormat = [](QWidget *) { return std::optional<IndexFormat>(); };
    e->onAddChapterIndex();
    EXPECT_EQ(column(*e, 1).first(), QStringLiteral("第一章 X"));
}

TEST_F(Editor, StoresTheTaskAndHandsItOn)
{
    serveNumbered(3);
    auto e = open();
    // Edits in the list are what is stored.
    select(*e, {2});
    e->onChapterMoveTop();
    e->ctrl_entryBookName->setText(QStringLiteral("新书"));
    e->ctrl_entrySavePath->setText(folder.file(QStringLiteral("deep/er/新书")));
    e->OK(1);
    ASSERT_EQ(host.added.size(), 1);
    EXPECT_TRUE(host.added.first().second);
    EXPECT_TRUE(e->isOK());
    EXPECT_TRUE(QFileInfo(folder.file(QStringLiteral("deep/er/新书"))).isDir());
    const DbRows rows = getDatabFromSQL(
        QStringLiteral("SELECT t.name, t.save, c.serial, c.name, c.filename FROM CaptureTask t JOIN ChaptersList c "
                       "ON c.task_id = t.id WHERE t.id = ? ORDER BY c.id"),
        {host.added.first().first}, STR_TASK_DB);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (DbRow{QStringLiteral("新书"), folder.file(QStringLiteral("deep/er/新书")), 1,
                              QStringLiteral("第3章 名"), QStringLiteral("1 第3章 名.txt")}));
    // A done editor closes without asking.
    ScriptedPrompter none;
    ScopedPrompter scoped(none);
    EXPECT_TRUE(e->close());
    EXPECT_TRUE(none.calls().isEmpty());
}

TEST_F(Editor, StoresEncodingsACaptureCanUse)
{
    // A GBK site: the wizard handed "detect" for the contents page and "same as contents" or
    // "detect" for the chapters; the stored rows name the encoding the pages are in.
    QString page = QStringLiteral("<html><body><h1>剑来</h1><dl>");
    for (int i = 1; i <= 30; ++i)
        page += QStringLiteral("<dd><a href=\"%1.html\">第%1章 大骊王朝的少年在小镇里读书写字</a></dd>").arg(i);
    page += QStringLiteral("</dl></body></html>");
    server.setRoute(QStringLiteral("/book/"), 200, *encodeText(page, QStringLiteral("GBK")));
    server.setRoute(QStringLiteral("/book/1.html"), 200,
                    *encodeText(QStringLiteral("<div id=\"content\">%1</div>").arg(QString(40, u'书') + QStringLiteral("这是正文的内容，有很多汉字。")),
                                QStringLiteral("GBK")));
    for (const char *box : {"同目录页", "自动检测", ""}) {
        WizardRuleList rules = rulesByDd();
        rules[21] = QStringLiteral("自动检测");
        rules[22] = QString::fromUtf8(box);
        auto e = open(rules);
        ASSERT_EQ(e->ctrl_treeChapters->topLevelItemCount(), 30) << box;
        EXPECT_EQ(e->ctrl_treeChapters->topLevelItem(0)->text(1), QStringLiteral("第1章 大骊王朝的少年在小镇里读书写字"));
        e->OK(0);
        ASSERT_FALSE(host.added.isEmpty()) << box;
        const DbRows codes = getDatabFromSQL(
            QStringLiteral("SELECT code FROM CaptureSetup WHERE task_id = ? AND type IN (0, 1) ORDER BY type"),
            {host.added.last().first}, STR_TASK_DB);
        EXPECT_EQ(codes, (DbRows{{QStringLiteral("GB18030")}, {QStringLiteral("GB18030")}})) << box;
    }
}

TEST_F(Editor, BrowseSavePath)
{
    serveNumbered(1);
    auto e = open();
    const QString missing = folder.file(QStringLiteral("books/新书"));
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("books"))));
    e->ctrl_entrySavePath->setText(missing);
    // Yes creates the folder and the chooser starts there; cancelling the chooser keeps the text.
    ScriptedPrompter answers{Answer::Yes, QString(), Answer::No, folder.file(QStringLiteral("books")), QString()};
    ScopedPrompter scoped(answers);
    e->onBrowseSavePath();
    EXPECT_TRUE(QFileInfo(missing).isDir());
    EXPECT_EQ(answers.calls().at(0).title, QStringLiteral("创建文件夹"));
    EXPECT_TRUE(answers.calls().at(0).text.startsWith(QStringLiteral("“新书”文件夹不存在，是否要创建？")));
    EXPECT_EQ(answers.calls().at(1).title, QStringLiteral("指定存放位置"));
    EXPECT_EQ(answers.calls().at(1).detail, missing);
    EXPECT_EQ(e->ctrl_entrySavePath->text(), missing);

    // No starts from the folder above; the chosen folder is taken.
    e->ctrl_entrySavePath->setText(folder.file(QStringLiteral("books/另一本")));
    e->onBrowseSavePath();
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("books/另一本"))));
    EXPECT_EQ(answers.calls().at(3).detail, folder.file(QStringLiteral("books")));
    EXPECT_EQ(QDir::fromNativeSeparators(e->ctrl_entrySavePath->text()), folder.file(QStringLiteral("books")));

    // Nothing of the path exists: the program's download folder, without a question.
    e->ctrl_entrySavePath->setText(folder.file(QStringLiteral("no/such/path")));
    e->onBrowseSavePath();
    EXPECT_EQ(answers.calls().size(), 5);
    EXPECT_EQ(answers.calls().at(4).kind, ScriptedPrompter::Kind::Folder);
    EXPECT_EQ(answers.calls().at(4).detail, folder.file(QStringLiteral("download")));
}

TEST_F(Editor, StartedTaskReachesTheMainWindowInManualMode)
{
    serveNumbered(4);
    main window;
    QList<main::RunRequest> opened;
    window.setRunWindowOpener([&](main &, const main::RunRequest &r) {
        opened.append(r);
        return true;
    });
    // What the wizard does with the editor's report.
    struct Forward final : TaskEditorHost {
        main *w = nullptr;
        void addTaskToMainWindow(qint64 id, bool start) override { w->addTaskToMainWindow(id, start); }
        void giveUpTask() override {}
    } forward;
    forward.w = &window;
    createTask editor(nullptr, &forward, server.url(QStringLiteral("/book/")), 8, 2, 0);
    editor.receiveRules(rulesByDd());
    editor.init_datas();
    editor.ctrl_btnStart->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].startMode, 0);
    EXPECT_FALSE(opened[0].viewMode);
    ASSERT_EQ(window.taskList()->topLevelItemCount(), 1);
    EXPECT_EQ(main::rowTaskId(window.taskList()->topLevelItem(0)), opened[0].taskId);
    EXPECT_EQ(statusPlainText(window.statusField()), QStringLiteral("成功添加“雪中悍刀行”任务！"));
    EXPECT_TRUE(editor.isOK());
}

TEST_F(Editor, FailedStoreKeepsTheList)
{
    serveNumbered(2);
    auto e = open();
    ASSERT_TRUE(writeFile(folder.file(QStringLiteral("file")), "x"));
    e->ctrl_entrySavePath->setText(folder.file(QStringLiteral("file/书")));
    e->OK(0);
    EXPECT_TRUE(host.added.isEmpty());
    EXPECT_FALSE(e->isOK());
    EXPECT_EQ(e->ctrl_treeChapters->topLevelItemCount(), 2);
    EXPECT_TRUE(status(*e).contains(QStringLiteral("无法创建保存文件夹"))) << status(*e).toStdString();
}

TEST_F(Editor, ClosingAndGivingUp)
{
    serveNumbered(2);
    auto e = open();
    e->QDialog::show();
    ScriptedPrompter answers{Answer::Cancel, Answer::No, Answer::Yes, Answer::No, Answer::Yes};
    ScopedPrompter scoped(answers);
    EXPECT_FALSE(e->close());
    EXPECT_FALSE(e->close());
    EXPECT_TRUE(e->isVisible());
    EXPECT_TRUE(e->close());
    EXPECT_FALSE(e->isVisible());
    EXPECT_EQ(answers.calls().at(0).title, QStringLiteral("放弃改动"));
    EXPECT_EQ(host.givenUp, 0);

    auto g = open();
    g->QDialog::show();
    g->onGivetUpTask();
    EXPECT_EQ(host.givenUp, 0);
    g->onGivetUpTask();
    EXPECT_EQ(host.givenUp, 1);
    EXPECT_FALSE(g->isVisible());
    EXPECT_EQ(answers.calls().at(4).title, QStringLiteral("放弃任务创建"));
    EXPECT_EQ(answers.unanswered(), 0);
    EXPECT_EQ(answers.calls().size(), 5);
}

TEST_F(Editor, Exports)
{
    serveNumbered(2);
    auto e = open();
    const QString text = folder.file(QStringLiteral("out.txt"));
    const QString xlsx = folder.file(QStringLiteral("out.xlsx"));
    ScriptedPrompter files{QString(), text, xlsx};
    ScopedPrompter scoped(files);
    RecordingDesktop recorder;
    ScopedDesktop desk(recorder);
    e->onExportToText(); // cancelled
    EXPECT_FALSE(QFileInfo::exists(text));
    e->onExportToText();
    EXPECT_TRUE(readFile(text).endsWith(server.url(QStringLiteral("/book/2.html")).toUtf8()));
    EXPECT_EQ(files.calls().at(0).title, QStringLiteral("指定导出文件路径"));
    EXPECT_TRUE(files.calls().at(0).detail.contains(QStringLiteral("雪中悍刀行.txt")));
    EXPECT_TRUE(status(*e).startsWith(QStringLiteral("已成功将列表内的章节信息导出到文本文件：") + QDir::toNativeSeparators(text)));
    // The "打开" button of the status line opens the file.
    QPushButton *openButton = e->ctrl_textStatus->findChild<QPushButton *>();
    ASSERT_NE(openButton, nullptr);
    EXPECT_EQ(openButton->text(), QStringLiteral("打开"));
    openButton->click();
    EXPECT_EQ(recorder.paths, QList<QString>{text});

    e->onExportToExcel();
    EXPECT_TRUE(QFileInfo(xlsx).size() > 0);
    EXPECT_TRUE(status(*e).startsWith(QStringLiteral("已成功将列表内的章节信息导出到Excel 文档：")));
}

TEST(IndexFormatDialog, RefusesAFormatWithoutMark)
{
    chapterIndexFormat dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("章节号格式"));
    EXPECT_EQ(dialog.ctrl_comboFormat->currentText(), QStringLiteral("第1章"));
    EXPECT_TRUE(dialog.ctrl_chkCleanIndex->isChecked());
    EXPECT_FALSE(dialog.ctrl_chkFill0->isChecked());
    ScriptedPrompter boxes;
    ScopedPrompter scoped(boxes);
    dialog.ctrl_comboFormat->setEditText(QStringLiteral("第章"));
    dialog.onOK();
    EXPECT_FALSE(dialog.isOK);
    ASSERT_EQ(boxes.calls().size(), 1);
    EXPECT_EQ(boxes.calls().at(0).title, QStringLiteral("章节号格式设置"));
    EXPECT_EQ(boxes.calls().at(0).text, QStringLiteral("章节号格式填写不正确！！！\n至少要保证表达式中存在“1、一、壹”其中一个。"));
    dialog.ctrl_comboFormat->setEditText(QStringLiteral("卷壹"));
    dialog.ctrl_chkFill0->setChecked(true);
    dialog.onOK();
    ASSERT_TRUE(dialog.result().has_value());
    EXPECT_EQ(dialog.result()->text, QStringLiteral("卷壹"));
    EXPECT_TRUE(dialog.result()->fill0);
    EXPECT_TRUE(dialog.result()->cleanIndex);
}

TEST(IndexFormatDialog, CancelGivesNothing)
{
    std::optional<IndexFormat> asked = IndexFormat{};
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<chapterIndexFormat *>(w); d && d->isVisible())
                d->ctrl_btnCancel->click();
        }
    });
    asked = chapterIndexFormat::ask(nullptr);
    EXPECT_FALSE(asked.has_value());
}

// Pictures of the two windows for the documentation: TESS_SCREENSHOT_DIR=docs/screenshots.
TEST(EditorScreenshots, Grab)
{
    const QString out = qEnvironmentVariable("TESS_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "set TESS_SCREENSHOT_DIR to write the pictures";
    TestProgramFolder folder;
    // The built images folder, so the toolbar shows its pictures.
    QDir images(QStringLiteral(TESS_PROGRAM_DIR "/images"));
    QDir().mkpath(folder.file(QStringLiteral("images")));
    for (const QString &name : images.entryList(QDir::Files))
        QFile::copy(images.filePath(name), folder.file(QStringLiteral("images/") + name));
    TestServer server;
    ASSERT_TRUE(server.start());
    const QStringList names = {QStringLiteral("第一章 小二上酒"), QStringLiteral("第二章 老黄"), QStringLiteral("第三章 白狐儿脸"),
                               QStringLiteral("第四章 徐家有女"), QStringLiteral("请假条"), QStringLiteral("第五章 春秋"),
                               QStringLiteral("第六章 北凉刀"), QStringLiteral("第七章 江湖"), QStringLiteral("第八章 剑来")};
    QStringList hrefs;
    for (int i = 1; i <= names.size(); ++i)
        hrefs << QStringLiteral("%1.html").arg(i);
    server.setRoute(QStringLiteral("/book/"), 200, contentsPage(names, hrefs));
    FakeHost host;
    createTask editor(nullptr, &host, server.url(QStringLiteral("/book/")));
    editor.receiveRules(rulesByDd(3));
    editor.QDialog::show();
    editor.init_datas();
    editor.onSearchChapterTitle();
    QTest::qWait(50);
    ASSERT_TRUE(editor.grab().save(out + QStringLiteral("/createTask.png")));
    chapterIndexFormat dialog(&editor);
    dialog.show();
    QTest::qWait(50);
    ASSERT_TRUE(dialog.grab().save(out + QStringLiteral("/chapterIndexFormat.png")));
}

TEST_F(Editor, BookInformationOfThePageIsStoredWithTheUsersChanges)
{
    server.setRoute(QStringLiteral("/book/"), 200,
                    "<html><head><meta property=\"og:novel:author\" content=\"烽火戏诸侯\">"
                    "<meta property=\"og:novel:category\" content=\"武侠\"></head><body><h1>雪中悍刀行</h1>"
                    "<dl><dd><a href=\"1.html\">第一章</a></dd></dl></body></html>");
    auto e = open();
    EXPECT_EQ(e->bookInfo().author, QStringLiteral("烽火戏诸侯"));
    EXPECT_TRUE(e->bookInfo().headings); // on for new tasks
    EXPECT_TRUE(e->ctrl_labelBook->fullText().contains(QStringLiteral("烽火戏诸侯"))) << e->ctrl_labelBook->fullText().toStdString();

    BookInfo offered;
    e->askBook = [&](QWidget *, const BookInfo &info) -> std::optional<BookInfo> {
        offered = info;
        BookInfo changed = info;
        changed.description = QStringLiteral("北凉世子");
        changed.epubVersion = 3;
        changed.convert = QStringLiteral("s2t");
        return changed;
    };
    e->ctrl_btnBook->click();
    EXPECT_EQ(offered.category, QStringLiteral("武侠"));
    e->askBook = [](QWidget *, const BookInfo &) -> std::optional<BookInfo> { return std::nullopt; }; // cancelled
    e->ctrl_btnBook->click();
    e->OK(0);
    ASSERT_EQ(host.added.size(), 1);
    const BookInfo stored = readBookInfo(host.added.first().first);
    EXPECT_TRUE(stored.stored);
    EXPECT_EQ(stored.author, QStringLiteral("烽火戏诸侯"));
    EXPECT_EQ(stored.description, QStringLiteral("北凉世子"));
    EXPECT_EQ(stored.epubVersion, 3);
    EXPECT_EQ(stored.convert, QStringLiteral("s2t"));
}

TEST(BookFormTest, ShowsAndGivesBackWhatItWasGiven)
{
    TestProgramFolder folder;
    BookForm form(nullptr, true);
    BookInfo a;
    a.stored = true;
    a.author = QStringLiteral("作者");
    a.description = QStringLiteral("第一行\n第二行");
    a.category = QStringLiteral("仙侠");
    a.status = QStringLiteral("完本");
    a.coverUrl = QStringLiteral("http://127.0.0.1/c.jpg");
    a.epubVersion = 3;
    a.headings = false;
    a.convert = QStringLiteral("tw2s");
    a.volumeSize = 100;
    a.images = true;
    BookInfo none = a;
    none.cover = STR_BOOK_NO_COVER;
    BookInfo file = a;
    file.cover = folder.file(QStringLiteral("封面.png"));
    for (const BookInfo &info : {a, none, file}) {
        form.setInfo(info);
        EXPECT_EQ(form.info(), info) << info.cover.toStdString();
        EXPECT_EQ(form.problem(), QString());
    }
    // The options alone (the settings dialog) keep the book's fields as they were given.
    BookForm options(nullptr, false);
    options.setInfo(a);
    options.ctrl_comboEpub->setCurrentIndex(0);
    BookInfo expected = a;
    expected.epubVersion = 2;
    EXPECT_EQ(options.info(), expected);
}

// Pictures of the book information for the documentation: TESS_SCREENSHOT_DIR=docs/screenshots.
TEST(BookScreenshots, Grab)
{
    const QString out = qEnvironmentVariable("TESS_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "set TESS_SCREENSHOT_DIR to write the pictures";
    TestProgramFolder folder;
    TestServer server;
    ASSERT_TRUE(server.start());
    server.setRoute(QStringLiteral("/book/"), 200,
                    "<html><head><meta property=\"og:novel:author\" content=\"烽火戏诸侯\">"
                    "<meta property=\"og:image\" content=\"/c.jpg\">"
                    "<meta property=\"og:description\" content=\"有个白狐儿脸，佩双刀绣冬春雷，要做那天下第一。\">"
                    "<meta property=\"og:novel:category\" content=\"武侠\"><meta property=\"og:novel:status\" content=\"完本\">"
                    "</head><body><h1>雪中悍刀行</h1><dl><dd><a href=\"1.html\">第一章 小二上酒</a></dd>"
                    "<dd><a href=\"2.html\">第二章 老黄</a></dd></dl></body></html>");
    FakeHost host;
    createTask editor(nullptr, &host, server.url(QStringLiteral("/book/")));
    editor.receiveRules(rulesByDd());
    editor.QDialog::show();
    editor.init_datas();
    QTest::qWait(50);
    ASSERT_TRUE(editor.grab().save(out + QStringLiteral("/createTask-book.png")));
    BookDialog dialog(&editor, QStringLiteral("书籍信息与输出选项"), editor.bookInfo());
    dialog.show();
    QTest::qWait(50);
    ASSERT_TRUE(dialog.grab().save(out + QStringLiteral("/bookDialog.png")));
    BookDialog defaults(&editor, QStringLiteral("新任务的电子书与输出选项"), editor.bookInfo(), false);
    defaults.show();
    QTest::qWait(50);
    ASSERT_TRUE(defaults.grab().save(out + QStringLiteral("/bookDialog-defaults.png")));
}
