// tessarine-cli add, then tessarine-cli run: a whole book captured without a window, stored as the
// chapter list editor stores it.

#include "tasks/createtask.h"

#include "base/constants.h"
#include "base/programfolder.h"
#include "sites/presetstore.h"
#include "storage/database.h"
#include "support/clirun.h"
#include "support/testfolder.h"
#include "support/testserver.h"
#include "web/url.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tess;
using namespace tess::test;

namespace {

using tess::test::CliRun;

class CliAdd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFileInfo(program()).isExecutable())
            GTEST_SKIP() << "tessarine-cli is not built";
        ASSERT_TRUE(server.start());
        // Three chapters, the second listed twice (a "latest chapters" block above the list).
        server.setRoute(QStringLiteral("/book/"), 200,
                        "<html><body><h1>剑来</h1><dl>"
                        "<dd><a href=\"2.html\">第二章 下山</a></dd>"
                        "<dd><a href=\"1.html\">第一章 惊蛰</a></dd>"
                        "<dd><a href=\"2.html\">第二章 下山</a></dd>"
                        "<dd><a href=\"3.html\">第三章 小镇/旧事</a></dd>"
                        "</dl></body></html>");
        for (int i = 1; i <= 3; ++i)
            server.setRoute(QStringLiteral("/book/%1.html").arg(i), 200,
                            QStringLiteral("<html><body><div id=\"content\">第%1章的正文，足够长的一段文字。<br>第二行。</div>"
                                           "</body></html>")
                                .arg(i)
                                .toUtf8());
    }
    static QString program() { return tess::test::cliProgram(); }
    CliRun run(const QStringList &args) const { return tess::test::runCli(folder.path(), args); }
    QString contentsUrl() const { return server.url(QStringLiteral("/book/")); }

    // Everything stored for a task but its ids, for comparing two tasks.
    static DbRows storedRows(qint64 id)
    {
        DbRows rows = getDatabFromSQL(
            QStringLiteral("SELECT chapter, capture, name, url, complete, code, save, saveModel, filename FROM CaptureTask "
                           "WHERE id = ?"),
            {id}, STR_TASK_DB);
        rows += getDatabFromSQL(QStringLiteral("SELECT type, model, name, arrt, code, value, regular FROM CaptureSetup "
                                               "WHERE task_id = ? ORDER BY type"),
                                {id}, STR_TASK_DB);
        rows += getDatabFromSQL(QStringLiteral("SELECT serial, name, url, complete, filename FROM ChaptersList "
                                               "WHERE task_id = ? ORDER BY id"),
                                {id}, STR_TASK_DB);
        rows += getDatabFromSQL(QStringLiteral("SELECT url, name, savepath, chapter, capture FROM log WHERE task_id = ?"),
                                {id}, STR_SETUP_DB);
        return rows;
    }

    TestProgramFolder folder;
    TestServer server;
};

class NoHost final : public TaskEditorHost {
public:
    qint64 id = 0;
    void addTaskToMainWindow(qint64 taskId, bool) override { id = taskId; }
    void giveUpTask() override {}
};

} // namespace

TEST_F(CliAdd, PresetTaskEqualsTheEditorsAndCaptures)
{
    QStringList rules = {QStringLiteral("0"), QStringLiteral("dd"), QString(), QString(), QStringLiteral("0"),
                         QStringLiteral("h1"), QString(), QString(), QStringLiteral("3"), QStringLiteral("div"),
                         QStringLiteral("id"), QStringLiteral("content"), QStringLiteral("1"), QStringLiteral("0"),
                         QString(), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QString(),
                         QString(), QStringLiteral("0")};
    PresetSite site;
    site.name = QStringLiteral("测试站");
    site.code = QStringLiteral("UTF-8");
    site.textCode = QStringLiteral("UTF-8");
    site.url = contentsUrl();
    site.domain = getDomainFromeUrl(contentsUrl(), 1);
    ASSERT_GT(insertPresetSite(site, rules), 0);
    // No "download" folder yet, as in a fresh program folder.
    ASSERT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("download"))));

    const CliRun added = run({QStringLiteral("add"), contentsUrl(), QStringLiteral("--dedupe"), QStringLiteral("last")});
    ASSERT_EQ(added.code, 0) << added.err.toStdString();
    EXPECT_EQ(added.out, QStringLiteral("1\n"));
    EXPECT_TRUE(added.err.contains(QStringLiteral("测试站"))) << added.err.toStdString();

    // The editor with the same rules, after its "删重2".
    NoHost host;
    createTask editor(nullptr, &host, contentsUrl());
    editor.receiveRules(rules + QStringList{site.code, site.textCode});
    editor.init_datas();
    editor.onDeleteRepeatChapterReverse();
    editor.OK(0);
    ASSERT_EQ(host.id, 2);
    DbRows fromCli = storedRows(1);
    DbRows fromEditor = storedRows(2);
    // The editor's default folder is one the task of the command line does not use yet.
    ASSERT_FALSE(fromCli.isEmpty() || fromEditor.isEmpty());
    EXPECT_EQ(fromEditor[0][6].toString(), fromCli[0][6].toString() + QStringLiteral("（2）"));
    fromEditor[0][6] = fromCli[0][6];
    fromEditor.last()[2] = fromCli.last()[2]; // the history row's folder
    EXPECT_EQ(fromCli, fromEditor);
    ASSERT_EQ(fromCli.size(), 1 + 5 + 3 + 1);
    EXPECT_EQ(fromCli[6], (DbRow{1, QStringLiteral("第一章 惊蛰"), server.url(QStringLiteral("/book/1.html")), 0,
                                 QStringLiteral("1 第一章 惊蛰.txt")}));
    EXPECT_EQ(fromCli[8].value(4).toString(), QStringLiteral("3 第三章 小镇／旧事.txt"));

    // The first task of a fresh program folder captures: every missing folder is made.
    const CliRun captured = run({QStringLiteral("run"), QStringLiteral("1"), QStringLiteral("--mode"), QStringLiteral("single")});
    ASSERT_EQ(captured.code, 0) << captured.err.toStdString();
    const QString save = folder.file(QStringLiteral("download/剑来"));
    for (const char *file : {"1 第一章 惊蛰.txt", "2 第二章 下山.txt", "3 第三章 小镇／旧事.txt"})
        EXPECT_TRUE(QFileInfo(save + u'/' + QString::fromUtf8(file)).size() > 0) << file;
    const DbRows done = getDatabFromSQL(QStringLiteral("SELECT COUNT(*) FROM ChaptersList WHERE task_id = 1 AND complete = 1"),
                                        {}, STR_TASK_DB);
    EXPECT_EQ(done.value(0).value(0).toInt(), 3);
}

TEST_F(CliAdd, RuleOptionsWithoutPreset)
{
    const CliRun added = run({QStringLiteral("add"), contentsUrl(), QStringLiteral("--model"), QStringLiteral("0"),
                              QStringLiteral("--tag"), QStringLiteral("dd"), QStringLiteral("--book-tag"), QStringLiteral("h1"),
                              QStringLiteral("--text-model"), QStringLiteral("3"), QStringLiteral("--text-tag"),
                              QStringLiteral("div"), QStringLiteral("--text-attr"), QStringLiteral("id"),
                              QStringLiteral("--text-value"), QStringLiteral("content"), QStringLiteral("--dedupe"),
                              QStringLiteral("first"), QStringLiteral("--name"), QStringLiteral("剑来 作者"),
                              QStringLiteral("--save"), QStringLiteral("books/jl"), QStringLiteral("--save-model"),
                              QStringLiteral("1"), QStringLiteral("--code"), QStringLiteral("gbk"), QStringLiteral("--ad1"),
                              QStringLiteral("广告")});
    ASSERT_EQ(added.code, 0) << added.err.toStdString();
    const qint64 id = added.out.trimmed().toLongLong();
    ASSERT_EQ(id, 1);
    const DbRows rows = storedRows(id);
    ASSERT_EQ(rows.size(), 1 + 5 + 3 + 1);
    EXPECT_EQ(rows[0], (DbRow{3, 0, QStringLiteral("剑来 作者"), contentsUrl(), 0.0, QStringLiteral("GBK"),
                              QStringLiteral("books/jl"), 1, QString()}));
    // The detected encodings are stored, never "detect".
    EXPECT_EQ(rows[1], (DbRow{0, 0, QStringLiteral("dd"), QString(), QStringLiteral("UTF-8"), QString(), 0}));
    EXPECT_EQ(rows[2].value(4).toString(), QStringLiteral("UTF-8"));
    EXPECT_EQ(rows[3], (DbRow{2, 0, QStringLiteral("h1"), QString(), QString(), QString(), 0}));
    EXPECT_EQ(rows[4], (DbRow{3, 1, QStringLiteral("0"), QString(), QString(), QString(), 0}));
    EXPECT_EQ(rows[5], (DbRow{4, 0, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("广告"), QString(), 1}));
    // "删重1" keeps the first 2.html, at the top.
    EXPECT_EQ(rows[6].value(1).toString(), QStringLiteral("第二章 下山"));
    EXPECT_EQ(rows[7].value(1).toString(), QStringLiteral("第一章 惊蛰"));
    EXPECT_TRUE(QFileInfo(folder.file(QStringLiteral("books/jl"))).isDir());
}

TEST_F(CliAdd, SelectorRulesAreStoredAsModelSixAndReadTheSame)
{
    // Selectors that do not parse, and a chapter model the rule does not take: refused, nothing stored.
    const CliRun bad = run({QStringLiteral("add"), contentsUrl(), QStringLiteral("--model"), QStringLiteral("0"),
                            QStringLiteral("--tag"), QStringLiteral("dd"), QStringLiteral("--text-model"), QStringLiteral("6"),
                            QStringLiteral("--text-value"), QStringLiteral("div::after")});
    EXPECT_EQ(bad.code, 2);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("正文规则：CSS选择器第4个字符处的伪元素“::after”不受支持"))) << bad.err.toStdString();
    const CliRun four = run({QStringLiteral("add"), contentsUrl(), QStringLiteral("--model"), QStringLiteral("0"),
                             QStringLiteral("--tag"), QStringLiteral("dd"), QStringLiteral("--text-model"), QStringLiteral("4")});
    EXPECT_EQ(four.code, 2);
    EXPECT_TRUE(four.err.contains(QStringLiteral("--text-model"))) << four.err.toStdString();

    const CliRun added = run({QStringLiteral("add"), contentsUrl(), QStringLiteral("--model"), QStringLiteral("6"),
                              QStringLiteral("--value"), QStringLiteral("dl > dd:not(:first-child)"),
                              QStringLiteral("--book-css"), QStringLiteral("body > h1"), QStringLiteral("--text-model"),
                              QStringLiteral("6"), QStringLiteral("--text-value"), QStringLiteral("#content")});
    ASSERT_EQ(added.code, 0) << added.err.toStdString();
    const qint64 id = added.out.trimmed().toLongLong();
    const DbRows rows = storedRows(id);
    ASSERT_EQ(rows.size(), 1 + 5 + 3 + 1);
    EXPECT_EQ(rows[0].value(2).toString(), QStringLiteral("剑来"));
    EXPECT_EQ(rows[1], (DbRow{0, 6, QString(), QString(), QStringLiteral("UTF-8"), QStringLiteral("dl > dd:not(:first-child)"), 0}));
    EXPECT_EQ(rows[2].value(1).toInt(), 6);
    EXPECT_EQ(rows[2].value(5).toString(), QStringLiteral("#content"));
    EXPECT_EQ(rows[3], (DbRow{2, 6, QString(), QString(), QString(), QStringLiteral("body > h1"), 0}));
    EXPECT_EQ(rows[6].value(1).toString(), QStringLiteral("第一章 惊蛰"));
    // The task's chapters are captured by the stored selector.
    const CliRun captured = run({QStringLiteral("run"), QString::number(id)});
    ASSERT_EQ(captured.code, 0) << captured.err.toStdString();
    EXPECT_EQ(getDatabFromSQL(QStringLiteral("SELECT COUNT(*) FROM ChaptersList WHERE task_id = ? AND complete = 1"), {id},
                              STR_TASK_DB)
                  .value(0)
                  .value(0)
                  .toInt(),
              3);
}

TEST_F(CliAdd, RefusesWithTheReason)
{
    struct Case {
        const char *what;
        QStringList args;
        int code;
        const char *reason;
    };
    const Case cases[] = {
        // Without a preset the rules are a usage error; both missing, both are named.
        {"no rule", {}, 2, "--model 等选项给出目录规则，用 --text-model 等选项给出正文规则"},
        {"no text rule", {QStringLiteral("--model"), QStringLiteral("0"), QStringLiteral("--tag"), QStringLiteral("dd")}, 2,
         "请用 --text-model 等选项给出正文规则（"},
        {"no contents rule", {QStringLiteral("--text-model"), QStringLiteral("0")}, 2, "请用 --model 等选项给出目录规则（"},
        {"unknown page encoding",
         {QStringLiteral("--model"), QStringLiteral("0"), QStringLiteral("--text-model"), QStringLiteral("0"),
          QStringLiteral("--page-code"), QStringLiteral("NOPE")},
         2, "未知的编码“NOPE”"},
        {"nothing found",
         {QStringLiteral("--model"), QStringLiteral("0"), QStringLiteral("--tag"), QStringLiteral("li"),
          QStringLiteral("--text-model"), QStringLiteral("0"), QStringLiteral("--text-tag"), QStringLiteral("div")},
         1, "未能捕获到章节链接"},
        {"bad dedupe",
         {QStringLiteral("--model"), QStringLiteral("0"), QStringLiteral("--text-model"), QStringLiteral("0"),
          QStringLiteral("--dedupe"), QStringLiteral("both")},
         2, "--dedupe"},
        {"bad model", {QStringLiteral("--model"), QStringLiteral("9")}, 2, "--model"},
        {"expression that does not compile",
         {QStringLiteral("--model"), QStringLiteral("4"), QStringLiteral("--value"), QStringLiteral("(["),
          QStringLiteral("--regular"), QStringLiteral("--text-model"), QStringLiteral("0"), QStringLiteral("--text-tag"),
          QStringLiteral("div")},
         1, "表达式“([”无法编译"},
    };
    for (const Case &c : cases) {
        const CliRun r = run(QStringList{QStringLiteral("add"), contentsUrl()} + c.args);
        EXPECT_EQ(r.code, c.code) << c.what;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.reason))) << c.what << ": " << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << c.what;
    }
    EXPECT_FALSE(QFileInfo::exists(folder.file(STR_TASK_DB)) &&
                 getDatabFromSQL(QStringLiteral("SELECT COUNT(*) FROM CaptureTask"), {}, STR_TASK_DB).value(0).value(0).toInt() > 0);
}

// A book whose contents run over two pages, whose chapter links are written "./N.html" and whose
// chapters run over next-page links, the last page's "下一页" leading into the next chapter.
TEST_F(CliAdd, BookOverPagedContentsAndNextPageChaptersComesOutWhole)
{
    const QByteArray type = "text/html; charset=utf-8";
    server.setRoute(QStringLiteral("/paged/"), 200,
                    "<html><body><h1>长夜</h1><dl><dd><a href=\"./1.html\">第一章</a></dd>"
                    "<dd><a href=\"./2.html\">第二章</a></dd></dl><a href=\"index_2.html\">下一页</a></body></html>",
                    type);
    server.setRoute(QStringLiteral("/paged/index_2.html"), 200,
                    "<html><body><h1>长夜 第2页</h1><dl><dd><a href=\"./2.html\">第二章</a></dd>"
                    "<dd><a href=\"./3.html\">第三章</a></dd></dl><a href=\"./\">首页</a></body></html>",
                    type);
    const int pages[] = {3, 1, 2};
    for (int c = 1; c <= 3; ++c) {
        for (int k = 1; k <= pages[c - 1]; ++k) {
            const QString self = k == 1 ? QStringLiteral("%1.html").arg(c) : QStringLiteral("%1_%2.html").arg(c).arg(k);
            const QString next = k < pages[c - 1] ? QStringLiteral("%1_%2.html").arg(c).arg(k + 1)
                                                  : QStringLiteral("%1.html").arg(c + 1);
            server.setRoute(QStringLiteral("/paged/") + self, 200,
                            QStringLiteral("<html><body><div id=\"content\">第%1章第%2页，足够长的正文。</div>"
                                           "<a href=\"./\">目录</a><a href=\"%3\">下一页</a></body></html>")
                                .arg(c)
                                .arg(k)
                                .arg(next)
                                .toUtf8(),
                            type);
        }
    }
    const QString contents = server.url(QStringLiteral("/paged/"));
    const CliRun added =
        run({QStringLiteral("add"), contents, QStringLiteral("--model"), QStringLiteral("0"), QStringLiteral("--tag"),
             QStringLiteral("dd"), QStringLiteral("--book-tag"), QStringLiteral("h1"), QStringLiteral("--toc-next-text"),
             QStringLiteral("下一页"), QStringLiteral("--text-model"), QStringLiteral("2"), QStringLiteral("--text-attr"),
             QStringLiteral("id"), QStringLiteral("--text-value"), QStringLiteral("content"), QStringLiteral("--pages"),
             QStringLiteral("50"), QStringLiteral("--page-model"), QStringLiteral("2"), QStringLiteral("--save-model"),
             QStringLiteral("0")});
    ASSERT_EQ(added.code, 0) << added.err.toStdString();
    const qint64 id = added.out.trimmed().toLongLong();
    const DbRows rows = storedRows(id);
    ASSERT_EQ(rows.size(), 1 + 5 + 3 + 1);
    EXPECT_EQ(rows[0].value(2).toString(), QStringLiteral("长夜")); // the first page's name
    EXPECT_EQ(rows[3].value(4).toString(), QStringLiteral("下一页")); // book name row, code: the contents' next text
    EXPECT_EQ(rows[4], (DbRow{3, 50, QStringLiteral("2"), QString(), QString(), QString(), 0}));
    for (int c = 1; c <= 3; ++c)
        EXPECT_EQ(rows[5 + c].value(2).toString(), server.url(QStringLiteral("/paged/%1.html").arg(c)));

    const CliRun captured = run({QStringLiteral("run"), QString::number(id), QStringLiteral("--mode"), QStringLiteral("multi")});
    ASSERT_EQ(captured.code, 0) << captured.err.toStdString();
    const QString save = folder.file(QStringLiteral("download/长夜"));
    for (int c = 1; c <= 3; ++c) {
        QStringList expected;
        for (int k = 1; k <= pages[c - 1]; ++k)
            expected << QString() << QStringLiteral("第%1章第%2页，足够长的正文。").arg(c).arg(k);
        const QStringList names{QStringLiteral("第一章"), QStringLiteral("第二章"), QStringLiteral("第三章")};
        QFile file(save + QStringLiteral("/%1 %2.txt").arg(c).arg(names[c - 1]));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c;
        EXPECT_EQ(QString::fromUtf8(file.readAll()), expected.join(QStringLiteral("\r\n"))) << c;
    }
}

namespace {

// One contents page makes one task, and every task of a book saves into a folder of its own.
TEST_F(CliAdd, OneTaskPerContentsPageAndOneFolderPerTask)
{
    const QStringList rules = {QStringLiteral("--model"),     QStringLiteral("0"),       QStringLiteral("--tag"),
                               QStringLiteral("dd"),          QStringLiteral("--text-model"), QStringLiteral("0"),
                               QStringLiteral("--text-tag"),  QStringLiteral("div")};
    auto saveOf = [](qint64 id) {
        return getDatabFromSQL(QStringLiteral("SELECT save FROM CaptureTask WHERE id = ?"), {id}, STR_TASK_DB)
            .value(0)
            .value(0)
            .toString();
    };
    const QString firstFolder = folder.file(QStringLiteral("download/剑来"));
    struct Case {
        const char *what;
        QStringList args;
        int code;
        const char *said;   // in the error output
        QString folder;     // of the new task, when one is stored
    };
    const Case cases[] = {
        {"the first task", {}, 0, "成功添加", firstFolder},
        {"the same page again", {}, 1, "任务 1 “剑来”已是这个目录页的任务", {}},
        {"again on purpose: the next free folder", {QStringLiteral("--again")}, 0, "成功添加",
         folder.file(QStringLiteral("download/剑来（2）"))},
        {"a name of its own makes the folder", {QStringLiteral("--again"), QStringLiteral("--name"), QStringLiteral("别名")}, 0,
         "成功添加", folder.file(QStringLiteral("download/别名"))},
        {"a folder of another task", {QStringLiteral("--again"), QStringLiteral("--save"), QStringLiteral("download/剑来")}, 1,
         "--shared-folder", {}},
        {"a folder shared on purpose",
         {QStringLiteral("--again"), QStringLiteral("--save"), firstFolder, QStringLiteral("--shared-folder")}, 0, "成功添加",
         firstFolder},
    };
    qint64 stored = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const CliRun r = run(QStringList{QStringLiteral("add"), contentsUrl()} + rules + c.args);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.said))) << r.err.toStdString();
        if (c.code != 0) {
            EXPECT_TRUE(r.out.isEmpty());
            continue;
        }
        ++stored;
        EXPECT_EQ(r.out.trimmed().toLongLong(), stored);
        EXPECT_EQ(QDir::cleanPath(absoluteInProgramFolder(saveOf(stored))), QDir::cleanPath(c.folder));
    }
}

} // namespace
