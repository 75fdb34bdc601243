// tessarine-cli toc / chapter / output against the fixture site on the loopback server.
#include "capture/output.h"

#include "fixturebook.h"
#include "support/clirun.h"
#include "support/smalldisk.h"
#include "support/testfolder.h"
#include "web/fetch.h"
#include "web/htmltree.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tess;

namespace {

using tess::test::CliRun;

class Cli : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFileInfo(program()).isExecutable())
            GTEST_SKIP() << "tessarine-cli is not built";
        ASSERT_TRUE(book.start());
    }
    static QString program() { return tess::test::cliProgram(); }
    CliRun run(const QStringList &args) const { return tess::test::runCli(home.path(), args); }
    tess::test::FixtureBook book;
    QTemporaryDir home;
};

} // namespace

TEST_F(Cli, TocLines)
{
    const CliRun r = run({QStringLiteral("toc"), book.contentsUrl(), QStringLiteral("--model"),
                          QStringLiteral("0"), QStringLiteral("--tag"), QStringLiteral("dd")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString base = book.server.url(QStringLiteral("/book/12/"));
    QString expected = QStringLiteral("BOOK\t雪中悍刀行\n"
                                      "1\t第三章 白狐儿脸\t@3.html\n"
                                      "2\t第二章 老黄\t@2.html\n"
                                      "3\t第一章 小二上酒\t@1.html\n"
                                      "4\t第二章 老黄\t@2.html\n"
                                      "5\t第三章 白狐儿脸\t@3.html\n"
                                      "6\t第四章 此页不存在\t@9.html\n");
    expected.replace(u'@', base);
    EXPECT_EQ(r.out, expected);
}

TEST_F(Cli, TocJson)
{
    const CliRun r =
        run({QStringLiteral("toc"), book.contentsUrl(), QStringLiteral("--code"), QStringLiteral("GBK"),
             QStringLiteral("--model"), QStringLiteral("4"), QStringLiteral("--value"),
             QStringLiteral("^[0-9]\\.html$"), QStringLiteral("--regular"), QStringLiteral("--book-tag"),
             QStringLiteral("title"), QStringLiteral("--json")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(o.value(QStringLiteral("book")).toString(), QStringLiteral("雪中悍刀行最新章节列表"));
    const QJsonArray chapters = o.value(QStringLiteral("chapters")).toArray();
    ASSERT_EQ(chapters.size(), 5);
    EXPECT_EQ(chapters.at(2).toObject().value(QStringLiteral("name")).toString(),
              QStringLiteral("第一章 小二上酒"));
    EXPECT_EQ(chapters.at(2).toObject().value(QStringLiteral("url")).toString(), book.chapterUrl(1));
}

TEST_F(Cli, TocFailures)
{
    // Unreachable or error page, and a rule that finds nothing.
    EXPECT_EQ(
        run({QStringLiteral("toc"), book.server.url(QStringLiteral("/nothing/")), QStringLiteral("--model"),
             QStringLiteral("0"), QStringLiteral("--tag"), QStringLiteral("dd")})
            .code,
        1);
    const CliRun none = run({QStringLiteral("toc"), book.contentsUrl(), QStringLiteral("--model"),
                             QStringLiteral("0"), QStringLiteral("--tag"), QStringLiteral("DD")});
    EXPECT_EQ(none.code, 1);
    EXPECT_TRUE(none.err.contains(QStringLiteral("未能捕获到章节链接"))) << none.err.toStdString();
    EXPECT_EQ(run({QStringLiteral("toc"), book.contentsUrl()}).code, 2); // --model missing
    // An expression that does not compile is named as such, and nothing is fetched for it.
    book.server.resetCounters();
    const CliRun invalid = run({QStringLiteral("toc"), book.contentsUrl(), QStringLiteral("--model"), QStringLiteral("4"),
                                QStringLiteral("--value"), QStringLiteral("(["), QStringLiteral("--regular")});
    EXPECT_EQ(invalid.code, 1);
    EXPECT_TRUE(invalid.err.contains(QStringLiteral("表达式“([”无法编译"))) << invalid.err.toStdString();
    EXPECT_EQ(book.server.totalRequests(), 0);
    // A contents page of more elements than a page may hold is refused with the reason.
    QByteArray huge = "<dl>";
    for (qsizetype i = 0; i <= INT_MAX_HTML_ELEMENTS; ++i)
        huge += "<dd>";
    book.server.setRoute(QStringLiteral("/huge/"), 200, huge);
    const CliRun refused = run({QStringLiteral("toc"), book.server.url(QStringLiteral("/huge/")), QStringLiteral("--model"),
                                QStringLiteral("0"), QStringLiteral("--tag"), QStringLiteral("dd")});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains(STR_HTML_TOO_MANY_ELEMENTS)) << refused.err.toStdString();
}

TEST_F(Cli, SelectorRules)
{
    auto toc = [this](const QStringList &rule) {
        return run(QStringList{QStringLiteral("toc"), book.contentsUrl()} + rule);
    };
    // The same chapters as the tag name rule.
    const CliRun byModel = toc({QStringLiteral("--model"), QStringLiteral("0"), QStringLiteral("--tag"), QStringLiteral("dd")});
    const CliRun bySelector = toc({QStringLiteral("--model"), QStringLiteral("6"), QStringLiteral("--value"),
                                   QStringLiteral("#list dd"), QStringLiteral("--book-css"), QStringLiteral("#info > h1")});
    ASSERT_EQ(bySelector.code, 0) << bySelector.err.toStdString();
    EXPECT_EQ(bySelector.out, byModel.out);
    // What only a selector can say: the links after the second heading.
    const CliRun list = toc({QStringLiteral("--model"), QStringLiteral("6"), QStringLiteral("--value"),
                             QStringLiteral("dt:nth-of-type(2) ~ dd"), QStringLiteral("--book-css"),
                             QStringLiteral("#info p")});
    ASSERT_EQ(list.code, 0) << list.err.toStdString();
    const QStringList lines = list.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines.at(0), QStringLiteral("BOOK\t作\u00a0\u00a0者：烽火戏诸侯"));
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("1\t第一章 小二上酒\t"))) << lines.at(1).toStdString();

    struct Bad {
        QStringList args;
        const char *reason;
    };
    const Bad bad[] = {
        {{QStringLiteral("--model"), QStringLiteral("6"), QStringLiteral("--value"), QStringLiteral("dd >")},
         "目录规则：CSS选择器第5个字符处缺少选择器"},
        {{QStringLiteral("--model"), QStringLiteral("6")}, "目录规则：CSS选择器为空"},
        {{QStringLiteral("--model"), QStringLiteral("0"), QStringLiteral("--tag"), QStringLiteral("dd"),
          QStringLiteral("--book-css"), QStringLiteral("h1[")},
         "书名规则：CSS选择器第3个字符处的“[”没有对应的“]”"},
        {{QStringLiteral("--model"), QStringLiteral("0"), QStringLiteral("--tag"), QStringLiteral("dd"),
          QStringLiteral("--book-css"), QStringLiteral("h1"), QStringLiteral("--book-tag"), QStringLiteral("h2")},
         "--book-css"},
        {{QStringLiteral("--model"), QStringLiteral("7")}, "--model"},
    };
    for (const Bad &b : bad) {
        const CliRun r = toc(b.args);
        EXPECT_EQ(r.code, 2) << b.reason;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(b.reason))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }

    // The chapter text by a selector, as by the attribute rule.
    const CliRun byAttr = run({QStringLiteral("chapter"), book.chapterUrl(1), QStringLiteral("--model"), QStringLiteral("2"),
                               QStringLiteral("--attr"), QStringLiteral("id"), QStringLiteral("--value"),
                               QStringLiteral("content"), QStringLiteral("--trim"), QStringLiteral("3")});
    const CliRun byCss = run({QStringLiteral("chapter"), book.chapterUrl(1), QStringLiteral("--model"), QStringLiteral("6"),
                              QStringLiteral("--value"), QStringLiteral("body > div#content"), QStringLiteral("--trim"),
                              QStringLiteral("3")});
    ASSERT_EQ(byCss.code, 0) << byCss.err.toStdString();
    EXPECT_EQ(byCss.out, byAttr.out);
    const CliRun badText = run({QStringLiteral("chapter"), book.chapterUrl(1), QStringLiteral("--model"),
                                QStringLiteral("6"), QStringLiteral("--value"), QStringLiteral("div:hover")});
    EXPECT_EQ(badText.code, 2);
    EXPECT_TRUE(badText.err.contains(QStringLiteral("正文规则：CSS选择器第4个字符处的“:hover”不受支持"))) << badText.err.toStdString();
}

TEST_F(Cli, ChapterText)
{
    const QStringList rule{QStringLiteral("--model"), QStringLiteral("2"),       QStringLiteral("--attr"),
                           QStringLiteral("id"),      QStringLiteral("--value"), QStringLiteral("content"),
                           QStringLiteral("--trim"),  QStringLiteral("3")};
    book.server.resetCounters();
    CliRun r = run(QStringList{QStringLiteral("chapter"), book.chapterUrl(2), QStringLiteral("--pages"),
                               QStringLiteral("3"), QStringLiteral("--page-part"), QStringLiteral("_2")} +
                   rule);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("老黄牵马，第一页正文。\n第二页：剑匣背在身后。\n第三页，<完> & 续。\n"));
    // Detecting the encoding (the default "auto") and reading the first page take one fetch.
    EXPECT_EQ(book.server.requestCount(QStringLiteral("/book/12/2.html")), 1);

    r = run(QStringList{QStringLiteral("chapter"), book.chapterUrl(1), QStringLiteral("--code"),
                        QStringLiteral("GBK"), QStringLiteral("--ad1"),
                        QStringLiteral("本站网址：www.example.com，最快更新！"),
                        QStringLiteral("--ad-plain")} +
            rule);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("春秋八国，硝烟散尽。\n\n徐凤年骑马回城。\n"));

    r = run(QStringList{QStringLiteral("chapter"), book.chapterUrl(9)} + rule);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.isEmpty());
}

TEST_F(Cli, PagedContentsAndNextLinkChapters)
{
    auto page = [](const QString &body) { return (QStringLiteral("<html><body>") + body + QStringLiteral("</body></html>")).toUtf8(); };
    const QByteArray type = "text/html; charset=utf-8";
    book.server.setRoute(QStringLiteral("/nl/"), 200,
                         page(QStringLiteral("<h1>分页书</h1><dd><a href=\"./1.html\">第一章</a></dd>"
                                             "<a href=\"index_2.html\">下一页</a>")),
                         type);
    book.server.setRoute(QStringLiteral("/nl/index_2.html"), 200,
                         page(QStringLiteral("<h1>别的</h1><dd><a href=\"./1.html\">第一章</a></dd>"
                                             "<dd><a href=\"./2.html\">第二章</a></dd><a href=\"/nl/\">下一页</a>")),
                         type);
    book.server.setRoute(QStringLiteral("/nl/1.html"), 200,
                         page(QStringLiteral("<div id=\"c\">第一章的上半部分。</div><a href=\"1_2.html\">[下一页]</a>")), type);
    book.server.setRoute(QStringLiteral("/nl/1_2.html"), 200,
                         page(QStringLiteral("<div id=\"c\">第一章的下半部分。</div><a href=\"2.html\">下一页</a>")), type);
    book.server.setRoute(QStringLiteral("/nl/2.html"), 200, page(QStringLiteral("<div id=\"c\">第二章的正文。</div>")), type);

    const QString base = book.server.url(QStringLiteral("/nl/"));
    const QStringList toc{QStringLiteral("toc"), base, QStringLiteral("--model"), QStringLiteral("0"),
                          QStringLiteral("--tag"), QStringLiteral("dd"), QStringLiteral("--book-tag"), QStringLiteral("h1")};
    CliRun r = run(toc + QStringList{QStringLiteral("--next-text"), QStringLiteral("下一页")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("BOOK\t分页书\n1\t第一章\t@1.html\n2\t第二章\t@2.html\n").replace(u'@', base))
        << r.out.toStdString();
    r = run(toc); // one page without it
    EXPECT_EQ(r.out, QStringLiteral("BOOK\t分页书\n1\t第一章\t@1.html\n").replace(u'@', base)) << r.out.toStdString();

    const QStringList chapter{QStringLiteral("chapter"), base + QStringLiteral("1.html"), QStringLiteral("--code"),
                              QStringLiteral("UTF-8"), QStringLiteral("--model"), QStringLiteral("2"),
                              QStringLiteral("--attr"), QStringLiteral("id"), QStringLiteral("--value"), QStringLiteral("c"),
                              QStringLiteral("--page-model"), QStringLiteral("2")};
    r = run(chapter + QStringList{QStringLiteral("--next-chapter"), base + QStringLiteral("2.html")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("\n第一章的上半部分。\n\n第一章的下半部分。\n"));
    // Not told where the next chapter is, the link leads into it; own words that no link has.
    r = run(chapter);
    EXPECT_EQ(r.out, QStringLiteral("\n第一章的上半部分。\n\n第一章的下半部分。\n\n第二章的正文。\n"));
    r = run(chapter + QStringList{QStringLiteral("--next-text"), QStringLiteral("翻页")});
    EXPECT_EQ(r.out, QStringLiteral("\n第一章的上半部分。\n"));
    r = run(chapter + QStringList{QStringLiteral("--pages"), QStringLiteral("2")});
    EXPECT_EQ(r.out, QStringLiteral("\n第一章的上半部分。\n\n第一章的下半部分。\n"));
    EXPECT_TRUE(r.err.contains(QStringLiteral("只捕获了前 2 页"))) << r.err.toStdString();
    EXPECT_EQ(run(chapter + QStringList{QStringLiteral("--page-model"), QStringLiteral("3")}).code, 2);
}

TEST_F(Cli, OutputMergesChapterFiles)
{
    QTemporaryDir dir;
    QStringList files;
    for (int i = 1; i <= 2; ++i) {
        files.append(dir.filePath(getChapterFilename(i, 2, QStringLiteral("第%1章").arg(i))));
        ASSERT_TRUE(saveTextFile(files.last(), QStringLiteral("\n正文%1").arg(i), QStringLiteral("GBK")));
    }
    CliRun r = run(QStringList{QStringLiteral("output"), QStringLiteral("--model"), QStringLiteral("1"),
                               QStringLiteral("--name"), QStringLiteral("书"), QStringLiteral("--code"),
                               QStringLiteral("GBK")} +
                   files);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString path = dir.filePath(QStringLiteral("书.txt"));
    // The message goes to stderr, the book's path alone to stdout.
    EXPECT_EQ(r.err, QStringLiteral("已将所有章节合并到一文本文件中。\n"));
    EXPECT_EQ(r.out, path + u'\n');
    EXPECT_EQ(getTextfileContent(path, QStringLiteral("GBK")), QStringLiteral("\n\n正文1\n\n正文2"));
    EXPECT_FALSE(QFileInfo(files.first()).exists());

    // The chapter files are gone now: the output fails and says so.
    r = run(QStringList{QStringLiteral("output"), QStringLiteral("--model"), QStringLiteral("2"),
                        QStringLiteral("--name"), QStringLiteral("书")} +
            files);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(files.first())) << r.err.toStdString();
}

TEST_F(Cli, OutputOnAFullDiskKeepsEveryChapterFileAndTheEarlierBook)
{
    tess::test::SmallDisk disk(256);
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a small tmpfs here";
    QStringList files;
    for (int i = 1; i <= 3; ++i) {
        files.append(disk.file(getChapterFilename(i, 3, QStringLiteral("第%1章").arg(i))));
        ASSERT_TRUE(saveTextFile(files.last(), QStringLiteral("\n正文%1").arg(i).repeated(100), QStringLiteral("UTF-8")));
    }
    QList<QByteArray> texts;
    for (const QString &file : std::as_const(files))
        texts.append(tess::test::readFile(file));
    for (const auto &[model, suffix] : {std::pair{1, ".txt"}, std::pair{2, ".txt"}, std::pair{5, ".zip"}}) {
        SCOPED_TRACE(model);
        const QString book = disk.file(QStringLiteral("书") + QLatin1String(suffix));
        ASSERT_TRUE(tess::test::writeFile(book, "the earlier book"));
        disk.fill();
        const CliRun r = run(QStringList{QStringLiteral("output"), QStringLiteral("--model"), QString::number(model),
                                         QStringLiteral("--name"), QStringLiteral("书")} +
                             files);
        disk.empty();
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("磁盘空间不足"))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        for (int i = 0; i < files.size(); ++i)
            EXPECT_EQ(tess::test::readFile(files.at(i)), texts.at(i)) << i;
        EXPECT_EQ(tess::test::readFile(book), QByteArray("the earlier book"));
    }
}

TEST(CliFrontEnd, HomeAnywhereVersionEverywhereAndMessagesInChinese)
{
    const QString program = QStringLiteral(TESS_PROGRAM_DIR "/tessarine-cli");
    if (!QFileInfo(program).isExecutable())
        GTEST_SKIP() << "tessarine-cli is not built";
    QTemporaryDir home;
    struct Case {
        QStringList args;
        int code;
        const char *inOut; // expected in stdout
        const char *inErr; // expected in stderr
    };
    const QList<Case> cases = {
        {{"tasks", "--home", home.path()}, 0, "", ""},
        {{"--home=" + home.path(), "tasks"}, 0, "", ""},
        {{"run", "--version"}, 0, "tessarine-cli V", ""},
        {{"nosuch"}, 2, "", "未知命令 nosuch"},
        {{"--nosuch"}, 2, "", "未知选项 --nosuch"},
        {{"toc", "--bad", "http://127.0.0.1:1/"}, 2, "", "未知选项"},
        {{"tasks", "--home"}, 2, "", "--home 后面需要一个文件夹"},
        {{"help", "tasks"}, 0, "选项", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        QProcess p;
        p.start(program, c.args);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), c.code);
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains(QString::fromUtf8(c.inOut)));
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QString::fromUtf8(c.inErr)));
    }
}
