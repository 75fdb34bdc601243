// Chapters continued by the site's own next-page links, and contents read over several pages.
#include "capture/chapter.h"
#include "capture/contentspage.h"
#include "capture/nextpage.h"

#include "support/testserver.h"
#include "web/fetch.h"
#include "web/htmltree.h"
#include "web/url.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tess;
using tess::test::TestRequest;
using tess::test::TestRoute;

TEST(NextPageLink, WordsAndMarks)
{
    const QString base = QStringLiteral("http://h/b/7/1.html");
    struct Case {
        const char *name;
        QString html;
        QStringList words;
        QString link;
        QStringList sites = {};
    };
    const QStringList defaults = STRS_NEXT_PAGE_TEXTS;
    const Case cases[] = {
        {"plain", "<a href=\"1_2.html\">下一页</a>", defaults, "http://h/b/7/1_2.html"},
        {"arrows and blanks", "<a href=\"./1_2.html\"> 下一页 &gt;&gt; </a>", defaults,
         "http://h/b/7/1_2.html"},
        {"brackets", "<a href=\"/b/7/1_2.html\">【下一頁】</a>", defaults, "http://h/b/7/1_2.html"},
        {"case of a latin word", "<a href=\"?p=2\">Next »</a>", defaults, "http://h/b/7/1.html?p=2"},
        {"text inside markup", "<a href=\"1_2.html\"><span>下</span><b>页</b></a>", defaults,
         "http://h/b/7/1_2.html"},
        {"first of two", "<a href=\"a.html\">下一页</a><a href=\"b.html\">下一页</a>", defaults,
         "http://h/b/7/a.html"},
        {"a word inside a longer text is not the link", "<a href=\"x.html\">下一页面设置</a>", defaults, ""},
        {"next chapter is not next page", "<a href=\"2.html\">下一章</a>", defaults, ""},
        {"script and fragment links are passed over",
         "<a href=\"javascript:go(2)\">下一页</a><a href=\"#top\">下一页</a><a href=\"1_3.html\">下一页</a>",
         defaults, "http://h/b/7/1_3.html"},
        {"no href", "<a>下一页</a>", defaults, ""},
        {"mail link", "<a href=\"mailto:a@h\">next</a>", defaults, ""},
        // Resolved like any link on a page, not passed over as a scheme.
        {"host with a port", "<a href=\"h:8080/b/2.html\">next</a>", defaults,
         getWholeURL(QStringLiteral("h:8080/b/2.html"), base)},
        {"own words",
         "<a href=\"1_2.html\">下一页</a><a href=\"p2.html\">翻页</a>",
         {"翻页"},
         "http://h/b/7/p2.html"},
        {"no words", "<a href=\"1_2.html\">下一页</a>", {}, ""},
        // With the chapter's site given, a link to another site is passed over.
        {"another site's link is passed over",
         "<a href=\"https://ad.y.com/1.html\">下一页</a><a href=\"1_2.html\">下一页</a>", defaults,
         "http://h/b/7/1_2.html", {base}},
        {"only another site's link", "<a href=\"https://ad.y.com/1.html\">下一页</a>", defaults, "", {base}},
        {"another host of the site's domain", "<a href=\"https://m.x.com/b/1_2.html\">下一页</a>", defaults,
         "https://m.x.com/b/1_2.html", {"https://www.x.com/b/1.html"}},
        {"the site of either address", "<a href=\"https://m.y.com/b/1_2.html\">下一页</a>", defaults,
         "https://m.y.com/b/1_2.html", {"https://www.x.com/b/1.html", "https://www.y.com/b/1.html"}},
    };
    for (const Case &c : cases) {
        const HtmlDocumentPtr doc = parseHtml(QStringLiteral("<div>") + c.html + QStringLiteral("</div>"));
        EXPECT_EQ(nextPageLink(*doc, base, c.words, c.sites), c.link) << c.name;
    }
    EXPECT_EQ(nextTextWords(QStringLiteral(" 下一页 | next||下一页 ")), (QStringList{"下一页", "next"}));
    EXPECT_TRUE(nextTextWords(QString()).isEmpty());
    EXPECT_EQ(nextTextValue({QStringLiteral(" 下页"), QString(), QStringLiteral("next")}),
              QStringLiteral("下页|next"));
    EXPECT_EQ(pageKey(QStringLiteral("HTTP://H/b/./7/1.html#x")),
              pageKey(QStringLiteral("http://h/b/7/1.html")));
    EXPECT_EQ(pageKey(QStringLiteral("http://h/b/7/")), pageKey(QStringLiteral("http://h/b/7")));
    EXPECT_NE(pageKey(QStringLiteral("http://h/b/7/1.html?p=2")),
              pageKey(QStringLiteral("http://h/b/7/1.html")));
}

TEST(JoinContents, RepeatsOnceInOrder)
{
    auto list = [](const QList<int> &numbers) {
        ChapterHyperlinks l;
        for (int n : numbers) {
            l.names.append(QStringLiteral("第%1章").arg(n));
            l.links.append(QStringLiteral("http://h/b/%1.html").arg(n));
        }
        return l;
    };
    auto numbersOf = [](const ChapterHyperlinks &l) {
        QList<int> numbers;
        static const QRegularExpression number(QStringLiteral("(\\d+)\\.html$"));
        for (const QString &link : l.links)
            numbers.append(number.match(link).captured(1).toInt());
        return numbers;
    };
    struct Case {
        const char *name;
        QList<QList<int>> pages;
        QList<int> joined;
    };
    const Case cases[] = {
        {"no repeats", {{1, 2}, {3, 4}, {5}}, {1, 2, 3, 4, 5}},
        {"pages that overlap", {{1, 2, 3}, {3, 4, 5}, {5, 6}}, {1, 2, 3, 4, 5, 6}},
        // The latest chapters above each page's list: the book keeps its order and its last chapters.
        {"latest block above every page",
         {{9, 8, 1, 2, 3}, {9, 8, 4, 5, 6}, {9, 8, 7, 8, 9}},
         {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"latest block on the first page only", {{6, 5, 1, 2}, {3, 4}, {5, 6}}, {1, 2, 3, 4, 5, 6}},
        // A "start reading" link to chapter 1 above every page stays first.
        {"first chapter above every page", {{1, 1, 2}, {1, 3, 4}, {1, 5}}, {1, 2, 3, 4, 5}},
        {"a list without repeats in any order stays as it is", {{3, 1}, {2}}, {3, 1, 2}},
    };
    for (const Case &c : cases) {
        QList<ChapterHyperlinks> pages;
        int total = 0;
        for (const QList<int> &p : c.pages) {
            pages.append(list(p));
            total += int(p.size());
        }
        ChapterHyperlinks all;
        const ChapterHyperlinks joined = joinContentsPages(pages, &all);
        EXPECT_EQ(numbersOf(joined), c.joined) << c.name;
        EXPECT_EQ(joined.names.size(), joined.links.size()) << c.name;
        for (qsizetype i = 0; i < joined.links.size(); ++i)
            EXPECT_TRUE(
                joined.links[i].endsWith(joined.names[i].mid(1, joined.names[i].size() - 2) + ".html"))
                << c.name;
        EXPECT_EQ(all.links.size(), total) << c.name;
    }
}

namespace {

// A site whose chapters run over next-page links. Chapter pages are /PLAN/k.html; PLAN says where
// page k's "下一页" leads:
//   pN       pages 1..N, the last without a next link
//   back     page 2 leads back to page 1
//   chapter  page 2 leads to the next chapter, /other/1.html
//   contents page 2 leads to the contents page /toc/
//   again    page 2 leads to page 1 under a query, 1.html?again=1
//   away     page 2 leads to page 3 on another host (localhost for 127.0.0.1)
//   endless  every page leads on
class LinkedSite : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.setFallback([this](const TestRequest &request) {
            static const QRegularExpression path(QStringLiteral("^/(\\w+)/(\\d+)\\.html$"));
            const QRegularExpressionMatch m = path.match(QString::fromUtf8(request.path));
            TestRoute route;
            if (!m.hasMatch()) {
                route.status = 404;
                return route;
            }
            const QString plan = m.captured(1);
            const int k = m.captured(2).toInt();
            QString next = QStringLiteral("%1.html").arg(k + 1);
            if (plan.startsWith(u'p') && k >= plan.mid(1).toInt())
                next.clear();
            else if (plan == QLatin1String("back") && k == 2)
                next = QStringLiteral("1.html");
            else if (plan == QLatin1String("chapter") && k == 2)
                next = QStringLiteral("/other/1.html");
            else if (plan == QLatin1String("contents") && k == 2)
                next = QStringLiteral("/toc/");
            else if (plan == QLatin1String("again") && k == 2)
                next = QStringLiteral("1.html?again=1");
            else if (plan == QLatin1String("away") && k == 2)
                next = server.url(QStringLiteral("/away/3.html"))
                           .replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
            const QString nav =
                next.isEmpty()
                    ? QStringLiteral("<a href=\"/toc/\">目录</a><a href=\"/other/1.html\">下一章</a>")
                    : QStringLiteral("<a href=\"/toc/\">目录</a><a href=\"%1\">下一页 &gt;</a>").arg(next);
            route.body =
                QStringLiteral(
                    "<html><body><div class=\"nav\">%1</div><div id=\"content\">%2第%3页的正文。</div>"
                    "<div class=\"nav\">%1</div></body></html>")
                    .arg(nav, plan)
                    .arg(k)
                    .toUtf8();
            route.contentType = "text/html; charset=utf-8";
            return route;
        });
        ASSERT_TRUE(server.start());
    }

    ChapterTexts follow(const QString &plan, int count, const QString &nextText = QString())
    {
        return getChapterTexts(server.url(QStringLiteral("/%1/1.html").arg(plan)), QStringLiteral("UTF-8"), 2,
                               {}, QStringLiteral("id"), QStringLiteral("content"), count,
                               INT_PAGE_MODEL_NEXT_LINK, count, {}, 0, 0, 0, {}, {}, 1, FetchLimits{5, 0},
                               PageFollow{nextText, server.url(QStringLiteral("/toc/")),
                                          server.url(QStringLiteral("/other/1.html"))});
    }
    static QStringList pageTexts(const QString &plan, int from, int to)
    {
        QStringList texts;
        for (int k = from; k <= to; ++k)
            texts.append(QStringLiteral("\n%1第%2页的正文。").arg(plan).arg(k));
        return texts;
    }

    tess::test::TestServer server;
};

} // namespace

TEST_F(LinkedSite, ChaptersOfOneThreeAndSixtyPages)
{
    struct Case {
        QString plan;
        int count;
        int pages;
        bool capped;
    };
    const Case cases[] = {
        {"p1", 50, 1, false},
        {"p3", 50, 3, false},
        {"p3", 3, 3, false},
        // The count is the most pages followed: a chapter longer than it stops there.
        {"p3", 2, 2, true},
        {"p60", 60, INT_MAX_NEXT_PAGES, true},
        {"p60", 1000, INT_MAX_NEXT_PAGES, true},
        // Paging off: the first page only, whatever links it holds.
        {"p3", 1, 1, false},
    };
    for (const Case &c : cases) {
        server.resetCounters();
        const ChapterTexts t = follow(c.plan, c.count);
        const std::string what = c.plan.toStdString() + " count " + std::to_string(c.count);
        EXPECT_EQ(t.texts, pageTexts(c.plan, 1, c.pages)) << what;
        EXPECT_EQ(t.urls.size(), c.pages) << what;
        EXPECT_TRUE(t.failed.isEmpty()) << what;
        EXPECT_EQ(t.capped, c.capped) << what;
        EXPECT_EQ(server.totalRequests(), c.pages) << what; // each page once, no page beyond the stop
    }
}

TEST_F(LinkedSite, StopsWhereTheLinkLeavesTheChapter)
{
    const struct {
        QString plan;
        int requests;
    } cases[] = {
        {"back", 2},
        {"chapter", 2},
        {"contents", 2},
        // Fetched to find that its text is page 1's again.
        {"again", 3},
        // The link to another host is not followed.
        {"away", 2},
    };
    for (const auto &c : cases) {
        server.resetCounters();
        const ChapterTexts t = follow(c.plan, 50);
        EXPECT_EQ(t.texts, pageTexts(c.plan, 1, 2)) << c.plan.toStdString();
        EXPECT_EQ(t.urls.size(), 2) << c.plan.toStdString();
        EXPECT_FALSE(t.capped) << c.plan.toStdString();
        EXPECT_EQ(server.totalRequests(), c.requests) << c.plan.toStdString();
    }
    // Without knowing the next chapter, its page would be taken as page 3 of this one.
    const ChapterTexts unknown =
        getChapterTexts(server.url(QStringLiteral("/chapter/1.html")), QStringLiteral("UTF-8"), 2, {},
                        QStringLiteral("id"), QStringLiteral("content"), 3, INT_PAGE_MODEL_NEXT_LINK, 3, {});
    EXPECT_EQ(unknown.texts.value(2), QStringLiteral("\nother第1页的正文。"));
}

TEST_F(LinkedSite, EndlessLinksStopAtTheCap)
{
    const ChapterTexts t = follow(QStringLiteral("endless"), 10000);
    EXPECT_EQ(t.texts.size(), INT_MAX_NEXT_PAGES);
    EXPECT_TRUE(t.capped);
    EXPECT_EQ(server.totalRequests(), INT_MAX_NEXT_PAGES);
    EXPECT_EQ(t.urls.last(), server.url(QStringLiteral("/endless/%1.html").arg(INT_MAX_NEXT_PAGES)));
}

TEST_F(LinkedSite, OwnLinkTextsAndFailedPages)
{
    // Words that no link carries: the first page alone.
    EXPECT_EQ(follow(QStringLiteral("p3"), 50, QStringLiteral("翻页|more")).texts,
              pageTexts(QStringLiteral("p3"), 1, 1));
    EXPECT_EQ(follow(QStringLiteral("p3"), 50, QStringLiteral("翻页|下一页")).texts,
              pageTexts(QStringLiteral("p3"), 1, 3));

    // A further page that cannot be fetched fails the chapter; one that is not there ends it.
    server.setRoute(QStringLiteral("/broken/2.html"), 503, "busy");
    const ChapterTexts broken = follow(QStringLiteral("broken"), 50);
    EXPECT_EQ(broken.failed, QStringList{server.url(QStringLiteral("/broken/2.html"))});
    server.setRoute(QStringLiteral("/gone/3.html"), 404, "");
    const ChapterTexts gone = follow(QStringLiteral("gone"), 50);
    EXPECT_TRUE(gone.failed.isEmpty());
    EXPECT_EQ(gone.texts, pageTexts(QStringLiteral("gone"), 1, 2));
    // Nor is a page without the chapter's text (a "this was the last chapter" notice).
    server.setRoute(QStringLiteral("/notice/3.html"), 200,
                    "<p>已是最后一章</p><a href=\"4.html\">下一页</a>");
    const ChapterTexts notice = follow(QStringLiteral("notice"), 50);
    EXPECT_EQ(notice.texts, pageTexts(QStringLiteral("notice"), 1, 2));
    EXPECT_EQ(notice.urls.size(), 2);
    EXPECT_EQ(server.requestCount(QStringLiteral("/notice/4.html")), 0);
}

TEST_F(LinkedSite, CaptureWritesEveryPageAndStopsAtTheNextChapter)
{
    QTemporaryDir dir;
    CaptureRuleList rules;
    rules.ContentModel = 2;
    rules.ContentAttrName = QStringLiteral("id");
    rules.ContentAttrValue = QStringLiteral("content");
    rules.ContentCode = QStringLiteral("UTF-8");
    rules.ContentPage = 50;
    rules.PageModel = INT_PAGE_MODEL_NEXT_LINK;
    rules.save = dir.path();
    rules.code = QStringLiteral("UTF-8");
    rules.contentsUrl = server.url(QStringLiteral("/toc/"));
    rules.timeout = 5;
    rules.tries = 0;
    const CaptureRuleList one =
        rules.forChapter(QStringLiteral("1 甲.txt"), server.url(QStringLiteral("/other/1.html")));
    ASSERT_TRUE(captureChapter(server.url(QStringLiteral("/chapter/1.html")), one).ok);
    EXPECT_EQ(getTextfileContent(QDir(dir.path()).filePath(one.filename), QStringLiteral("UTF-8")),
              QStringLiteral("\nchapter第1页的正文。\n\nchapter第2页的正文。"));
    const CaptureRuleList five = rules.forChapter(QStringLiteral("2 乙.txt"));
    ASSERT_TRUE(captureChapter(server.url(QStringLiteral("/p5/1.html")), five).ok);
    EXPECT_EQ(getTextfileContent(QDir(dir.path()).filePath(five.filename), QStringLiteral("UTF-8")),
              pageTexts(QStringLiteral("p5"), 1, 5).join(u'\n'));
}

namespace {

// Contents over three pages (/toc/, /toc/2.html, /toc/3.html) of four chapters each, with the
// three latest chapters above the list on every page, as many sites show them.
class PagedContents : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int p = 1; p <= 3; ++p) {
            QString html =
                QStringLiteral("<html><body><h1>%1</h1><dl><dt>最新章节</dt>")
                    .arg(p == 1 ? QStringLiteral("长书") : QStringLiteral("长书（第%1页）").arg(p));
            for (int n = 12; n >= 10; --n)
                html += QStringLiteral("<dd><a href=\"/b/%1.html\">第%1章</a></dd>").arg(n);
            html += QStringLiteral("<dt>正文</dt>");
            for (int n = (p - 1) * 4 + 1; n <= p * 4; ++n)
                html += QStringLiteral("<dd><a href=\"/b/%1.html\">第%1章</a></dd>").arg(n);
            html += QStringLiteral("</dl><div class=\"pages\">");
            if (p > 1)
                html += QStringLiteral("<a href=\"%1\">上一页</a>")
                            .arg(p == 2 ? QStringLiteral("/toc/") : QStringLiteral("2.html"));
            if (p < 3)
                html += QStringLiteral("<a href=\"/toc/%1.html\">下一页</a>").arg(p + 1);
            else
                html += QStringLiteral("<a href=\"/toc/\">下一页</a>"); // some sites wrap round
            html += QStringLiteral("</div></body></html>");
            server.setRoute(p == 1 ? QStringLiteral("/toc/") : QStringLiteral("/toc/%1.html").arg(p), 200,
                            html.toUtf8(), "text/html; charset=utf-8");
        }
        ASSERT_TRUE(server.start());
    }
    static ContentsRule rule(const QString &nextText)
    {
        ContentsRule r;
        r.name = QStringLiteral("dd");
        r.bookTag = QStringLiteral("h1");
        r.nextText = nextText;
        return r;
    }
    tess::test::TestServer server;
};

} // namespace

TEST_F(PagedContents, JoinedInOrderEachPageOnce)
{
    const ContentsPage page = readContentsPage(server.url(QStringLiteral("/toc/")), QStringLiteral("UTF-8"),
                                               rule(QStringLiteral("下一页")), 5, 0);
    ASSERT_TRUE(page.fetched);
    EXPECT_EQ(page.pages, 3);
    EXPECT_TRUE(page.failed.isEmpty());
    EXPECT_FALSE(page.capped);
    EXPECT_EQ(page.book, QStringLiteral("长书"));
    QStringList names, links;
    for (int n = 1; n <= 12; ++n) {
        names.append(QStringLiteral("第%1章").arg(n));
        links.append(server.url(QStringLiteral("/b/%1.html").arg(n)));
    }
    EXPECT_EQ(page.chapters.names, names);
    EXPECT_EQ(page.chapters.links, links);
    EXPECT_EQ(page.all.links.size(), 3 * 7);
    for (const QString path : {"/toc/", "/toc/2.html", "/toc/3.html"})
        EXPECT_EQ(server.requestCount(path), 1) << path.toStdString();

    // Without a next text the first page alone, its repeats kept as on any single page.
    const ContentsPage single =
        readContentsPage(server.url(QStringLiteral("/toc/")), QStringLiteral("UTF-8"), rule(QString()), 5, 0);
    EXPECT_EQ(single.pages, 1);
    EXPECT_EQ(single.chapters.links.size(), 7);
    EXPECT_EQ(server.requestCount(QStringLiteral("/toc/2.html")), 1);
}

TEST_F(PagedContents, PageThatFailsEndsTheReadingAndSaysSo)
{
    server.setRoute(QStringLiteral("/toc/3.html"), 500, "");
    const ContentsPage page = readContentsPage(server.url(QStringLiteral("/toc/")), QStringLiteral("UTF-8"),
                                               rule(QStringLiteral("下一页")), 5, 0);
    ASSERT_TRUE(page.fetched);
    EXPECT_EQ(page.pages, 2);
    EXPECT_EQ(page.failed, QStringList{server.url(QStringLiteral("/toc/3.html"))});
    EXPECT_EQ(page.chapters.links.size(), 8 + 3);
}

TEST(PagedContentsCap, EndlessNextLinksStopAtTheCap)
{
    tess::test::TestServer server;
    server.setFallback([](const TestRequest &request) {
        const int p = QString::fromUtf8(request.path).section(u'/', -1).section(u'.', 0, 0).toInt();
        TestRoute route;
        route.body =
            QStringLiteral("<dd><a href=\"/b/%1.html\">第%1章</a></dd><a href=\"/toc/%2.html\">下一页</a>")
                .arg(p)
                .arg(p + 1)
                .toUtf8();
        return route;
    });
    ASSERT_TRUE(server.start());
    ContentsRule rule;
    rule.name = QStringLiteral("dd");
    rule.nextText = QStringLiteral("下一页");
    const ContentsPage page =
        readContentsPage(server.url(QStringLiteral("/toc/1.html")), QStringLiteral("UTF-8"), rule, 5, 0);
    EXPECT_EQ(page.pages, INT_MAX_CONTENTS_PAGES);
    EXPECT_TRUE(page.capped);
    EXPECT_EQ(page.chapters.links.size(), INT_MAX_CONTENTS_PAGES);
    EXPECT_EQ(server.totalRequests(), INT_MAX_CONTENTS_PAGES);
}

TEST(PagedContentsCap, HugePagesStopAtTheLinkCap)
{
    constexpr int kLinksPerPage = 25000;
    tess::test::TestServer server;
    server.setFallback([](const TestRequest &request) {
        const int p = QString::fromUtf8(request.path).section(u'/', -1).section(u'.', 0, 0).toInt();
        QByteArray body;
        body.reserve(kLinksPerPage * 24);
        for (int i = 0; i < kLinksPerPage; ++i)
            body += "<a href=\"/b/" + QByteArray::number(p) + '_' + QByteArray::number(i) + "\">c</a>";
        body += "<b><a href=\"/toc/" + QByteArray::number(p + 1) + ".html\">下一页</a></b>";
        TestRoute route;
        route.body = body;
        return route;
    });
    ASSERT_TRUE(server.start());
    ContentsRule rule;
    rule.name = QStringLiteral("a");
    rule.nextText = QStringLiteral("下一页");
    const ContentsPage page =
        readContentsPage(server.url(QStringLiteral("/toc/1.html")), QStringLiteral("UTF-8"), rule, 15, 0);
    const int pages = int((INT_MAX_CONTENTS_LINKS + kLinksPerPage + 1 - 1) / (kLinksPerPage + 1));
    EXPECT_EQ(page.pages, pages);
    EXPECT_TRUE(page.capped);
    EXPECT_EQ(server.totalRequests(), pages);
}
