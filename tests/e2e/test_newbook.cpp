// The road of a new book through the real windows, as a user walks it: "新建" in the main window,
// the wizard's rules and tests against a realistic site, a saved preset, the chapter list editor,
// the run window and the EPUB book. A second book of the same site then finds the preset.
//
// The windows are modal and nest (wizard → editor → index format → run window); each step waits
// for its window to be the active modal one and acts on it from a timer, with a deadline.
// With TESS_SCREENSHOT_DIR set, each window is saved as a picture at its step.

#include "../capture/ziptesting.h"
#include "demobook.h"

#include "app/mainwindow.h"
#include "base/constants.h"
#include "run/taskstart.h"
#include "storage/database.h"
#include "storage/schema.h"
#include "support/clirun.h"
#include "support/screenshot.h"
#include "support/testfolder.h"
#include "support/testserver.h"
#include "tasks/chapterindexformat.h"
#include "tasks/createtask.h"
#include "ui/busywait.h"
#include "ui/desktop.h"
#include "ui/prompter.h"
#include "ui/status.h"
#include "wizard/capturetask.h"
#include "wizard/dirrulepage.h"
#include "wizard/dirtestpage.h"
#include "wizard/savepage.h"
#include "wizard/startpage.h"
#include "wizard/textrulepage.h"
#include "wizard/texttestpage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tess;

namespace {

constexpr int kChapters = 60;
constexpr int kLatest = 9;
// The advert expression a user types into the tool panel: both advert lines of the site, with
// the line break and indent before them, so no empty line is left where they stood.
const QString kAdvertExpression = QStringLiteral("\\s*(本站网址：.*?最快更新！|（请记住本站.*?）)");

// Saves a picture of a window when TESS_SCREENSHOT_DIR names a folder.
void screenshot(QWidget *window, const QString &name)
{
    if (window) {
        EXPECT_TRUE(test::saveScreenshot(window, name)) << name.toStdString();
    }
}

// Runs `step` on the first window of type W that becomes the active modal window. Without one
// within the deadline the open modal window is closed and the test fails, so nothing hangs.
template <class W>
void whenOpens(const char *what, std::function<void(W &)> step)
{
    auto *timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, step, what] {
        QWidget *modal = QApplication::activeModalWidget();
        // A window that is still reading its page is not ready for its step.
        if (auto *window = qobject_cast<W *>(modal); window && window->isVisible() && !isBusyWaiting()) {
            timer->stop();
            timer->deleteLater();
            QPointer<W> open(window);
            step(*window);
            // Every step ends by closing its window; one left open (a failed step) would keep
            // the test waiting for ever.
            if (open && open->isVisible()) {
                ADD_FAILURE() << what << " is still open after its step";
                open->done(QDialog::Rejected);
            }
        } else if (clock->elapsed() > 30000) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << what << " did not open";
            if (modal)
                modal->close();
        }
    });
    timer->start(10);
}

QString status(QTextEdit *field) { return statusPlainText(field); }

int rows(const QString &sql, const QVariantList &values, const QString &db = STR_TASK_DB)
{
    return getDatabFromSQL(sql, values, db).value(0).value(0).toInt();
}

class NewBookRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        book.chapters = kChapters;
        book.latest = kLatest;
        // The demo book, also under a second address (/book/2/) that stands for another book of
        // the same site.
        server.setFallback([this](const test::TestRequest &request) {
            QString path = QString::fromUtf8(request.path);
            if (path.startsWith(QLatin1String("/book/2/")))
                path.replace(0, 8, demo::demoContentsPath());
            const demo::DemoPage page = demo::demoPage(book, path);
            test::TestRoute route;
            route.status = page.status;
            route.body = page.body;
            route.contentType = page.contentType;
            return route;
        });
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(schema::createSetupTable());
        ASSERT_TRUE(schema::createLogTable());
        ASSERT_TRUE(schema::createSiteTables());
        ASSERT_TRUE(schema::createTaskTablesAtStartup());
        ASSERT_TRUE(test::installTemplates(folder.path()));
        // Books go where a new program folder puts them ("download" in it).
        ASSERT_TRUE(updateDbSetup(QStringLiteral("Thread"), 6));
        // The built pictures, so the screenshots show the buttons' icons.
        folder.copyBuiltImages();
    }

    QString contentsUrl(int bookNumber = 1) const { return server.url(QStringLiteral("/book/%1/").arg(bookNumber)); }

    test::TestProgramFolder folder;
    demo::DemoBook book;
    test::TestServer server;
    ScriptedPrompter prompts;
    ScopedPrompter scopedPrompts{prompts};
    RecordingDesktop desk;
    ScopedDesktop scopedDesk{desk};
};

// The run window: a multi-thread pass, then closed once the book is written.
void runToTheBook(TaskStart &run, QString *bookPath)
{
    QObject::connect(&run.scheduler(), &CaptureScheduler::outputWritten, &run,
                     [bookPath](const QString &, const QString &path) { *bookPath = path; });
    // EPUB with the chapter files kept, chosen in the window.
    EXPECT_EQ(run.ctrl_comboSaveModel->currentIndex(), 0);
    run.ctrl_comboSaveModel->setCurrentIndex(6);
    EXPECT_EQ(run.ctrl_comboSaveModel->currentText(), QStringLiteral("存为 epub 电子书格式，保留章节文件"));
    EXPECT_TRUE(run.ctrl_btnMulti->isEnabled());
    run.ctrl_btnMulti->click();
    const bool written = QTest::qWaitFor([&] { return !bookPath->isEmpty() && !run.scheduler().passRunning(); }, 60000);
    EXPECT_TRUE(written) << status(run.ctrl_textProgress).toStdString();
    screenshot(&run, QStringLiteral("run-finished.png"));
    run.onClose();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !run.isVisible(); }, 10000));
    if (run.isVisible())
        run.done(0);
}

// The chapter list editor: repeats of the latest-chapters block out, numbers in, start.
void editAndStart(createTask &editor, QString *bookPath)
{
    QTreeWidget *list = editor.ctrl_treeChapters;
    EXPECT_EQ(list->topLevelItemCount(), kChapters + kLatest);
    EXPECT_EQ(editor.ctrl_entryBookName->text(), QStringLiteral("青云山异闻录"));
    // The site shows its newest chapters again above the full list: keep the later rows.
    editor.toolButton(QStringLiteral("删重2"))->click();
    EXPECT_EQ(list->topLevelItemCount(), kChapters);
    whenOpens<chapterIndexFormat>("the number format dialog", [](chapterIndexFormat &format) {
        format.ctrl_chkFill0->setChecked(true);
        format.ctrl_btnOK->click();
    });
    editor.toolButton(QStringLiteral("序号"))->click();
    ASSERT_EQ(list->topLevelItemCount(), kChapters);
    for (int n : {1, 2, 12, kChapters}) {
        const QString word = demo::demoChapterTitle(n).section(u' ', 1);
        EXPECT_EQ(list->topLevelItem(n - 1)->text(1), QStringLiteral("第%1章 %2").arg(n, 2, 10, QLatin1Char('0')).arg(word));
        EXPECT_TRUE(list->topLevelItem(n - 1)->text(2).endsWith(QStringLiteral("/book/1/%1.html").arg(n)));
    }
    screenshot(&editor, QStringLiteral("editor.png"));
    whenOpens<TaskStart>("the run window", [bookPath](TaskStart &run) { runToTheBook(run, bookPath); });
    editor.ctrl_btnStart->click();
}

// The wizard from the address to "生成任务", with the rules a user types for this site.
void firstWizard(captureTask &w, const QString &url, QString *bookPath)
{
    w.startPage->ctrl_address->setText(url);
    w.onQueryWebsite();
    EXPECT_FALSE(w.isDirectCreateTask());
    screenshot(&w, QStringLiteral("wizard-address.png"));
    w.Next();
    ASSERT_EQ(w.intTaskTabIndex(), 1);

    // Contents: every <dd> link; the book name in <h1>.
    w.dirRulePage->ctrl_model->setCurrentIndex(0);
    w.dirRulePage->ctrl_tagName->setCurrentText(QStringLiteral("dd"));
    w.dirRulePage->ctrl_bookTag->setCurrentText(QStringLiteral("h1"));
    screenshot(&w, QStringLiteral("wizard-contents-rule.png"));
    w.Next();
    ASSERT_EQ(w.intTaskTabIndex(), 2) << status(w.ctrl_status).toStdString();
    QTreeWidget *found = w.dirTestPage->ctrl_list;
    ASSERT_EQ(found->topLevelItemCount(), 1 + kLatest + kChapters);
    EXPECT_EQ(found->topLevelItem(0)->text(0).trimmed(), QStringLiteral("青云山异闻录"));
    // The GBK page without a charset declaration was recognised.
    EXPECT_EQ(w.dirRulePage->ctrl_code->currentText(), QStringLiteral("GB18030"));
    screenshot(&w, QStringLiteral("wizard-contents-test.png"));
    // Chapter 1, the first row after the latest-chapters block.
    found->setCurrentItem(found->topLevelItem(1 + kLatest));
    w.Next();
    ASSERT_EQ(w.intTaskTabIndex(), 3);

    // Chapter text: <div id="content">, over two pages "N.html" and "N_2.html".
    w.textRulePage->ctrl_model->setCurrentIndex(3);
    w.textRulePage->ctrl_tagName->setCurrentText(QStringLiteral("div"));
    w.textRulePage->ctrl_attrName->setCurrentText(QStringLiteral("id"));
    w.textRulePage->ctrl_value->setText(QStringLiteral("content"));
    w.textRulePage->ctrl_paging->setChecked(true);
    w.textRulePage->ctrl_pageModel->setCurrentIndex(0);
    w.textRulePage->ctrl_pageCount->setValue(2);
    w.textRulePage->ctrl_pageUrl->setCurrentText(QStringLiteral("_2"));
    screenshot(&w, QStringLiteral("wizard-text-rule.png"));
    w.Next();
    ASSERT_EQ(w.intTaskTabIndex(), 4) << status(w.ctrl_status).toStdString();
    QString view = w.textTestPage->ctrl_view->toPlainText();
    EXPECT_TRUE(view.contains(QStringLiteral("（第1章第1页完）"))) << view.toStdString();
    EXPECT_TRUE(view.contains(QStringLiteral("（第1章第2页完）"))) << view.toStdString();
    EXPECT_TRUE(view.contains(QString::fromUtf8(demo::DEMO_ADVERT_PAGE1)));

    // The tool panel: blank lines out, the advert expression, then the test again.
    w.textTestPage->ctrl_tool->click();
    ASSERT_TRUE(w.isTextTool());
    w.textTestPage->ctrl_trim->setCurrentIndex(1); // "删除空行"
    w.textTestPage->ctrl_ad1->setCurrentText(kAdvertExpression);
    w.textTestPage->ctrl_adRegular->setChecked(true);
    w.textTestPage->ctrl_refresh->click();
    view = w.textTestPage->ctrl_view->toPlainText();
    EXPECT_FALSE(view.contains(QStringLiteral("本站网址"))) << view.toStdString();
    EXPECT_FALSE(view.contains(QStringLiteral("请记住本站"))) << view.toStdString();
    EXPECT_TRUE(view.contains(QStringLiteral("（第1章第2页完）")));
    w.textTestPage->ctrl_ad1->lineEdit()->setCursorPosition(0); // the picture shows the start
    screenshot(&w, QStringLiteral("wizard-text-tools.png"));

    // "保存规则": the preset page, then the preset itself.
    w.ctrl_save->click();
    ASSERT_EQ(w.intTaskTabIndex(), 5);
    w.savePage->ctrl_name->setEditText(QStringLiteral("青云书屋"));
    w.ctrl_save->click();
    EXPECT_TRUE(w.isSavedRule()) << status(w.ctrl_status).toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM WebSites WHERE name = ?"), {QStringLiteral("青云书屋")},
                   QStringLiteral("system.db")),
              1);
    screenshot(&w, QStringLiteral("wizard-preset.png"));

    w.Previous();
    ASSERT_EQ(w.intTaskTabIndex(), 4);
    EXPECT_EQ(w.ctrl_next->text(), QStringLiteral("生成任务"));
    whenOpens<createTask>("the chapter list editor", [bookPath](createTask &editor) { editAndStart(editor, bookPath); });
    w.ctrl_next->click();
}

// The chapter members "…/text/N.html" of the book by N.
QMap<int, QString> epubChapters(const QString &path)
{
    bool ok = false;
    const QList<test::ZipMember> members = test::readZip(path, &ok);
    EXPECT_TRUE(ok);
    static const QRegularExpression chapter(QStringLiteral("text/0*(\\d+)\\.html$"));
    QMap<int, QString> chapters;
    for (const test::ZipMember &m : members) {
        const QRegularExpressionMatch match = chapter.match(m.name);
        if (match.hasMatch())
            chapters.insert(match.captured(1).toInt(), QString::fromUtf8(m.data));
    }
    return chapters;
}

using CliResult = test::CliRun;

CliResult cli(const QString &home, const QStringList &args) { return test::runCli(home, args); }

// The written book: valid for epubcheck, every chapter with both its pages and without any
// advert or empty line; `title` is the name of chapter n in it.
void expectCleanBook(const QString &path, const std::function<QString(int)> &title)
{
    ASSERT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
    if (test::havePython()) {
        const QMap<int, QString> chapters = epubChapters(path);
        ASSERT_EQ(chapters.size(), kChapters);
        static const QRegularExpression emptyParagraph(QStringLiteral("<p>[\\s\\x{00A0}]*</p>"));
        for (auto it = chapters.cbegin(); it != chapters.cend(); ++it) {
            const int n = it.key();
            SCOPED_TRACE(n);
            EXPECT_TRUE(it.value().contains(QStringLiteral("（第%1章第1页完）").arg(n)));
            EXPECT_TRUE(it.value().contains(QStringLiteral("（第%1章第2页完）").arg(n)));
            EXPECT_TRUE(it.value().contains(QStringLiteral("<title>%1</title>").arg(title(n)))) << it.value().toStdString();
            EXPECT_FALSE(it.value().contains(QStringLiteral("本站网址")));
            EXPECT_FALSE(it.value().contains(QStringLiteral("请记住本站")));
            EXPECT_FALSE(it.value().contains(emptyParagraph)) << it.value().toStdString();
        }
    } else {
        std::printf("python3 is missing: the chapters of the book were not read back\n");
    }
    const QString java = QStandardPaths::findExecutable(QStringLiteral("java"));
    const QString jar = QStringLiteral("/usr/share/java/epubcheck.jar");
    if (!java.isEmpty() && QFileInfo(jar).isFile()) {
        QString log;
        EXPECT_EQ(test::runProgram(java, {QStringLiteral("-jar"), jar, path}, &log, 240000), 0) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("ERROR"))) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("WARNING"))) << log.toStdString();
    } else {
        std::printf("java or epubcheck is missing: the book was not checked\n");
    }
}

TEST_F(NewBookRoad, FromNewToAnEpubAndThePresetFoundForTheNextBook)
{
    main window;
    window.setRunWindowOpener(openRunWindow);
    window.resize(900, 520);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QString bookPath;
    whenOpens<captureTask>("the wizard", [this, &bookPath](captureTask &w) { firstWizard(w, contentsUrl(1), &bookPath); });
    window.toolButton(QStringLiteral("新建"))->click();
    ASSERT_FALSE(QApplication::activeModalWidget());

    // The main window's row: 60 of 60.
    ASSERT_EQ(window.taskList()->topLevelItemCount(), 1);
    const qint64 taskId = main::rowTaskId(window.taskList()->topLevelItem(0));
    QTreeWidgetItem *row = window.taskRow(taskId);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(1), QStringLiteral("青云山异闻录"));
    EXPECT_EQ(row->text(2), QString::number(kChapters));
    EXPECT_EQ(row->text(3), QString::number(kChapters));
    window.taskList()->clearSelection();
    screenshot(&window, QStringLiteral("main-window.png"));

    // task.db and the history row agree.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM ChaptersList WHERE task_id = ?"), {taskId}), kChapters);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM ChaptersList WHERE task_id = ? AND complete = 1"), {taskId}), kChapters);
    EXPECT_EQ(rows(QStringLiteral("SELECT chapter FROM CaptureTask WHERE id = ?"), {taskId}), kChapters);
    EXPECT_EQ(rows(QStringLiteral("SELECT saveModel FROM CaptureTask WHERE id = ?"), {taskId}), 6);
    const DbRows history = getDatabFromSQL(QStringLiteral("SELECT chapter, capture, name, savepath FROM log WHERE task_id = ?"),
                                           {taskId}, QStringLiteral("system.db"));
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].value(0).toInt(), kChapters);
    EXPECT_EQ(history[0].value(1).toInt(), kChapters);
    EXPECT_EQ(history[0].value(2).toString(), QStringLiteral("青云山异闻录"));
    const QString save = getDatabFromSQL(QStringLiteral("SELECT save FROM CaptureTask WHERE id = ?"), {taskId}, STR_TASK_DB)
                             .value(0)
                             .value(0)
                             .toString();
    EXPECT_EQ(history[0].value(3).toString(), save);

    // The book: 60 chapters, both pages of each, no advert line.
    ASSERT_FALSE(bookPath.isEmpty());
    EXPECT_EQ(QFileInfo(bookPath).absoluteFilePath(),
              QFileInfo(folder.file(QStringLiteral("download/青云山异闻录/青云山异闻录.epub"))).absoluteFilePath());
    expectCleanBook(bookPath, [](int n) {
        return QStringLiteral("第%1章 %2").arg(n, 2, 10, QLatin1Char('0')).arg(demo::demoChapterTitle(n).section(u' ', 1));
    });

    // Another book of the same site: the query finds the preset and fills every rule.
    bool applied = false;
    whenOpens<captureTask>("the second wizard", [this, &applied](captureTask &w) {
        w.startPage->ctrl_address->setText(contentsUrl(2));
        prompts.push(Answer::Yes);
        w.startPage->ctrl_query->click();
        applied = w.isDirectCreateTask();
        EXPECT_EQ(prompts.calls().value(0).title, QStringLiteral("查询预设网站"));
        EXPECT_TRUE(applied) << status(w.ctrl_status).toStdString();
        const WizardRules r = w.currentRules();
        EXPECT_EQ(r.dirModel, 0);
        EXPECT_EQ(r.dirTagName, QStringLiteral("dd"));
        EXPECT_EQ(r.bookNameTag, QStringLiteral("h1"));
        EXPECT_EQ(r.contentModel, 3);
        EXPECT_EQ(r.contentAttrValue, QStringLiteral("content"));
        EXPECT_TRUE(r.paging);
        EXPECT_EQ(r.pageCount, 2);
        EXPECT_EQ(r.pageUrl, QStringLiteral("_2"));
        EXPECT_EQ(r.trimModel, 1);
        EXPECT_EQ(r.cleanAd1, kAdvertExpression);
        whenOpens<createTask>("the second editor", [](createTask &editor) {
            EXPECT_EQ(editor.ctrl_treeChapters->topLevelItemCount(), kChapters + kLatest);
            editor.toolButton(QStringLiteral("删重2"))->click();
            editor.ctrl_btnSave->click();
        });
        if (applied)
            w.ctrl_save->click();
        else
            w.done(0);
    });
    window.toolButton(QStringLiteral("新建"))->click();
    ASSERT_TRUE(applied);
    ASSERT_EQ(window.taskList()->topLevelItemCount(), 2);
    QTreeWidgetItem *second = window.taskList()->topLevelItem(0);
    const qint64 secondId = main::rowTaskId(second);
    EXPECT_NE(secondId, taskId);
    EXPECT_EQ(second->text(2), QString::number(kChapters));
    EXPECT_EQ(second->text(3), QStringLiteral("0"));

    // The command line finds the same preset: its task has the rules of the wizard's.
    const CliResult added = cli(folder.path(), {QStringLiteral("add"), contentsUrl(2), QStringLiteral("--again"),
                                                QStringLiteral("--dedupe"), QStringLiteral("last"),
                                                QStringLiteral("--save-model"), QStringLiteral("6")});
    ASSERT_EQ(added.code, 0) << added.err.toStdString();
    const qint64 cliId = added.out.trimmed().toLongLong();
    auto ruleRows = [](qint64 id) {
        return getDatabFromSQL(QStringLiteral("SELECT type, model, name, arrt, code, value, regular FROM CaptureSetup "
                                              "WHERE task_id = ? ORDER BY type"),
                               {id}, STR_TASK_DB);
    };
    EXPECT_EQ(ruleRows(cliId).size(), 5);
    EXPECT_EQ(ruleRows(cliId), ruleRows(secondId));
    EXPECT_EQ(rows(QStringLiteral("SELECT chapter FROM CaptureTask WHERE id = ?"), {cliId}), kChapters);

    for (const ScriptedPrompter::Call &call : prompts.calls())
        std::printf("asked: %s\n", call.title.toUtf8().constData());
    EXPECT_EQ(prompts.unanswered(), 0);
}

// The same book without a window, in a new program folder: the options are the rules typed in
// the wizard above, "删重2" is --dedupe last.
TEST_F(NewBookRoad, CommandLineAddThenRunWritesTheSameCleanBook)
{
    const QString home = folder.file(QStringLiteral("cli"));
    ASSERT_TRUE(QDir().mkpath(home));
    const CliResult added = cli(home, {QStringLiteral("add"), contentsUrl(1), QStringLiteral("--model"), QStringLiteral("0"),
                                       QStringLiteral("--tag"), QStringLiteral("dd"), QStringLiteral("--book-tag"),
                                       QStringLiteral("h1"), QStringLiteral("--text-model"), QStringLiteral("3"),
                                       QStringLiteral("--text-tag"), QStringLiteral("div"), QStringLiteral("--text-attr"),
                                       QStringLiteral("id"), QStringLiteral("--text-value"), QStringLiteral("content"),
                                       QStringLiteral("--pages"), QStringLiteral("2"), QStringLiteral("--page-part"),
                                       QStringLiteral("_2"), QStringLiteral("--trim"), QStringLiteral("1"),
                                       QStringLiteral("--ad1"), kAdvertExpression, QStringLiteral("--dedupe"),
                                       QStringLiteral("last"), QStringLiteral("--save-model"), QStringLiteral("6")});
    ASSERT_EQ(added.code, 0) << added.err.toStdString();
    EXPECT_EQ(added.out, QStringLiteral("1\n"));
    // A new folder has no tables yet: nothing on the way may look like an error.
    EXPECT_EQ(added.err, QStringLiteral("已查找到有 9 个重复章节并已删除（优先保留后面数据）！\n"
                                        "成功添加“青云山异闻录”任务：60 个章节，保存到 %1\n")
                             .arg(QDir(home).filePath(QStringLiteral("download/青云山异闻录"))));

    const CliResult ran = cli(home, {QStringLiteral("run"), QStringLiteral("1")});
    ASSERT_EQ(ran.code, 0) << ran.err.toStdString();
    EXPECT_FALSE(ran.err.contains(QStringLiteral("no such table"))) << ran.err.toStdString();
    EXPECT_TRUE(ran.err.contains(QStringLiteral("已成功下载60个章节！"))) << ran.err.toStdString();
    const QString book = QDir(home).filePath(QStringLiteral("download/青云山异闻录/青云山异闻录.epub"));
    EXPECT_TRUE(ran.out.contains(book) || ran.err.contains(book)) << ran.out.toStdString();
    expectCleanBook(book, demo::demoChapterTitle);

    const CliResult listed = cli(home, {QStringLiteral("tasks")});
    EXPECT_EQ(listed.out, QStringLiteral("1\t青云山异闻录\t60\t60\n"));
}

} // namespace
