#include "capture/contents.h"

#include <gtest/gtest.h>

using namespace tess;

namespace {
const QString kBase = QStringLiteral("http://127.0.0.1:8080/book/12/");

// A contents page as novel sites write it: the latest chapters above the whole list, so links
// repeat; names broken over lines; an entry without a link.
const QString kContents = QStringLiteral("<html><head><title>雪中悍刀行最新章节</title></head><body>"
                                         "<div id=\"info\"><h1>雪中悍刀行</h1><p>作者：烽火戏诸侯</p></div>"
                                         "<div id=\"list\"><dl>"
                                         "<dt>最新章节</dt>"
                                         "<dd><a href=\"3.html\">第三章 白狐儿脸</a></dd>"
                                         "<dt>正文</dt>"
                                         "<dd><a href=\"1.html\">第一章\r\n  小二上酒</a></dd>"
                                         "<dd><a href=\"2.html\">第二章 老黄</a></dd>"
                                         "<dd><a href=\"3.html\">第三章 白狐儿脸</a></dd>"
                                         "<dd>敬请期待</dd>"
                                         "<dd><a href=\"/book/12/4.html\"> 第四章 </a></dd>"
                                         "</dl></div></body></html>");
} // namespace

TEST(Contents, DdListFindsLinksDownwards)
{
    const ChapterHyperlinks c = getChapterHyperlinks(kContents, kBase, 0, QStringLiteral("dd"), {}, {}, 0);
    EXPECT_EQ(c.names, (QStringList{QStringLiteral("第三章 白狐儿脸"), QStringLiteral("第一章  小二上酒"),
                                    QStringLiteral("第二章 老黄"), QStringLiteral("第三章 白狐儿脸"),
                                    QStringLiteral(" 第四章 ")}));
    EXPECT_EQ(c.links, (QStringList{kBase + QStringLiteral("3.html"), kBase + QStringLiteral("1.html"),
                                    kBase + QStringLiteral("2.html"), kBase + QStringLiteral("3.html"),
                                    kBase + QStringLiteral("4.html")}));
}

TEST(Contents, SelectionModels)
{
    struct Case {
        const char *what;
        QString html;
        int model;
        QString name, attr, value;
        int regular;
        QStringList names, links;
    };
    const Case cases[] = {
        {"links themselves (own href)",
         kContents,
         4,
         {},
         {},
         QStringLiteral("^[0-9]+\\.html$"),
         1,
         {QStringLiteral("第三章 白狐儿脸"), QStringLiteral("第一章  小二上酒"),
          QStringLiteral("第二章 老黄"), QStringLiteral("第三章 白狐儿脸")},
         {kBase + "3.html", kBase + "1.html", kBase + "2.html", kBase + "3.html"}},
        {"text keyword finds the enclosing link",
         kContents,
         5,
         {},
         {},
         QStringLiteral("第二章"),
         1,
         {QStringLiteral("第二章 老黄")},
         {kBase + "2.html"}},
        {"empty href searches down",
         QStringLiteral("<p class=\"c\" href=\"\"><a href=\"x.html\">甲</a></p>"),
         2,
         {},
         QStringLiteral("class"),
         QStringLiteral("c"),
         0,
         {QStringLiteral("甲")},
         {kBase + "x.html"}},
        {"empty href of a link searches up",
         QStringLiteral("<a href=\"up.html\"><span><b href=\"\">乙</b></span></a>"),
         0,
         QStringLiteral("b"),
         {},
         {},
         0,
         {QStringLiteral("乙")},
         {kBase + "up.html"}},
        {"no link anywhere is left out",
         QStringLiteral("<ul><li>丙</li><li><a href=\"d.html\">丁</a></li></ul>"),
         0,
         QStringLiteral("li"),
         {},
         {},
         0,
         {QStringLiteral("丁")},
         {kBase + "d.html"}},
        {"nothing selected", kContents, 0, QStringLiteral("DD"), {}, {}, 0, {}, {}},
    };
    for (const Case &c : cases) {
        const ChapterHyperlinks r =
            getChapterHyperlinks(c.html, kBase, c.model, c.name, c.attr, c.value, c.regular);
        EXPECT_EQ(r.names, c.names) << c.what;
        EXPECT_EQ(r.links, c.links) << c.what;
    }
}

TEST(Contents, BookName)
{
    struct Case {
        const char *what;
        QString html, name, attr, value, expected;
    };
    const Case cases[] = {
        {"h2 missing, h1 holds the name", kContents, "h2", {}, {}, QStringLiteral("雪中悍刀行")},
        {"h2 of blanks: no fallback", QStringLiteral("<h2>  </h2><h1>甲</h1>"), "h2", {}, {}, QString()},
        {"empty h2 and h1, h3 holds it",
         QStringLiteral("<h2></h2><h1></h1><h3> 乙 </h3>"),
         "h2",
         {},
         {},
         QStringLiteral("乙")},
        {"h1 rule does not fall back", QStringLiteral("<h3>丙</h3>"), "h1", {}, {}, QString()},
        {"empty rule", kContents, {}, {}, {}, QString()},
        {"tag and attribute without value use the tag",
         QStringLiteral("<p>x</p><h1 class=\"t\">丁</h1>"),
         "h1",
         "id",
         {},
         QStringLiteral("丁")},
        {"attribute and value",
         QStringLiteral("<div id=\"bookname\">\n 戊 \n</div>"),
         {},
         "id",
         "bookname",
         QStringLiteral("戊")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(getBookName(c.html, c.name, c.attr, c.value), c.expected) << c.what;
}

TEST(Contents, SelectorRulesGiveWhatTheModelRulesGive)
{
    struct Case {
        QString html;
        int model;
        QString name, attr, value;
        int regular;
        const char *selector;
    };
    const QString classed = QStringLiteral("<p class=\"c\" href=\"\"><a href=\"x.html\">甲</a></p>"
                                           "<p class=\"c d\"><a href=\"y.html\">乙</a></p><p><a href=\"z.html\">丙</a></p>");
    const Case cases[] = {
        {kContents, 0, QStringLiteral("dd"), {}, {}, 0, "dd"},
        {kContents, 0, QStringLiteral("dd"), {}, {}, 0, "#list dl > dd"},
        {kContents, 0, QStringLiteral("a"), {}, {}, 0, "a"},
        {kContents, 1, {}, QStringLiteral("href"), {}, 0, "[href]"},
        {classed, 2, {}, QStringLiteral("class"), QStringLiteral("c"), 0, ".c"},
        {classed, 3, QStringLiteral("p"), QStringLiteral("class"), QStringLiteral("c d"), 0, "p[class='c d']"},
        {kContents, 4, {}, {}, QStringLiteral("^[0-9]+\\.html$"), 1, "a:not([href^='/'])"},
        {kContents, 4, {}, {}, QStringLiteral("/book/12/4.html"), 0, "a[href='/book/12/4.html']"},
        {kContents, 5, {}, {}, QStringLiteral("第二章"), 1, "dd:nth-of-type(3)"},
    };
    for (const Case &c : cases) {
        const ChapterHyperlinks byModel = getChapterHyperlinks(c.html, kBase, c.model, c.name, c.attr, c.value, c.regular);
        const ChapterHyperlinks bySelector =
            getChapterHyperlinks(c.html, kBase, 6, {}, {}, QString::fromUtf8(c.selector), 0);
        EXPECT_FALSE(byModel.links.isEmpty()) << c.selector;
        EXPECT_EQ(bySelector.names, byModel.names) << c.selector;
        EXPECT_EQ(bySelector.links, byModel.links) << c.selector;
    }
}

TEST(Contents, ASelectorTakesEveryLinkInsideItsMatchesOnce)
{
    const QString html = QStringLiteral("<div id=\"list\"><dl><dd><a href=\"1.html\">一</a><a name=\"x\">锚</a></dd>"
                                        "<dd><a href=\" \">空</a><b><a href=\"2.html\">二</a></b></dd></dl></div>"
                                        "<p><a href=\"3.html\">三</a><a href=\"javascript:void(0)\">加入书架</a></p>");
    struct Case {
        const char *selector;
        QStringList names;
        int notChapters; // links that lead to no page: left out and counted, as for every rule
    };
    const Case cases[] = {
        // Nested and repeated matches give each link once, in document order.
        {"dd, dd a, #list, dl", {QStringLiteral("一"), QStringLiteral("二")}, 1},
        {"p, dd:last-child", {QStringLiteral("二"), QStringLiteral("三")}, 2},
        {"a", {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")}, 2},
        {"b", {QStringLiteral("二")}, 0},
        {"table", {}, 0},
        {"dd >", {}, 0}, // does not parse: nothing
    };
    for (const Case &c : cases) {
        const ChapterHyperlinks r = getChapterHyperlinks(html, kBase, 6, {}, {}, QString::fromUtf8(c.selector), 0);
        EXPECT_EQ(r.names, c.names) << c.selector;
        EXPECT_EQ(r.links.size(), r.names.size()) << c.selector;
        EXPECT_EQ(r.notChapters, c.notChapters) << c.selector;
    }
}

TEST(Contents, BookNameBySelector)
{
    const HtmlDocumentPtr doc = parseHtml(kContents);
    struct Case {
        const char *selector;
        QString expected;
    };
    const Case cases[] = {
        {"#info h1", QStringLiteral("雪中悍刀行")},
        {"#info > *", QStringLiteral("雪中悍刀行")}, // the first match
        {"#info p, h1", QStringLiteral("雪中悍刀行")},
        {"#info p", QStringLiteral("作者：烽火戏诸侯")},
        {"h2", QString()}, // no falling back to h1 as the tag rule "h2" does
        {"h1:hover", QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(bookNameByRule(*doc, 6, QStringLiteral("h2"), {}, QString::fromUtf8(c.selector)), c.expected)
            << c.selector;
    EXPECT_EQ(bookNameByRule(*doc, 0, QStringLiteral("h2"), {}, {}), QStringLiteral("雪中悍刀行"));
}

TEST(Contents, CleanRepeat)
{
    EXPECT_EQ(stringListCleanRepeat({"111", "2222", "3333", "4444", "111", "2222", "555"}),
              (QStringList{"111", "2222", "3333", "4444", "555"}));
    EXPECT_EQ(stringListCleanRepeat({"a", "A", "a ", "a"}), (QStringList{"a", "A", "a "}));
}
