#include "capture/chapter.h"
#include "capture/contents.h"
#include "capture/output.h"

#include "fixturebook.h"
#include "support/testfolder.h"
#include "web/fetch.h"
#include "web/tags.h"
#include "ziptesting.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace tess;
using tess::test::readFile;

TEST(PageUrls, Table)
{
    struct Case {
        int pageModel;
        QString url, part;
        int count;
        QStringList further;
    };
    const QString H = QStringLiteral("https://H/b/");
    const Case cases[] = {
        {0, H + "123.html", "_2", 4, {H + "123_2.html", H + "123_3.html", H + "123_4.html"}},
        {0, H + "123/", "_2", 3, {H + "123/_2", H + "123/_3"}},
        {0, H + "123.html", "-08", 4, {H + "123-08.html", H + "123-09.html", H + "123-10.html"}},
        {1, H + "123_1.html", "", 4, {H + "123_2.html", H + "123_3.html", H + "123_4.html"}},
        {1, H + "99.html", "", 3, {H + "100.html", H + "101.html"}},
        {1, H + "7/09.html", "", 3, {H + "7/10.html", H + "7/11.html"}},
        {0, H + "123", "_2", 3, {H + "123_2", H + "123_3"}},
        {0, H + "1.html", "/p/2/", 3, {H + "1/p/2/.html", H + "1/p/3/.html"}},
        {0, H + "123.html", "_2", 1, {}},
        {0, H + "123.html", "_2", 0, {}},
        // Nothing to count on: the page part is used once as written, the address not at all.
        {0, H + "123.html", "_next", 3, {H + "123_next.html"}},
        {1, "https://H/b/index.html", "", 3, {}},
        // No page part: page 2 would be the first page again, its text twice in the file.
        {0, H + "123.html", "", 3, {}},
    };
    for (const Case &c : cases) {
        const QStringList urls = getChapterPageUrls(c.url, c.count, c.pageModel, c.count, c.part);
        EXPECT_EQ(urls, QStringList{c.url} + c.further) << c.url.toStdString() << " " << c.part.toStdString();
    }
    // Paging off: one page whatever the rest holds.
    EXPECT_EQ(getChapterPageUrls(H + "123.html", 0, 0, 5, "_2"), QStringList{H + "123.html"});
    EXPECT_EQ(getChapterPageUrls(H + "123_1.html", 0, 1, 5, ""), QStringList{H + "123_1.html"});
}

TEST(PageUrls, IncreaseLastNumber)
{
    struct Case {
        QString in;
        qint64 step;
        QString out;
    };
    const Case cases[] = {
        {"a1b22c", 3, "a1b25c"},
        {"009", 1, "010"},
        {"99", 1, "100"},
        {"x-08", 2, "x-10"},
        {"p0", 0, "p0"},
        {"x", 5, "x"},
        {"页１２", 1, "页１２"}, // only ASCII digits count
        {"18446744073709551615.html", 1, "18446744073709551616.html"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(increaseLastNumber(c.in, c.step), c.out) << c.in.toStdString();
}

TEST(PageText, PlainTextOfSelectedNodes)
{
    // Plain text of a selected node equals that of its markup as written on the page.
    const QString html =
        QStringLiteral("<div id=\"content\">a<br/>b &amp; &lt;c&gt;<p>d<p>e</div><div>x</div>");
    const TagSelection sel = getTagsFromHTML(html, 2, {}, QStringLiteral("id"), QStringLiteral("content"), 0);
    ASSERT_EQ(sel.nodes.size(), 1);
    EXPECT_EQ(deleteHtmlTag(sel.nodes.first()->html()), QStringLiteral("a\nb & <c>d\ne\n\n"));
    // Comments and scripts inside the chapter text are not text.
    EXPECT_EQ(
        getPageText(QStringLiteral("<div id=\"c\">正文<!-- 广告 --><script>var a=1;</script>继续</div>"), 2,
                    {}, QStringLiteral("id"), QStringLiteral("c")),
        QStringLiteral("\n正文继续"));
    // A comment picked by its text gives that text, its markup made plain like any node's.
    EXPECT_EQ(getPageText(QStringLiteral("<div><!--第一章 正文藏在注释里--><p>目录</p></div>"), 5, {}, {},
                          QStringLiteral("第一章 正文藏在注释里")),
              QStringLiteral("\n第一章 正文藏在注释里"));
    EXPECT_EQ(getPageText(QStringLiteral("<div><!--正文<p>一 &amp; 二</p>--></div>"), 5, {}, {},
                          QStringLiteral("正文<p>一 &amp; 二</p>")),
              QStringLiteral("\n正文一 & 二"));
    // A page without the rule's nodes gives "".
    EXPECT_EQ(getPageText(QStringLiteral("<p>x</p>"), 0, QStringLiteral("div"), {}, {}), QString());
    // Every selected node adds an LF and its text.
    EXPECT_EQ(getPageText(QStringLiteral("<p>x</p><p>y</p>"), 0, QStringLiteral("p"), {}, {}),
              QStringLiteral("\nx\n\ny"));
}

TEST(PageText, SelectorRulesGiveWhatTheModelRulesGive)
{
    const QString html = QStringLiteral("<div id=\"content\" class=\"read txt\">甲<p>乙</p><div class=\"ad\">广告</div></div>"
                                        "<div class=\"txt\">丙</div><p>丁</p>");
    struct Case {
        int model;
        QString name, attr, value;
        const char *selector;
    };
    const Case cases[] = {
        {0, QStringLiteral("p"), {}, {}, "p"},
        {1, {}, QStringLiteral("class"), {}, "[class]"},
        {2, {}, QStringLiteral("class"), QStringLiteral("txt"), ".txt"},
        {3, QStringLiteral("div"), QStringLiteral("id"), QStringLiteral("content"), "div#content"},
        {0, QStringLiteral("div"), {}, {}, "div"}, // nested matches: each text once
    };
    for (const Case &c : cases) {
        const QString byModel = getPageText(html, c.model, c.name, c.attr, c.value);
        EXPECT_FALSE(byModel.isEmpty()) << c.selector;
        EXPECT_EQ(getPageText(html, 6, {}, {}, QString::fromUtf8(c.selector)), byModel) << c.selector;
    }
    EXPECT_EQ(getPageText(html, 6, {}, {}, QStringLiteral("#content, #content p, .ad")),
              getPageText(html, 6, {}, {}, QStringLiteral("#content")));
    EXPECT_EQ(getPageText(html, 6, {}, {}, QStringLiteral("#content > :not(.ad)")), QStringLiteral("\n乙"));
    EXPECT_EQ(getPageText(html, 6, {}, {}, QStringLiteral("#content >")), QString());
}

namespace {

class Capture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(book.start()); }

    CaptureRuleList rules(int pages = 1, int trim = 3, const QString &ad = QStringLiteral("本站网址.*")) const
    {
        CaptureRuleList r;
        r.ContentModel = 2;
        r.ContentAttrName = QStringLiteral("id");
        r.ContentAttrValue = QStringLiteral("content");
        r.ContentCode = QStringLiteral("GBK");
        r.ContentPage = pages;
        r.PageModel = 0;
        r.PageUrl = QStringLiteral("_2");
        r.TrimModel = trim;
        r.CleanAd1 = ad;
        r.AdRegular = 1;
        r.save = dir.path();
        r.code = QStringLiteral("GBK");
        r.filename = QStringLiteral("001 第一章.txt");
        return r;
    }
    QString file(const CaptureRuleList &r) const { return QDir(r.save).filePath(r.filename); }
    static QByteArray gbkFile(const QString &text)
    {
        return tess::test::encodeAs(QString(text).replace("\n", "\r\n"), "GBK");
    }

    tess::test::FixtureBook book;
    QTemporaryDir dir;
};

} // namespace

TEST_F(Capture, SinglePageWithAdvertRemoved)
{
    const CaptureRuleList r = rules();
    ASSERT_TRUE(captureChapterText(book.chapterUrl(1), r));
    EXPECT_EQ(readFile(file(r)), gbkFile(QStringLiteral("春秋八国，硝烟散尽。\n\n徐凤年骑马回城。")));
    EXPECT_EQ(book.server.totalRequests(), 1);
}

TEST_F(Capture, UntreatedFileBeginsWithEmptyLine)
{
    CaptureRuleList r = rules(1, 0, QString());
    r.code = QStringLiteral("GB18030"); // GBK has no no-break space
    ASSERT_TRUE(captureChapterText(book.chapterUrl(1), r));
    const QString text = getTextfileContent(file(r), QStringLiteral("GB18030"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("\n\u00a0\u00a0\u00a0\u00a0春秋八国"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("徐凤年骑马回城。")));
    EXPECT_TRUE(text.contains(QStringLiteral("本站网址")));
}

TEST_F(Capture, NoBreakSpacesBecomeBlanksInEncodingsWithoutThem)
{
    // &nbsp; indentation kept by trim 0 must not fail every chapter of a GBK book.
    CaptureRuleList r = rules(1, 0, QString());
    ASSERT_EQ(r.code, QStringLiteral("GBK"));
    ASSERT_TRUE(captureChapterText(book.chapterUrl(1), r));
    const QString text = getTextfileContent(file(r), QStringLiteral("GBK"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("\n    春秋八国"))) << text.toStdString();
}

TEST_F(Capture, PagedChapters)
{
    struct Case {
        int chapter, pages;
        QString text;
        int requests;
    };
    const Case cases[] = {
        {2, 3, QStringLiteral("老黄牵马，第一页正文。\n第二页：剑匣背在身后。\n第三页，<完> & 续。"), 3},
        // The third page answers 404 and holds no chapter text: an empty line.
        {3, 3, QStringLiteral("白狐儿脸，第一页。\n第二页。\n"), 3},
        // Paging off fetches the first page only.
        {2, 1, QStringLiteral("老黄牵马，第一页正文。"), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chapter);
        book.server.resetCounters();
        const CaptureRuleList r = rules(c.pages);
        ASSERT_TRUE(captureChapterText(book.chapterUrl(c.chapter), r));
        EXPECT_EQ(readFile(file(r)), gbkFile(c.text));
        EXPECT_EQ(book.server.totalRequests(), c.requests);
    }
}

TEST_F(Capture, FailingMiddlePageLeavesEmptyLine)
{
    tess::test::TestRoute cut;
    cut.body = tess::test::chapterPage(QStringLiteral("x"), QStringLiteral("不会到达"));
    cut.closeAfterBytes = 0;
    book.server.setRoute(QStringLiteral("/book/12/5.html"), 200,
                         tess::test::chapterPage(QStringLiteral("第五章"), QStringLiteral("第五章第一页。")));
    book.server.setRoute(QStringLiteral("/book/12/5_2.html"), cut);
    book.server.setRoute(QStringLiteral("/book/12/5_3.html"), 200,
                         tess::test::chapterPage(QStringLiteral("第五章"), QStringLiteral("第五章第三页。")));
    const ChapterTexts t =
        getChapterTexts(book.chapterUrl(5), QStringLiteral("GBK"), 2, {}, QStringLiteral("id"),
                        QStringLiteral("content"), 3, 0, 3, QStringLiteral("_2"), 3);
    EXPECT_EQ(t.failed, QStringList{book.server.url(QStringLiteral("/book/12/5_2.html"))});
    EXPECT_EQ(t.urls.size(), 3);
    EXPECT_EQ(joinChapterText(t), QStringLiteral("第五章第一页。\n\n第五章第三页。"));
    EXPECT_EQ(book.server.requestCount(QStringLiteral("/book/12/5_2.html")), 4); // 1 + 3 further attempts
}

TEST_F(Capture, MinimumLength)
{
    struct Case {
        QString body;
        int trim;
        bool captured;
    };
    const Case cases[] = {
        {QStringLiteral("1234567"), 3, false}, // 7 characters
        {QStringLiteral("12345678"), 3, true}, // 8
        {QStringLiteral("1234567"), 0, true},  // LF and 7 letters
        {QStringLiteral("七个汉字七个字"), 3, false},
        {QStringLiteral("😀😀😀😀😀😀😀"), 3, false}, // characters, not UTF-16 units
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        book.server.setRoute(
            QStringLiteral("/len.html"), 200,
            (QStringLiteral("<div id=\"content\">") + c.body + QStringLiteral("</div>")).toUtf8());
        CaptureRuleList r = rules(1, c.trim, QString());
        r.ContentCode = QStringLiteral("UTF-8");
        r.code = QStringLiteral("UTF-8");
        QFile::remove(file(r));
        EXPECT_EQ(captureChapterText(book.server.url(QStringLiteral("/len.html")), r), c.captured);
        EXPECT_EQ(QFileInfo(file(r)).isFile(), c.captured);
    }
}

TEST_F(Capture, ErrorPageIsSearchedLikeAnyPage)
{
    book.server.setRoute(
        QStringLiteral("/gone.html"), 404,
        tess::test::chapterPage(QStringLiteral("x"), QStringLiteral("四零四页面上的正文也算。")));
    const CaptureRuleList r = rules();
    ASSERT_TRUE(captureChapterText(book.server.url(QStringLiteral("/gone.html")), r));
    EXPECT_EQ(readFile(file(r)), gbkFile(QStringLiteral("四零四页面上的正文也算。")));
    // The fixture's 404 page holds no chapter text: that chapter fails.
    EXPECT_FALSE(captureChapterText(book.chapterUrl(9), r));
}

TEST_F(Capture, FilesReplacedOnlyBySuccess)
{
    const CaptureRuleList r = rules();
    ASSERT_TRUE(tess::test::writeFile(file(r), "old text of the chapter"));
    // A failed chapter leaves the earlier file alone.
    EXPECT_FALSE(captureChapterText(book.chapterUrl(9), r));
    EXPECT_EQ(readFile(file(r)), QByteArray("old text of the chapter"));
    // Capturing again replaces it.
    ASSERT_TRUE(captureChapterText(book.chapterUrl(1), r));
    ASSERT_TRUE(captureChapterText(book.chapterUrl(1), r));
    EXPECT_EQ(readFile(file(r)), gbkFile(QStringLiteral("春秋八国，硝烟散尽。\n\n徐凤年骑马回城。")));
}

TEST_F(Capture, CharactersTheEncodingLacksAreReplacedAndTheChapterKept)
{
    book.server.setRoute(QStringLiteral("/emoji.html"), 200,
                         QByteArray("<div id=\"content\">GBK cannot hold this: \xF0\x9F\x98\x80</div>"));
    CaptureRuleList r = rules();
    r.ContentCode = QStringLiteral("UTF-8");
    const ChapterCapture outcome = captureChapter(book.server.url(QStringLiteral("/emoji.html")), r);
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    EXPECT_EQ(outcome.replaced, 1);
    EXPECT_EQ(readFile(file(r)), gbkFile(QStringLiteral("GBK cannot hold this: ?")));
    // A save folder that does not exist fails (the run makes it before it starts).
    r = rules();
    r.save = dir.path() + QStringLiteral("/missing");
    EXPECT_FALSE(captureChapterText(book.chapterUrl(1), r));
}

TEST_F(Capture, FileNameStaysInSaveFolder)
{
    for (const QString &name :
         {QStringLiteral("../escape.txt"), QStringLiteral(".."), QString(), QStringLiteral("a/b.txt")}) {
        CaptureRuleList r = rules();
        r.save = dir.path() + QStringLiteral("/save");
        QDir().mkpath(r.save);
        r.filename = name;
        EXPECT_FALSE(captureChapterText(book.chapterUrl(1), r)) << name.toStdString();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{QStringLiteral("save")});
    EXPECT_TRUE(QDir(dir.path() + QStringLiteral("/save")).isEmpty());
}

// The road of a book: contents page, every chapter captured into its file, the merged text.
TEST_F(Capture, WholeBookFromContentsToMergedText)
{
    const OptionalResponse res = getHtmlRequests(book.contentsUrl());
    ASSERT_TRUE(res && res->usable());
    const QString code = getSiteCode(res);
    const QString html = getHtmlContent(*res, 1, code);
    EXPECT_EQ(getBookName(html, QStringLiteral("h2"), {}, {}), QStringLiteral("雪中悍刀行"));
    const ChapterHyperlinks found =
        getChapterHyperlinks(html, book.contentsUrl(), 0, QStringLiteral("dd"), {}, {}, 0);
    ASSERT_EQ(found.links.size(), 6);
    // The latest-chapters block repeats links of the list; the editor keeps the first of each.
    const QStringList links = stringListCleanRepeat(found.links);
    ASSERT_EQ(links,
              (QStringList{book.chapterUrl(3), book.chapterUrl(2), book.chapterUrl(1), book.chapterUrl(9)}));

    CaptureRuleList base = rules(2);
    base.ContentCode = code;
    QStringList files;
    QList<bool> captured;
    for (int i = 0; i < links.size(); ++i) {
        const QString name = found.names.at(found.links.indexOf(links.at(i))).trimmed();
        const CaptureRuleList r = base.forChapter(getChapterFilename(i + 1, links.size(), name));
        captured.append(captureChapterText(links.at(i), r));
        files.append(file(r));
    }
    EXPECT_EQ(captured, (QList<bool>{true, true, true, false})); // the last one answers 404
    EXPECT_EQ(QFileInfo(files.at(0)).fileName(), QStringLiteral("1 第三章 白狐儿脸.txt"));

    const OutputResult out =
        OutputFinalFile(2, files.mid(0, 3), QStringLiteral("雪中悍刀行"), QString(), base.code);
    ASSERT_TRUE(out.ok) << out.message.toStdString();
    EXPECT_EQ(getTextfileContent(out.path, base.code),
              QStringLiteral("\n白狐儿脸，第一页。\n第二页。\n老黄牵马，第一页正文。\n第二页：剑匣背在身后。"
                             "\n春秋八国，硝烟散尽。\n\n徐凤年骑马回城。\n"));
}

// Workers capture several chapters at once, each with its own copy of the rules.
TEST_F(Capture, ChaptersOnSeveralThreadsAtOnce)
{
    const int chapters = 24;
    for (int i = 1; i <= chapters; ++i)
        book.server.setRoute(
            QStringLiteral("/par/%1.html").arg(i), 200,
            tess::test::chapterPage(QStringLiteral("x"), QStringLiteral("并行第%1章的正文内容。").arg(i)));
    std::vector<std::thread> workers;
    std::vector<int> results(chapters, -1);
    for (int t = 0; t < 6; ++t) {
        workers.emplace_back([&, t] {
            for (int i = t; i < chapters; i += 6) {
                const CaptureRuleList r = rules().forChapter(QStringLiteral("%1.txt").arg(i + 1));
                results[size_t(i)] =
                    captureChapterText(book.server.url(QStringLiteral("/par/%1.html").arg(i + 1)), r);
            }
        });
    }
    for (std::thread &w : workers)
        w.join();
    for (int i = 0; i < chapters; ++i) {
        EXPECT_EQ(results[size_t(i)], 1) << i;
        EXPECT_EQ(readFile(dir.filePath(QStringLiteral("%1.txt").arg(i + 1))),
                  gbkFile(QStringLiteral("并行第%1章的正文内容。").arg(i + 1)));
    }
}

TEST_F(Capture, AFurtherPageThatFailsFailsTheWholeChapterAndA404EndsIt)
{
    struct Case {
        const char *what;
        tess::test::TestRoute page2;
        bool captured;
    };
    const QByteArray page2 = tess::test::chapterPage(QStringLiteral("第二章 老黄"), QStringLiteral("第二页：剑匣背在身后。"));
    tess::test::TestRoute error500;
    error500.status = 500;
    error500.body = "<html><body>Internal Server Error, a long enough error page text</body></html>";
    tess::test::TestRoute reset;
    reset.body = page2;
    reset.closeAfterBytes = 20;
    tess::test::TestRoute stall;
    stall.body = page2;
    stall.stallAfterBytes = 20;
    stall.stallMs = 4000;
    tess::test::TestRoute gone;
    gone.status = 404;
    gone.body = "<html><body>404 Not Found</body></html>";
    const Case cases[] = {
        {"500", error500, false},
        {"reset", reset, false},
        {"stall", stall, false},
        {"404", gone, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        book.server.setRoute(QStringLiteral("/book/12/2_2.html"), c.page2);
        CaptureRuleList r = rules(3);
        r.timeout = 1;
        r.tries = 1;
        QFile::remove(file(r));
        const ChapterCapture outcome = captureChapter(book.chapterUrl(2), r);
        EXPECT_EQ(outcome.ok, c.captured) << outcome.error.toStdString();
        if (c.captured) {
            // The chapter ends before the missing page; the pages after it are not asked for.
            EXPECT_EQ(readFile(file(r)), gbkFile(QStringLiteral("老黄牵马，第一页正文。\n")));
            EXPECT_EQ(book.server.requestCount(QStringLiteral("/book/12/2_3.html")), 0);
        } else {
            // Never a chapter of page 1 alone.
            EXPECT_FALSE(QFileInfo::exists(file(r)));
            EXPECT_TRUE(outcome.error.contains(QLatin1String("2_2.html"))) << outcome.error.toStdString();
            EXPECT_FALSE(outcome.deterministic);
        }
        book.server.resetCounters();
    }
    // The retry count of the rules is the one used: a page cut off is asked 1 + tries times.
    book.server.setRoute(QStringLiteral("/book/12/2_2.html"), reset);
    for (const int tries : {0, 2}) {
        book.server.resetCounters();
        CaptureRuleList r = rules(3);
        r.tries = tries;
        EXPECT_FALSE(captureChapter(book.chapterUrl(2), r).ok);
        EXPECT_EQ(book.server.requestCount(QStringLiteral("/book/12/2_2.html")), 1 + tries);
    }
}

TEST_F(Capture, NestedMatchesGiveTheirTextOnce)
{
    // 512 matching divs, one inside the other, around a long text: the text once, not 512 times.
    const QString text = QStringLiteral("正文一段。").repeated(20000);
    QString html = QStringLiteral("<html><body>");
    for (int i = 0; i < 512; ++i)
        html += QStringLiteral("<div id=\"content\">");
    html += text;
    for (int i = 0; i < 512; ++i)
        html += QStringLiteral("</div>");
    // A second match beside the first still counts.
    html += QStringLiteral("<div id=\"content\">后记。</div></body></html>");
    book.server.setRoute(QStringLiteral("/nested.html"), 200, html.toUtf8() );
    CaptureRuleList r = rules(1, 0, QString());
    r.ContentCode = QStringLiteral("UTF-8");
    const ChapterCapture outcome = captureChapter(book.server.url(QStringLiteral("/nested.html")), r);
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    const QString written = getTextfileContent(file(r), r.code);
    EXPECT_EQ(written.count(QStringLiteral("正文一段。")), 20000);
    EXPECT_EQ(written.count(QStringLiteral("后记。")), 1);
    // Line ends where the nested blocks close are all the rest.
    EXPECT_LT(written.size(), text.size() + 2048);
}

TEST_F(Capture, APageOverTheElementCapFailsWithoutRetries)
{
    QByteArray html = "<html><body><div id=\"content\">";
    for (qsizetype i = 0; i <= INT_MAX_HTML_ELEMENTS; ++i)
        html += "<br>";
    html += QStringLiteral("正文足够长的一段文字。").toUtf8() + "</div></body></html>";
    book.server.setRoute(QStringLiteral("/br.html"), 200, html);
    CaptureRuleList r = rules();
    r.ContentCode = QStringLiteral("UTF-8");
    const ChapterCapture outcome = captureChapter(book.server.url(QStringLiteral("/br.html")), r);
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.deterministic);
    EXPECT_TRUE(outcome.error.contains(STR_HTML_TOO_MANY_ELEMENTS)) << outcome.error.toStdString();
    EXPECT_EQ(book.server.requestCount(QStringLiteral("/br.html")), 1);
    EXPECT_FALSE(QFileInfo::exists(file(r)));
}

TEST_F(Capture, SymbolsTheLegacyEncodingsLackAreWrittenCloseAndCounted)
{
    // One page with a bullet, a heart, a check mark and an emoji, in each Chinese legacy encoding.
    const QString page = QStringLiteral("第一章•好♥了✓天😀完");
    book.server.setRoute(QStringLiteral("/symbols.html"), 200,
                         "<div id=\"content\">" + page.toUtf8() + "</div>");
    struct Case {
        const char *code;
        QString written;
        int replaced;
    };
    const Case cases[] = {
        {"GBK", QStringLiteral("第一章·好?了√天?完"), 4},
        // ICU's GB2312 has the katakana middle dot where GBK has U+00B7.
        {"GB2312", QStringLiteral("第一章・好?了√天?完"), 4},
        {"BIG5", QStringLiteral("第一章·好?了√天?完"), 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        CaptureRuleList r = rules(1, 0, QString());
        r.ContentCode = QStringLiteral("UTF-8");
        r.code = QString::fromLatin1(c.code);
        const ChapterCapture outcome = captureChapter(book.server.url(QStringLiteral("/symbols.html")), r);
        ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
        EXPECT_EQ(outcome.replaced, c.replaced);
        EXPECT_EQ(getTextfileContent(file(r), r.code), u'\n' + c.written);
    }
}
