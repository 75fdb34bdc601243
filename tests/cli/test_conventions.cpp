// What every command of tessarine-cli keeps to, so that a script can rely on it: 0 only when the
// command did what it says, 1 on a failure, 2 on a usage error; results on stdout, messages (in
// Chinese) on stderr; a help that lists exactly the options the command takes; names from pages
// and rule files shown so that they cannot steer the terminal.

#include "base/constants.h"
#include "base/programfolder.h"
#include "sites/presetstore.h"
#include "sites/sitelibrary.h"
#include "storage/database.h"
#include "support/clirun.h"
#include "support/testfolder.h"
#include "support/testserver.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

using namespace tess;
using namespace tess::test;

namespace {

bool hasChinese(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
}

// A book of three chapters; `contents` may add links that are no chapters.
const QByteArray kChapterPage = "<html><body><div id=\"content\">@的正文，足够长的一段文字。<br>第二行。</div></body></html>";

class CliConventions : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFileInfo(cliProgram()).isExecutable())
            GTEST_SKIP() << "tessarine-cli is not built";
        ASSERT_TRUE(server.start());
        setContents(QString());
        const QStringList names = {QStringLiteral("第一章 惊蛰"), QStringLiteral("第二章 下山"), QStringLiteral("第三章 小镇")};
        for (int i = 1; i <= 3; ++i)
            server.setRoute(QStringLiteral("/book/%1.html").arg(i), 200, QByteArray(kChapterPage).replace("@", names[i - 1].toUtf8()),
                            "text/html; charset=utf-8");
        server.setRoute(QStringLiteral("/gone"), 404, "<p>gone</p>");
    }

    // The contents page at `path`; every one lists the same chapters.
    void setContents(const QString &extra, const QString &firstName = QStringLiteral("第一章 惊蛰"),
                     const QString &path = QStringLiteral("/book/"))
    {
        server.setRoute(path, 200,
                        (QStringLiteral("<html><body><h1>剑来</h1><dl>"
                                        "<dd><a href=\"/book/1.html\">%1</a></dd>"
                                        "<dd><a href=\"/book/2.html\">第二章 下山</a></dd>%2"
                                        "<dd><a href=\"/book/3.html\">第三章 小镇</a></dd>"
                                        "</dl></body></html>")
                             .arg(firstName, extra))
                            .toUtf8(),
                        "text/html; charset=utf-8");
    }

    CliRun run(const QStringList &args) const { return runCli(folder.path(), args, 60000); }
    QString contentsUrl() const { return server.url(QStringLiteral("/book/")); }

    // `add` with the rules of the book above (its contents at `path`); the new task's id.
    qint64 addBook(const QString &path = QStringLiteral("/book/"), const QStringList &extra = {})
    {
        const CliRun r = run(QStringList{QStringLiteral("add"), server.url(path), QStringLiteral("--model"), QStringLiteral("0"),
                              QStringLiteral("--tag"), QStringLiteral("dd"), QStringLiteral("--book-tag"), QStringLiteral("h1"),
                              QStringLiteral("--text-model"), QStringLiteral("2"), QStringLiteral("--text-attr"),
                              QStringLiteral("id"), QStringLiteral("--text-value"), QStringLiteral("content"),
                              QStringLiteral("--text-code"), QStringLiteral("UTF-8")} +
                             extra);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return r.out.trimmed().toLongLong();
    }

    TestProgramFolder folder;
    TestServer server;
};

TEST_F(CliConventions, ExitCodesAndStreams)
{
    const QString missing = folder.file(QStringLiteral("missing.txt"));
    const QString systemDb = folder.file(STR_SETUP_DB);
    const QString taskDb = folder.file(STR_TASK_DB);
    // The program's own database exists, with a site in it, before any export is tried.
    PresetSite site;
    site.name = QStringLiteral("甲站");
    site.url = QStringLiteral("https://a.com/b/");
    site.domain = QStringLiteral("https://a.com");
    ASSERT_GT(insertPresetSite(site, QStringList(21, QStringLiteral("1"))), 0);
    const QString exported = folder.file(QStringLiteral("out.ini"));

    enum Out { Empty, Any };
    struct Case {
        QStringList args;
        int code;
        Out out;
        const char *inErr; // "" when stderr may hold anything
    };
    const QString gone = server.url(QStringLiteral("/gone"));
    const QList<Case> cases = {
        // An HTTP error page is written out, but the fetch failed.
        {{"fetch", gone}, 1, Any, "HTTP 404"},
        {{"fetch", gone, "--code", "NOPE"}, 2, Empty, "未知的编码“NOPE”"},
        {{"toc", contentsUrl(), "--model", "0", "--code", "NOPE"}, 2, Empty, "未知的编码“NOPE”"},
        {{"chapter", contentsUrl(), "--model", "0", "--code", "NOPE"}, 2, Empty, "未知的编码“NOPE”"},
        {{"output", "--model", "0", "--name", "x", missing}, 1, Empty, "章节文件不存在"},
        {{"output", "--model", "2", "--name", "x", "--code", "NOPE", missing}, 2, Empty, "--code"},
        {{"output", "--model", "0", "--name", "x"}, 2, Empty, "FILE..."},
        {{"sites", "export", systemDb}, 2, Empty, "程序自己的数据库"},
        {{"sites", "export", taskDb}, 2, Empty, "程序自己的数据库"},
        {{"sites", "export", folder.path() + QStringLiteral("/./") + STR_SETUP_DB}, 2, Empty, "程序自己的数据库"},
        {{"sites"}, 2, Empty, "list、export 或 import"},
        // A repeated id is the same site, not a second one of the same domain.
        {{"sites", "export", exported, "1", "1"}, 0, Empty, "1个预设网站规则导出"},
        {{"sites", "export", folder.file(QStringLiteral("no/such/folder/x.ini"))}, 1, Empty, "文件或文件夹不存在（"},
        {{"sites", "import", missing}, 1, Empty, "文件或文件夹不存在（"},
        {{"resolve"}, 2, Empty, "resolve 的参数是 LINK BASE，给出了 0 个"},
        {{"tasks", "extra"}, 2, Empty, "tasks 不接受参数"},
        {{"run", "1", "--help-all"}, 2, Empty, "未知选项 --help-all"},
        {{"update", "--help-all"}, 2, Empty, "未知选项 --help-all"},
        {{"tasks", "--help-all"}, 2, Empty, "未知选项 --help-all"},
        {{"toc", contentsUrl(), "--model"}, 2, Empty, "选项 --model 后面需要一个值"},
        {{"tasks", "--json=yes"}, 2, Empty, "选项 --json 不带值"},
        {{"run", "1"}, 1, Empty, ""},
        {{"update", "7"}, 1, Empty, ""},
        {{"update"}, 2, Empty, "--all"},
        {{"add", contentsUrl()}, 2, Empty, "--model 等选项给出目录规则，用 --text-model 等选项给出正文规则"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const CliRun r = run(c.args);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        if (c.out == Empty) {
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        }
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.inErr))) << r.err.toStdString();
        EXPECT_TRUE(hasChinese(r.err)) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("域名重复"))) << r.err.toStdString();
        // Usage errors say where the usage is.
        if (c.code == 2) {
            EXPECT_TRUE(r.err.contains(QLatin1String("--help"))) << r.err.toStdString();
        }
    }
    // The program's database is still one, with its site.
    EXPECT_TRUE(readFile(systemDb).startsWith("SQLite format 3")) << readFile(systemDb).left(40).toStdString();
    EXPECT_EQ(listSites().size(), 1);
}

TEST_F(CliConventions, EveryCommandSetsUpTheDatabasesFirst)
{
    // A task.db left by a kill during the very first `add`: the file, no tables yet.
    ASSERT_TRUE(writeFile(folder.file(STR_TASK_DB), QByteArray()));
    const QList<QStringList> commands = {{"tasks"}, {"update", "--all"}, {"sites", "list"}};
    for (const QStringList &args : commands) {
        const CliRun r = run(args);
        EXPECT_EQ(r.code, 0) << args.join(u' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    // A file that is no database ends the command with the reason, in Chinese.
    ASSERT_TRUE(writeFile(folder.file(STR_TASK_DB), QByteArray("this is no database, it is text", 31).repeated(200)));
    const CliRun r = run({QStringLiteral("tasks")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("无法读取 task.db（"))) << r.err.toStdString();
}

// Every option a help lists is one the command takes, in one layout for every command.
TEST_F(CliConventions, HelpListsExactlyTheOptionsTaken)
{
    const CliRun main = run({QStringLiteral("--help")});
    ASSERT_EQ(main.code, 0);
    ASSERT_TRUE(main.out.startsWith(QStringLiteral("用法：tessarine-cli "))) << main.out.toStdString();
    QStringList commands;
    static const QRegularExpression commandLine(QStringLiteral("^  ([a-z]+)  "));
    const QString list = main.out.mid(main.out.indexOf(QStringLiteral("命令：")));
    for (const QString &line : list.split(u'\n')) {
        if (const QRegularExpressionMatch m = commandLine.match(line); m.hasMatch())
            commands << m.captured(1);
    }
    ASSERT_GE(commands.size(), 11) << main.out.toStdString();
    commands.removeAll(QStringLiteral("sites"));
    commands << QStringLiteral("sites list") << QStringLiteral("sites export") << QStringLiteral("sites import");

    static const QRegularExpression optionLine(QStringLiteral("^  (?:-\\w, )?--([a-z0-9-]+)(?: (\\S+))?  "));
    for (const QString &command : std::as_const(commands)) {
        SCOPED_TRACE(command.toStdString());
        const QStringList words = command.split(u' ');
        const CliRun help = run(words + QStringList{QStringLiteral("--help")});
        ASSERT_EQ(help.code, 0);
        EXPECT_TRUE(help.out.startsWith(QStringLiteral("用法：tessarine-cli %1 [选项]").arg(command))) << help.out.toStdString();
        EXPECT_EQ(help.out, run(QStringList{QStringLiteral("help")} + words).out) << "help COMMAND is COMMAND --help";
        EXPECT_FALSE(help.out.contains(QLatin1String("help-all")));
        EXPECT_FALSE(help.out.contains(QLatin1String("Usage")));
        int options = 0;
        for (const QString &line : help.out.mid(help.out.indexOf(QStringLiteral("选项："))).split(u'\n')) {
            const QRegularExpressionMatch m = optionLine.match(line);
            if (!m.hasMatch())
                continue;
            ++options;
            QStringList args = words;
            args << QStringLiteral("--") + m.captured(1);
            if (!m.captured(2).isEmpty())
                args << QStringLiteral("1");
            // With --help after it, an option the parser knows shows the help; one it does not
            // know is a usage error.
            const CliRun r = run(args << QStringLiteral("--help"));
            EXPECT_EQ(r.code, 0) << m.captured(1).toStdString() << ": " << r.err.toStdString();
        }
        EXPECT_GE(options, 1) << help.out.toStdString();
    }
}

TEST_F(CliConventions, JsonForScripts)
{
    const qint64 id = addBook();
    ASSERT_GT(id, 0);
    CliRun r = run({QStringLiteral("tasks"), QStringLiteral("--json")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QJsonArray tasks = QJsonDocument::fromJson(r.out.toUtf8()).array();
    ASSERT_EQ(tasks.size(), 1) << r.out.toStdString();
    QJsonObject task = tasks.first().toObject();
    EXPECT_EQ(task.value(QStringLiteral("id")).toInteger(), id);
    EXPECT_EQ(task.value(QStringLiteral("name")).toString(), QStringLiteral("剑来"));
    EXPECT_EQ(task.value(QStringLiteral("chapters")).toInt(), 3);
    EXPECT_EQ(task.value(QStringLiteral("downloaded")).toInt(), 0);

    setContents(QStringLiteral("<dd><a href=\"/book/4.html\">第四章 新章</a></dd>"));
    r = run({QStringLiteral("update"), QString::number(id), QStringLiteral("99"), QStringLiteral("--json")});
    EXPECT_EQ(r.code, 1); // task 99 does not exist
    const QJsonArray updates = QJsonDocument::fromJson(r.out.toUtf8()).array();
    ASSERT_EQ(updates.size(), 2) << r.out.toStdString();
    EXPECT_EQ(updates.at(0).toObject().value(QStringLiteral("outcome")).toString(), QStringLiteral("new-chapters"));
    EXPECT_EQ(updates.at(0).toObject().value(QStringLiteral("added")).toInt(), 1);
    EXPECT_EQ(updates.at(0).toObject().value(QStringLiteral("chapters")).toInt(), 4);
    EXPECT_EQ(updates.at(1).toObject().value(QStringLiteral("outcome")).toString(), QStringLiteral("task-missing"));

    r = run({QStringLiteral("chapter"), server.url(QStringLiteral("/book/2.html")), QStringLiteral("--model"),
             QStringLiteral("2"), QStringLiteral("--attr"), QStringLiteral("id"), QStringLiteral("--value"),
             QStringLiteral("content"), QStringLiteral("--json")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject chapter = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_TRUE(chapter.value(QStringLiteral("text")).toString().contains(QStringLiteral("第二章 下山的正文")));
    EXPECT_EQ(chapter.value(QStringLiteral("pages")).toArray(), QJsonArray{server.url(QStringLiteral("/book/2.html"))});

    PresetSite site;
    site.name = QStringLiteral("甲站");
    site.url = QStringLiteral("https://a.com/b/");
    site.domain = QStringLiteral("https://a.com");
    ASSERT_GT(insertPresetSite(site, QStringList(21, QStringLiteral("1"))), 0);
    r = run({QStringLiteral("sites"), QStringLiteral("list"), QStringLiteral("--json")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonArray sites = QJsonDocument::fromJson(r.out.toUtf8()).array();
    ASSERT_EQ(sites.size(), 1) << r.out.toStdString();
    EXPECT_EQ(sites.first().toObject().value(QStringLiteral("id")).toInteger(), 1);
    EXPECT_EQ(sites.first().toObject().value(QStringLiteral("name")).toString(), site.name);
    EXPECT_EQ(sites.first().toObject().value(QStringLiteral("domain")).toString(), site.domain);
}

// Links a contents page shows that lead to no page are left out and counted, not made into
// addresses that can never be fetched.
TEST_F(CliConventions, ContentsLinksThatAreNoChapters)
{
    setContents(QStringLiteral("<dd><a href=\"javascript:cid(1)\">第二章半 一</a></dd>"
                               "<dd><a href=\"JavaScript:void(0)\">第二章半 二</a></dd>"
                               "<dd><a href=\"mailto:a@b.c\">来信</a></dd>"
                               "<dd><a href=\"tel:123\">电话</a></dd>"
                               "<dd><a href=\"data:text/html,x\">数据</a></dd>"
                               "<dd><a href=\"#top\">回到顶部</a></dd>"
                               "<dd><a href=\"\">空链接</a></dd>"
                               "<dd>第二卷</dd>"));
    // Every tag with an href (the volume heading has none).
    const QStringList toc{QStringLiteral("toc"), contentsUrl(), QStringLiteral("--model"), QStringLiteral("1"),
                          QStringLiteral("--attr"), QStringLiteral("href"), QStringLiteral("--book-tag"), QStringLiteral("h1")};
    CliRun r = run(toc);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("BOOK\t剑来\n1\t第一章 惊蛰\t@1.html\n2\t第二章 下山\t@2.html\n3\t第三章 小镇\t@3.html\n")
                         .replace(u'@', contentsUrl()));
    EXPECT_TRUE(r.err.contains(QStringLiteral("略去了 7 个不是章节的链接"))) << r.err.toStdString();
    r = run(toc + QStringList{QStringLiteral("--json")});
    EXPECT_EQ(QJsonDocument::fromJson(r.out.toUtf8()).object().value(QStringLiteral("skipped")).toInt(), 7);

    const qint64 id = addBook();
    ASSERT_GT(id, 0);
    EXPECT_EQ(getDatabFromSQL(QStringLiteral("SELECT COUNT(*) FROM ChaptersList WHERE task_id = ?"), {id}, STR_TASK_DB)
                  .value(0)
                  .value(0)
                  .toInt(),
              3);
    // An update finds nothing new in them either, and says what it left out.
    r = run({QStringLiteral("update"), QString::number(id)});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("%1\t剑来\t0\t3\n").arg(id));
    EXPECT_TRUE(r.err.contains(QStringLiteral("略去了 6 个不是章节的链接"))) << r.err.toStdString();
}

// A name holding a terminal escape or a right-to-left override is shown escaped and left out of
// file names.
TEST_F(CliConventions, ControlsInNamesNeitherSteerTheTerminalNorReachFileNames)
{
    const QString esc = QStringLiteral("\x1b[31m红");
    const QString rlo = QStringLiteral("txt.\u202Eexe");
    PresetSite site;
    site.name = esc;
    site.url = QStringLiteral("https://a.com/b/");
    site.domain = QStringLiteral("https://a.com");
    ASSERT_GT(insertPresetSite(site, QStringList(21, QStringLiteral("1"))), 0);
    CliRun r = run({QStringLiteral("sites"), QStringLiteral("list")});
    EXPECT_EQ(r.out, QStringLiteral("1\t\\u001b[31m红\thttps://a.com\n"));
    r = run({QStringLiteral("sites"), QStringLiteral("list"), QStringLiteral("--json")});
    EXPECT_EQ(QJsonDocument::fromJson(r.out.toUtf8()).array().first().toObject().value(QStringLiteral("name")).toString(), esc);
    // The import's progress line, in another program folder.
    const QString exported = folder.file(QStringLiteral("sites.ini"));
    ASSERT_EQ(run({QStringLiteral("sites"), QStringLiteral("export"), exported}).code, 0);
    const TestProgramFolder other;
    r = runCli(other.path(), {QStringLiteral("sites"), QStringLiteral("import"), exported});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("100.00% \\u001b[31m红\n"))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QChar(0x1b)));
    setSelfPath(folder.path());

    // An ESC in a page reaches the program as U+FFFD already; the page's controls are these.
    setContents(QString(), rlo + QStringLiteral("\u2066红\u2069"));
    const qint64 id = addBook();
    ASSERT_GT(id, 0);
    r = run({QStringLiteral("run"), QString::number(id), QStringLiteral("--mode"), QStringLiteral("single")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    for (const QChar c : {QChar(0x1b), QChar(0x202E)}) {
        EXPECT_FALSE(r.err.contains(c)) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(c));
    }
    EXPECT_TRUE(r.err.contains(QStringLiteral("txt.\\u202eexe\\u2066红\\u2069"))) << r.err.toStdString();
    const QStringList files = QDir(folder.file(QStringLiteral("download/剑来"))).entryList(QDir::Files);
    EXPECT_TRUE(files.contains(QStringLiteral("1 txt.exe红.txt"))) << files.join(u',').toStdString();
}

// The progress line of a run names each chapter as it is captured, the first ones and the last.
TEST_F(CliConventions, RunProgressNamesTheChapterThatFinished)
{
    for (const QString &mode : {QStringLiteral("single"), QStringLiteral("multi")}) {
        SCOPED_TRACE(mode.toStdString());
        // A task of its own for each run, over a contents address of its own.
        const QString path = QStringLiteral("/%1/").arg(mode);
        setContents(QString(), QStringLiteral("第一章 惊蛰"), path);
        const qint64 id = addBook(path, {QStringLiteral("--save"), folder.file(mode)});
        const CliRun r = run({QStringLiteral("run"), QString::number(id), QStringLiteral("--mode"), mode});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        QStringList named;
        for (const QString &line : r.err.split(u'\n')) {
            const qsizetype percent = line.indexOf(QLatin1String("% "));
            if (percent > 0 && line.left(percent).toDouble() > 0)
                named << line.mid(percent + 2);
        }
        for (const QString &name : {QStringLiteral("第一章 惊蛰"), QStringLiteral("第二章 下山"), QStringLiteral("第三章 小镇")})
            EXPECT_TRUE(named.contains(name)) << name.toStdString() << " in " << r.err.toStdString();
        EXPECT_FALSE(named.contains(QString())) << r.err.toStdString();
    }
}

} // namespace

namespace {

// A second demo site on the port of a running one is refused: sharing it, the two would answer
// requests in turn with two different books.
TEST(DemoSite, RefusesAPortInUse)
{
    const QString program = QStringLiteral(TESS_DEMO_SITE);
    if (!QFileInfo(program).isExecutable())
        GTEST_SKIP() << "the demo site is not built";
    QProcess first;
    first.start(program, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--chapters"), QStringLiteral("3")});
    ASSERT_TRUE(first.waitForStarted(10000));
    QString started;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            started += QString::fromUtf8(first.readAllStandardOutput());
            return started.contains(QStringLiteral("按 Ctrl+C"));
        },
        20000))
        << started.toStdString();
    const QRegularExpressionMatch port = QRegularExpression(QStringLiteral("127\\.0\\.0\\.1:(\\d+)")).match(started);
    ASSERT_TRUE(port.hasMatch()) << started.toStdString();

    QProcess second;
    second.start(program, {QStringLiteral("--port"), port.captured(1)});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_FALSE(QString::fromUtf8(second.readAllStandardOutput()).contains(QStringLiteral("已启动")));
    EXPECT_TRUE(QString::fromUtf8(second.readAllStandardError()).contains(QStringLiteral("端口已被占用")));

    first.terminate();
    EXPECT_TRUE(first.waitForFinished(10000));
}

} // namespace
