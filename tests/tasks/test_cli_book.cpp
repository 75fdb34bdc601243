// tessarine-cli add, run and book: a book from a site with its author, cover and headings, a
// Traditional book written Simplified, and a task stored before book information.

#include "base/constants.h"
#include "storage/database.h"
#include "storage/tasklock.h"
#include "storage/taskrecords.h"
#include "support/clirun.h"
#include "support/testfolder.h"
#include "support/testserver.h"

#include "../capture/ziptesting.h"
#include "capture/bookoutput.h"
#include "web/fetch.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace tess;
using namespace tess::test;

namespace {

QByteArray tinyPng()
{
    return QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c4944415478"
                               "9c63f8cfc0000003010100c9fe92ef0000000049454e44ae426082");
}

QStringList elementTexts(const QByteArray &xml, const QString &qualifiedName)
{
    QStringList texts;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement && r.qualifiedName() == qualifiedName)
            texts.append(r.readElementText(QXmlStreamReader::IncludeChildElements));
    }
    return texts;
}

QByteArray member(const QList<ZipMember> &members, const QString &name)
{
    for (const ZipMember &m : members)
        if (m.name == name)
            return m.data;
    return {};
}

class CliBook : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFileInfo(cliProgram()).isExecutable())
            GTEST_SKIP() << "tessarine-cli is not built";
        if (!havePython())
            GTEST_SKIP() << "python3 is not installed; the book cannot be read back";
        ASSERT_TRUE(installTemplates(folder.path()));
        ASSERT_TRUE(server.start());
        const QByteArray type = "text/html; charset=utf-8";
        // A site that says everything in og: tags; the first chapter's text begins with its name.
        server.setRoute(QStringLiteral("/og/"), 200,
                        "<html><head><meta name=\"author\" content=\"某某小说网\">"
                        "<meta property=\"og:novel:author\" content=\"烽火戏诸侯\">"
                        "<meta property=\"og:image\" content=\"/og/cover.png\">"
                        "<meta property=\"og:description\" content=\"大千世界，无奇不有。\">"
                        "<meta property=\"og:novel:category\" content=\"仙侠\"></head>"
                        "<body><h1>剑来</h1><dl><dd><a href=\"1.html\">第一章 惊蛰</a></dd>"
                        "<dd><a href=\"2.html\">第二章 下山</a></dd><dd><a href=\"3.html\">第三章 小镇</a></dd></dl>"
                        "</body></html>",
                        type);
        server.setRoute(QStringLiteral("/og/cover.png"), 200, tinyPng(), "image/png");
        for (int i = 1; i <= 3; ++i)
            server.setRoute(QStringLiteral("/og/%1.html").arg(i), 200,
                            QStringLiteral("<html><body><div id=\"content\">%1第%2章的正文，足够长的一段文字。<br>第二行。</div>"
                                           "</body></html>")
                                .arg(i == 1 ? QStringLiteral("第一章 惊蛰<br>") : QString())
                                .arg(i)
                                .toUtf8(),
                            type);
        // A Traditional site with only an author line.
        server.setRoute(QStringLiteral("/tw/"), 200,
                        "<html><body><h1>雪中悍刀行</h1><p>作者：張三</p><dl><dd><a href=\"1.html\">第一章 頭髮</a></dd>"
                        "<dd><a href=\"2.html\">第二章 漢字</a></dd></dl></body></html>",
                        type);
        server.setRoute(QStringLiteral("/tw/1.html"), 200,
                        "<html><body><div id=\"content\">乾燥的頭髮，足夠長的一段文字。</div></body></html>", type);
        server.setRoute(QStringLiteral("/tw/2.html"), 200,
                        "<html><body><div id=\"content\">漢字轉換，足夠長的一段文字。</div></body></html>", type);
    }
    CliRun run(const QStringList &args) const { return runCli(folder.path(), args); }
    // `add` with the rules of the two sites and more options; the task's id.
    qint64 add(const QString &path, const QStringList &more)
    {
        const CliRun added = run(QStringList{QStringLiteral("add"), server.url(path), QStringLiteral("--model"),
                                             QStringLiteral("0"), QStringLiteral("--tag"), QStringLiteral("dd"),
                                             QStringLiteral("--book-tag"), QStringLiteral("h1"),
                                             QStringLiteral("--text-model"), QStringLiteral("2"),
                                             QStringLiteral("--text-attr"), QStringLiteral("id"),
                                             QStringLiteral("--text-value"), QStringLiteral("content")} +
                                 more);
        EXPECT_EQ(added.code, 0) << added.err.toStdString();
        return added.out.trimmed().toLongLong();
    }
    QJsonObject book(qint64 id) const
    {
        const CliRun shown = run({QStringLiteral("book"), QString::number(id), QStringLiteral("--json")});
        EXPECT_EQ(shown.code, 0) << shown.err.toStdString();
        return QJsonDocument::fromJson(shown.out.toUtf8()).object();
    }
    static QString epubcheck(const QString &path)
    {
        const QString java = QStandardPaths::findExecutable(QStringLiteral("java"));
        const QString jar = QStringLiteral("/usr/share/java/epubcheck.jar");
        if (java.isEmpty() || !QFileInfo(jar).isFile())
            return QString();
        QString log;
        const int code = runProgram(java, {QStringLiteral("-jar"), jar, path}, &log, 240000);
        return code == 0 && !log.contains(QStringLiteral("WARNING")) ? QString() : log;
    }

    TestProgramFolder folder;
    TestServer server;
};

} // namespace

TEST_F(CliBook, SiteWithOgTagsGivesABookWithAuthorCoverAndHeadings)
{
    const qint64 id = add(QStringLiteral("/og/"), {QStringLiteral("--save-model"), QStringLiteral("6"),
                                                  QStringLiteral("--epub"), QStringLiteral("3")});
    const QJsonObject info = book(id);
    EXPECT_EQ(info.value(QStringLiteral("author")).toString(), QStringLiteral("烽火戏诸侯"));
    EXPECT_EQ(info.value(QStringLiteral("description")).toString(), QStringLiteral("大千世界，无奇不有。"));
    EXPECT_EQ(info.value(QStringLiteral("category")).toString(), QStringLiteral("仙侠"));
    EXPECT_EQ(info.value(QStringLiteral("coverUrl")).toString(), server.url(QStringLiteral("/og/cover.png")));
    EXPECT_EQ(info.value(QStringLiteral("epub")).toInt(), 3);
    EXPECT_TRUE(info.value(QStringLiteral("headings")).toBool()); // on for new tasks

    const CliRun captured = run({QStringLiteral("run"), QString::number(id), QStringLiteral("--mode"), QStringLiteral("multi")});
    ASSERT_EQ(captured.code, 0) << captured.err.toStdString();
    const QString save = folder.file(QStringLiteral("download/剑来"));
    const QString epub = save + QStringLiteral("/剑来.epub");
    bool ok = false;
    const auto members = readZip(epub, &ok);
    ASSERT_TRUE(ok) << captured.err.toStdString();
    const QByteArray opf = member(members, QStringLiteral("OEBPS/content.opf"));
    EXPECT_EQ(elementTexts(opf, QStringLiteral("dc:title")), QStringList{QStringLiteral("剑来")});
    EXPECT_EQ(elementTexts(opf, QStringLiteral("dc:creator")), QStringList{QStringLiteral("烽火戏诸侯")});
    EXPECT_EQ(member(members, QStringLiteral("OEBPS/images/cover.png")), tinyPng());
    for (int i = 1; i <= 3; ++i) {
        const QStringList headings =
            elementTexts(member(members, QStringLiteral("OEBPS/text/%1.xhtml").arg(i)), QStringLiteral("h2"));
        EXPECT_EQ(headings.size(), 1) << i;
    }
    EXPECT_FALSE(QString::fromUtf8(member(members, QStringLiteral("OEBPS/text/1.xhtml"))).contains(QStringLiteral("<p>第一章 惊蛰</p>")));
    EXPECT_EQ(epubcheck(epub), QString());

    // The cover was fetched once into the save folder; writing the book again takes it from there.
    EXPECT_TRUE(QFileInfo(save + u'/' + coverFileBase(server.url(QStringLiteral("/og/cover.png"))) + QStringLiteral("png")).isFile());
    const CliRun again = run({QStringLiteral("book"), QString::number(id), QStringLiteral("--author"),
                              QStringLiteral("另一人"), QStringLiteral("--epub"), QStringLiteral("2"), QStringLiteral("--write")});
    ASSERT_EQ(again.code, 0) << again.err.toStdString();
    EXPECT_EQ(again.out.trimmed(), epub);
    EXPECT_EQ(server.requestCount(QStringLiteral("/og/cover.png")), 1);
    const auto rewritten = readZip(epub, &ok);
    ASSERT_TRUE(ok);
    const QByteArray opf2 = member(rewritten, QStringLiteral("OEBPS/content.opf"));
    EXPECT_EQ(elementTexts(opf2, QStringLiteral("dc:creator")), QStringList{QStringLiteral("另一人")});
    // The same task keeps its identifier, so readers' libraries replace the book.
    EXPECT_EQ(elementTexts(opf2, QStringLiteral("dc:identifier")), elementTexts(opf, QStringLiteral("dc:identifier")));
    EXPECT_EQ(epubcheck(epub), QString());
}

TEST_F(CliBook, TraditionalBookComesOutSimplifiedAndBackAgain)
{
    const qint64 id = add(QStringLiteral("/tw/"), {QStringLiteral("--save-model"), QStringLiteral("2"),
                                                  QStringLiteral("--convert"), QStringLiteral("t2s")});
    EXPECT_EQ(book(id).value(QStringLiteral("author")).toString(), QStringLiteral("張三"));
    const CliRun captured = run({QStringLiteral("run"), QString::number(id), QStringLiteral("--mode"), QStringLiteral("single")});
    ASSERT_EQ(captured.code, 0) << captured.err.toStdString();
    const QString save = folder.file(QStringLiteral("download/雪中悍刀行"));
    const QString text = getTextfileContent(save + QStringLiteral("/雪中悍刀行.txt"));
    EXPECT_TRUE(text.contains(QStringLiteral("第一章 头发\n\n干燥的头发"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("汉字转换"))) << text.toStdString();
    // The chapter files keep what the site wrote.
    EXPECT_TRUE(getTextfileContent(save + QStringLiteral("/1 第一章 頭髮.txt")).contains(QStringLiteral("乾燥的頭髮")));

    const CliRun back = run({QStringLiteral("book"), QString::number(id), QStringLiteral("--convert"), QStringLiteral("none"),
                             QStringLiteral("--headings"), QStringLiteral("off"), QStringLiteral("--write")});
    ASSERT_EQ(back.code, 0) << back.err.toStdString();
    EXPECT_EQ(getTextfileContent(save + QStringLiteral("/雪中悍刀行.txt")).toStdString(),
              "\n\n乾燥的頭髮，足夠長的一段文字。\n\n漢字轉換，足夠長的一段文字。");
}

TEST_F(CliBook, TaskFromBeforeBookInformationWritesWhatItWrote)
{
    const qint64 id = add(QStringLiteral("/og/"), {QStringLiteral("--save-model"), QStringLiteral("2")});
    // A task.db of an earlier version: no table of book information at all.
    ASSERT_TRUE(setDatabFromSQL(QStringLiteral("DROP TABLE BookInfo"), {}, folder.file(STR_TASK_DB)));
    const CliRun shown = run({QStringLiteral("book"), QString::number(id)});
    ASSERT_EQ(shown.code, 0) << shown.err.toStdString();
    EXPECT_TRUE(shown.out.contains(QStringLiteral("作者：（无）"))) << shown.out.toStdString();
    const CliRun captured = run({QStringLiteral("run"), QString::number(id), QStringLiteral("--mode"), QStringLiteral("single")});
    ASSERT_EQ(captured.code, 0) << captured.err.toStdString();
    // The merged text as always: no title lines, the first chapter's own line kept.
    EXPECT_EQ(getTextfileContent(folder.file(QStringLiteral("download/剑来/剑来.txt"))).toStdString(),
              "\n\n第一章 惊蛰\n第1章的正文，足够长的一段文字。\n第二行。\n\n第2章的正文，足够长的一段文字。\n第二行。"
              "\n\n第3章的正文，足够长的一段文字。\n第二行。");
    const CliRun rewritten = run({QStringLiteral("book"), QString::number(id), QStringLiteral("--write")});
    ASSERT_EQ(rewritten.code, 0) << rewritten.err.toStdString();
    // Neither showing nor writing the book made the table.
    EXPECT_THROW(getDatabFromSQL(QStringLiteral("SELECT * FROM BookInfo"), {}, folder.file(STR_TASK_DB)), DatabaseError);
}

TEST_F(CliBook, BadOptionsAreRefusedAndChangeNothing)
{
    const qint64 id = add(QStringLiteral("/og/"), {QStringLiteral("--save-model"), QStringLiteral("6")});
    struct Case {
        QStringList args;
        int code;
    };
    const QString task = QString::number(id);
    const Case cases[] = {
        {{QStringLiteral("--epub"), QStringLiteral("4")}, 2},
        {{QStringLiteral("--convert"), QStringLiteral("s2x")}, 2},
        {{QStringLiteral("--headings"), QStringLiteral("yes")}, 2},
        {{QStringLiteral("--volume"), QStringLiteral("-1")}, 2},
        {{QStringLiteral("--cover"), folder.file(QStringLiteral("task.db"))}, 1},
        {{QStringLiteral("--write")}, 1}, // nothing captured yet
    };
    const QJsonObject before = book(id);
    for (const Case &c : cases) {
        const CliRun r = run(QStringList{QStringLiteral("book"), task} + c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(u' ').toStdString() << r.err.toStdString();
        EXPECT_FALSE(r.err.trimmed().isEmpty());
        EXPECT_EQ(book(id), before) << c.args.join(u' ').toStdString();
    }
    const CliRun missing = run({QStringLiteral("book"), QStringLiteral("999")});
    EXPECT_EQ(missing.code, 1);

    // While a run holds the task, its options stay as the run read them.
    const FileLock running = lockTask(id, QStringLiteral("下载"));
    ASSERT_TRUE(running.held());
    const CliRun busy = run({QStringLiteral("book"), task, QStringLiteral("--author"), QStringLiteral("别人")});
    EXPECT_EQ(busy.code, 1);
    EXPECT_TRUE(busy.err.contains(QStringLiteral("下载"))) << busy.err.toStdString();
    EXPECT_EQ(book(id), before); // showing them is fine
}

TEST_F(CliBook, IllustratedChaptersKeepTheirImagesAndTheMissingOnesComeLater)
{
    const QByteArray type = "text/html; charset=utf-8";
    server.setRoute(QStringLiteral("/lit/"), 200,
                    "<html><body><h1>插图本</h1><dl><dd><a href=\"1.html\">第一章 序</a></dd>"
                    "<dd><a href=\"2.html\">插图</a></dd></dl></body></html>",
                    type);
    server.setRoute(QStringLiteral("/lit/1.html"), 200,
                    "<html><body><img src=\"/logo.png\"><div id=\"content\">开头的一段正文，足够长。<br>"
                    "<img src=\"img/a.png\"><br><img data-original=\"img/b.gif\" src=\"loading.gif\">"
                    "<img src=\"img/gone.png\"><img src=\"img/big.png\"><img src=\"img/page.jpg\">"
                    "<br>结尾的一段正文。</div></body></html>",
                    type);
    server.setRoute(QStringLiteral("/lit/2.html"), 200,
                    "<html><body><div id=\"content\"><img src=\"img/c.png\"></div></body></html>", type);
    server.setRoute(QStringLiteral("/logo.png"), 200, tinyPng(), "image/png");
    server.setRoute(QStringLiteral("/lit/img/a.png"), 200, tinyPng(), "image/png");
    server.setRoute(QStringLiteral("/lit/img/b.gif"), 200, QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b"), "image/gif");
    server.setRoute(QStringLiteral("/lit/img/big.png"), 200, tinyPng() + QByteArray(6 << 20, '\0'), "image/png");
    server.setRoute(QStringLiteral("/lit/img/page.jpg"), 200, "<html><body>防盗链</body></html>", "image/jpeg");
    server.setRoute(QStringLiteral("/lit/img/c.png"), 200, tinyPng(), "image/png");

    const qint64 id = add(QStringLiteral("/lit/"), {QStringLiteral("--save-model"), QStringLiteral("6"), QStringLiteral("--epub"),
                                                   QStringLiteral("3"), QStringLiteral("--images"), QStringLiteral("on")});
    const CliRun captured = run({QStringLiteral("run"), QString::number(id), QStringLiteral("--mode"), QStringLiteral("single")});
    ASSERT_EQ(captured.code, 0) << captured.err.toStdString();
    EXPECT_TRUE(captured.err.contains(QStringLiteral("有 3 张插图未能下载"))) << captured.err.toStdString();
    EXPECT_EQ(server.requestCount(QStringLiteral("/logo.png")), 0); // outside the chapter text

    const QString save = folder.file(QStringLiteral("download/插图本"));
    const QString first = getTextfileContent(save + QStringLiteral("/1 第一章 序.txt"));
    EXPECT_TRUE(first.contains(QStringLiteral("\n［插图：插图/0001-01.png］\n"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("\n［插图：插图/0001-02.gif］\n"))) << first.toStdString();
    EXPECT_LT(first.indexOf(QStringLiteral("开头")), first.indexOf(QStringLiteral("0001-01")));
    EXPECT_LT(first.indexOf(QStringLiteral("0001-02")), first.indexOf(QStringLiteral("结尾")));
    EXPECT_TRUE(first.contains(QStringLiteral("［插图未能下载：%1］").arg(server.url(QStringLiteral("/lit/img/gone.png")))));
    EXPECT_TRUE(first.contains(QStringLiteral("［插图未能下载：%1］").arg(server.url(QStringLiteral("/lit/img/big.png")))));
    EXPECT_TRUE(first.contains(QStringLiteral("［插图未能下载：%1］").arg(server.url(QStringLiteral("/lit/img/page.jpg")))));
    EXPECT_EQ(readFile(save + QStringLiteral("/插图/0001-01.png")), tinyPng());
    // A chapter of images alone is captured.
    EXPECT_EQ(getTextfileContent(save + QStringLiteral("/2 插图.txt")).trimmed(), QStringLiteral("［插图：插图/0002-01.png］"));

    bool ok = false;
    auto members = readZip(save + QStringLiteral("/插图本.epub"), &ok);
    ASSERT_TRUE(ok);
    const QString page = QString::fromUtf8(member(members, QStringLiteral("OEBPS/text/1.xhtml")));
    EXPECT_EQ(page.count(QStringLiteral("<img ")), 2) << page.toStdString();
    EXPECT_EQ(QString::fromUtf8(member(members, QStringLiteral("OEBPS/text/2.xhtml"))).count(QStringLiteral("<img ")), 1);
    EXPECT_EQ(epubcheck(save + QStringLiteral("/插图本.epub")), QString());

    // The image that was gone is there now: writing the book again fetches it.
    server.setRoute(QStringLiteral("/lit/img/gone.png"), 200, tinyPng(), "image/png");
    const CliRun again = run({QStringLiteral("book"), QString::number(id), QStringLiteral("--write")});
    ASSERT_EQ(again.code, 0) << again.err.toStdString();
    EXPECT_TRUE(again.err.contains(QStringLiteral("有 2 张插图未能下载"))) << again.err.toStdString();
    EXPECT_TRUE(getTextfileContent(save + QStringLiteral("/1 第一章 序.txt")).contains(QStringLiteral("［插图：插图/0001-03.png］")));
    members = readZip(save + QStringLiteral("/插图本.epub"), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(QString::fromUtf8(member(members, QStringLiteral("OEBPS/text/1.xhtml"))).count(QStringLiteral("<img ")), 3);

    // Removing the task's files takes its illustrations too.
    deleteChapterFile(id);
    EXPECT_FALSE(QFileInfo::exists(save)) << QDir(save).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' ').toStdString();
}

TEST_F(CliBook, VolumesOfTheMergedTextAndRemovingTheTasksFiles)
{
    const qint64 id = add(QStringLiteral("/og/"), {QStringLiteral("--save-model"), QStringLiteral("2"),
                                                  QStringLiteral("--volume"), QStringLiteral("2")});
    const CliRun captured = run({QStringLiteral("run"), QString::number(id), QStringLiteral("--mode"), QStringLiteral("single")});
    ASSERT_EQ(captured.code, 0) << captured.err.toStdString();
    const QString save = folder.file(QStringLiteral("download/剑来"));
    EXPECT_TRUE(captured.err.contains(save + QStringLiteral("/剑来（1）.txt"))) << captured.err.toStdString();
    EXPECT_EQ(getTextfileContent(save + QStringLiteral("/剑来（1）.txt")).count(QStringLiteral("的正文")), 2);
    EXPECT_EQ(getTextfileContent(save + QStringLiteral("/剑来（2）.txt")).count(QStringLiteral("的正文")), 1);
    EXPECT_FALSE(QFileInfo::exists(save + QStringLiteral("/剑来.txt")));
    // Removing the task's files takes every volume, and then the empty folder.
    EXPECT_EQ(deleteChapterFile(id), 5);
    EXPECT_FALSE(QFileInfo::exists(save));
}
