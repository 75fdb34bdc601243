#include "web/cssselector.h"

#include "web/htmltree.h"

#include <gtest/gtest.h>

using namespace tess;

namespace {

// Every element of interest has an id; the expected answers name them in document order.
const char kPage[] = R"html(<!DOCTYPE html><html><head><title>t</title></head><body>
<div id="wrap" class="box main" lang="zh-CN">
<h1 id="h">书名</h1>
<dl id="list" class="chapter-list">
<dt id="dt1">最新章节</dt>
<dd id="n1"><a id="na1" href="/1/9.html">第九章</a></dd>
<dt id="dt2">正文</dt>
<dd id="c1" class="odd"><a id="a1" class="chapter-li-a" href="/1/1.html">第一章</a></dd>
<dd id="c2"><a id="a2" class="chapter-li-a" href="javascript:void(0)">第二章</a></dd>
<dd id="c3" class="odd"><a id="a3" class="chapter-li-a vip" href="/1/3.HTML" title="Chapter Three">第三章</a></dd>
<dd id="c4"><span id="s4"></span></dd>
</dl>
<ul id="u1"><li id="l1">x</li></ul>
<ul id="u2"><li id="l2"><a id="b1" href="/p/1">1</a></li><li id="l3"><a id="b2" href="/p/2" rel="next prev">2</a></li><li id="l4"><!-- c --></li></ul>
<p id="p1" data-x="" data-lang="en-US">text</p>
<p id="p2" data-lang="en">more</p>
</div>
</body></html>)html";

QString selected(const HtmlDocument &doc, const QString &selector)
{
    const CssSelector css(selector);
    if (!css.isValid())
        return QStringLiteral("error: ") + css.error();
    QStringList out;
    for (const HtmlNode *n : css.select(doc)) {
        const QString id = n->attributeValue(QStringLiteral("id"));
        out.append(id.isEmpty() ? n->name : id);
    }
    return out.join(u' ');
}

struct Case {
    const char *selector;
    const char *expected;
};

TEST(CssSelector, MatchesTheElementsABrowserWould)
{
    const HtmlDocumentPtr doc = parseHtml(QString::fromUtf8(kPage));
    const Case cases[] = {
        // type, universal, id, class
        {"dd", "n1 c1 c2 c3 c4"},
        {"DD", "n1 c1 c2 c3 c4"},
        {"#list *", "dt1 n1 na1 dt2 c1 a1 c2 a2 c3 a3 c4 s4"},
        {"#list", "list"},
        {"DIV#wrap", "wrap"},
        {"#WRAP", ""},
        {"#\\77 rap", "wrap"},
        {".odd", "c1 c3"},
        {"a.chapter-li-a.vip", "a3"},
        {".Odd", ""},
        // attributes
        {"[title]", "a3"},
        {"[data-x]", "p1"},
        {"[data-x='']", "p1"},
        {"a[HREF='/p/1']", "b1"},
        {"[href=\"/1/1.html\"]", "a1"},
        {"[href=\"/1/1.HTML\" i]", "a1"},
        {"[class=\"chapter-li-a vip\"]", "a3"},
        {"[class~=vip]", "a3"},
        {"[class~=chapter-li]", ""},
        {"[rel~=next]", "b2"},
        {"[lang|=zh]", "wrap"},
        {"[data-lang|=en]", "p1 p2"},
        {"[href^='/1/']", "na1 a1 a3"},
        {"[href$='.html']", "na1 a1"},
        {"[href$='.html' i]", "na1 a1 a3"},
        {"[href$='.html' s]", "na1 a1"},
        {"[href*=javascript]", "a2"},
        {"[href^='']", ""},
        {"[title*='three' i]", "a3"},
        // combinators
        {"dl > dd > a", "na1 a1 a2 a3"},
        {"#wrap>h1", "h"},
        {"body a", "na1 a1 a2 a3 b1 b2"},
        {"body > a", ""},
        {"dt + dd", "n1 c1"},
        {"dt ~ dd", "n1 c1 c2 c3 c4"},
        {"dt ~ dd ~ dd", "c1 c2 c3 c4"},
        {"#dt2 ~ dd a", "a1 a2 a3"},
        {"dt:not(:first-child) + dd a", "a1"},
        {"ul li:nth-child(2) a", "b2"},
        // structural pseudo-classes
        {"dd:first-child", ""},
        {"dt:first-child", "dt1"},
        {"li:last-child", "l1 l4"},
        {"li:only-child", "l1"},
        {"dd:nth-child(2)", "n1"},
        {"dd:nth-child(odd)", "c2 c4"},
        {"dd:nth-child(EVEN)", "n1 c1 c3"},
        {"dd:nth-child(2n+4)", "c1 c3"},
        {"dd:nth-child( 2n + 4 )", "c1 c3"},
        {"dd:nth-child(-n+4)", "n1 c1"},
        {"dd:nth-child(n)", "n1 c1 c2 c3 c4"},
        {"dd:nth-child(0n+5)", "c2"},
        {"dd:nth-last-child(1)", "c4"},
        {"dd:nth-of-type(2)", "c1"},
        {"dd:nth-of-type(3n)", "c2"},
        {"dd:nth-last-of-type(2)", "c3"},
        {"dd:first-of-type", "n1"},
        {"dd:last-of-type", "c4"},
        {"p:only-of-type", ""},
        {"h1:only-of-type", "h"},
        {":empty", "s4 l4"}, // a comment leaves an element empty
        {":root", "html"},
        // :not, :is, :where and lists: document order, each element once
        {"a:not([href^='javascript:'])", "na1 a1 a3 b1 b2"},
        {"a:not(.vip, [href^=javascript])", "na1 a1 b1 b2"},
        {"a:not(dd > a)", "b1 b2"},
        {":is(h1, dt)", "h dt1 dt2"},
        {":where(#u1, #u2) > li", "l1 l2 l3 l4"},
        {"h1, #list dt", "h dt1 dt2"},
        {"dd, dd a, .odd", "n1 na1 c1 a1 c2 a2 c3 a3 c4"},
        {"第一章", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(selected(*doc, QString::fromUtf8(c.selector)).toStdString(), std::string(c.expected)) << c.selector;
}

TEST(CssSelector, FirstIsTheFirstInDocumentOrder)
{
    const HtmlDocumentPtr doc = parseHtml(QString::fromUtf8(kPage));
    const HtmlNode *first = CssSelector(QStringLiteral("#c3 a, dt")).first(*doc);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->attributeValue(QStringLiteral("id")), QStringLiteral("dt1"));
    EXPECT_EQ(CssSelector(QStringLiteral("table")).first(*doc), nullptr);
    EXPECT_EQ(CssSelector(QStringLiteral("dd >")).first(*doc), nullptr);
}

TEST(CssSelector, SaysWhereASelectorFails)
{
    const Case cases[] = {
        {"", "CSS选择器为空"},
        {"   ", "CSS选择器为空"},
        {"dd >", "CSS选择器第5个字符处缺少选择器"},
        {"dd,,a", "CSS选择器第4个字符处缺少选择器"},
        {"> a", "CSS选择器第1个字符处缺少选择器"},
        {"a[href", "CSS选择器第2个字符处的“[”没有对应的“]”"},
        {"a[href=]", "CSS选择器第8个字符处有无法识别的“]”"},
        {"a[href='x]", "CSS选择器第8个字符处的引号没有结束"},
        {"a[href=.html]", "CSS选择器第8个字符处有无法识别的“.”"},
        {"a[x=y z]", "CSS选择器第7个字符处的属性标志“z”无法识别（只能是 i 或 s）"},
        {"a:hover", "CSS选择器第2个字符处的“:hover”不受支持"},
        {"a:has(b)", "CSS选择器第2个字符处的“:has”不受支持"},
        {"p::before", "CSS选择器第2个字符处的伪元素“::before”不受支持"},
        {"p:after", "CSS选择器第2个字符处的伪元素“:after”不受支持"},
        {"li:nth-child(2x)", "CSS选择器第14个字符处的“2x”不是有效的 an+b 写法"},
        {"li:nth-child(2", "CSS选择器第14个字符处的“(”没有对应的“)”"},
        {"li:nth-child", "CSS选择器第13个字符处的“:nth-child”后面缺少括号"},
        {"li:first-child(1)", "CSS选择器第15个字符处的“:first-child”后面不能有括号"},
        {"a:not()", "CSS选择器第7个字符处缺少选择器"},
        {"a:not(b", "CSS选择器第8个字符处意外结束"},
        {"div{", "CSS选择器第4个字符处有无法识别的“{”"},
        {"svg|rect", "CSS选择器第4个字符处的命名空间“|”不受支持"},
        {"书名 {", "CSS选择器第4个字符处有无法识别的“{”"}, // characters, not bytes
        {"#", "CSS选择器第2个字符处意外结束"},
        {".1a", "CSS选择器第2个字符处有无法识别的“1”"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cssSelectorError(QString::fromUtf8(c.selector)).toStdString(), std::string(c.expected)) << c.selector;
    EXPECT_EQ(cssSelectorError(QStringLiteral("#list > dd:nth-of-type(2n+1) a[href$='.html' i]")), QString());
}

TEST(CssSelector, RefusesSelectorsBeyondItsBounds)
{
    QString parts = QStringLiteral("a");
    for (int i = 1; i < INT_MAX_CSS_SELECTOR_PARTS; ++i)
        parts += QStringLiteral(" a");
    EXPECT_EQ(cssSelectorError(parts), QString());
    EXPECT_EQ(cssSelectorError(parts + QStringLiteral(" a")),
              QStringLiteral("CSS选择器的组成部分过多（超过%1个）").arg(INT_MAX_CSS_SELECTOR_PARTS));
    EXPECT_EQ(cssSelectorError(QString(INT_MAX_CSS_SELECTOR_LENGTH + 1, u'a')),
              QStringLiteral("CSS选择器过长（超过%1个字符）").arg(INT_MAX_CSS_SELECTOR_LENGTH));
}

TEST(CssSelector, DeepNestingAndLongSiblingRunsStayCorrect)
{
    // Descendant and sibling combinators on a deep chain and a long list: the answers kept per
    // element must give what matching each element afresh would.
    QString deep;
    for (int i = 0; i < 400; ++i)
        deep += i % 2 ? QStringLiteral("<span>") : QStringLiteral("<div>");
    deep += QStringLiteral("<b>x</b>");
    const HtmlDocumentPtr deepDoc = parseHtml(deep);
    EXPECT_EQ(CssSelector(QStringLiteral("div span div span b")).select(*deepDoc).size(), 1);
    EXPECT_EQ(CssSelector(QStringLiteral("body div > span > div > b")).select(*deepDoc).size(), 0);
    EXPECT_EQ(CssSelector(QStringLiteral("div div")).select(*deepDoc).size(), 199);

    QString list = QStringLiteral("<ul>");
    for (int i = 0; i < 3000; ++i)
        list += i == 1000 ? QStringLiteral("<li class=\"mark\">m</li>") : QStringLiteral("<li>x</li>");
    list += QStringLiteral("</ul>");
    const HtmlDocumentPtr listDoc = parseHtml(list);
    EXPECT_EQ(CssSelector(QStringLiteral(".mark ~ li")).select(*listDoc).size(), 1999);
    EXPECT_EQ(CssSelector(QStringLiteral("li ~ .mark ~ li ~ li")).select(*listDoc).size(), 1998);
    EXPECT_EQ(CssSelector(QStringLiteral("li:nth-last-child(-n+10)")).select(*listDoc).size(), 10);

    // Children of many names: places among those of one name stay right however many names there are.
    QString names = QStringLiteral("<div id=\"d\">");
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 40; ++i)
            names += QStringLiteral("<x-%1 class=\"r%2\"></x-%1>").arg(i).arg(round);
    }
    const HtmlDocumentPtr namesDoc = parseHtml(names + QStringLiteral("</div>"));
    const QList<const HtmlNode *> second = CssSelector(QStringLiteral("#d > :nth-of-type(2)")).select(*namesDoc);
    EXPECT_EQ(second.size(), 40);
    EXPECT_EQ(CssSelector(QStringLiteral("#d > .r1:nth-of-type(2)")).select(*namesDoc), second);
    EXPECT_EQ(CssSelector(QStringLiteral("#d > .r2:last-of-type")).select(*namesDoc).size(), 40);
    EXPECT_EQ(CssSelector(QStringLiteral("#d > :only-of-type, #d > .r0:not(:first-of-type)")).select(*namesDoc).size(), 0);
}

TEST(CssIdentifier, EscapesWhatCannotStandInAnIdentifier)
{
    const Case cases[] = {
        {"list", "list"},   {"1234", "\\31 234"},   {"-1x", "-\\31 x"},      {"-", "\\-"},
        {"a b", "a\\ b"},   {"a.b:c", "a\\.b\\:c"}, {"正文", "正文"},        {"a_b-c", "a_b-c"},
        {"x\ty", "x\\9 y"}, {"#id", "\\#id"},       {"a'b\"c", "a\\'b\\\"c"},
    };
    for (const Case &c : cases) {
        const QString written = cssIdentifier(QString::fromUtf8(c.selector));
        EXPECT_EQ(written, QString::fromUtf8(c.expected)) << c.selector;
        // Read back as an id, the written form names the same text again.
        const QString page = QStringLiteral("<p id=\"%1\">x</p>").arg(QString::fromUtf8(c.selector).toHtmlEscaped());
        EXPECT_EQ(CssSelector(u'#' + written).select(*parseHtml(page)).size(), 1) << c.selector;
    }
}

// The copied selector of every element of a page matches that element alone.
void expectUniqueSelectors(const QString &html)
{
    const HtmlDocumentPtr doc = parseHtml(html);
    int elements = 0;
    for (const HtmlNode *n : doc->nodes()) {
        if (!n->isElement())
            continue;
        ++elements;
        const QString selector = uniqueSelector(*doc, n);
        const QList<const HtmlNode *> found = CssSelector(selector).select(*doc);
        EXPECT_TRUE(found.size() == 1 && found.first() == n)
            << selector.toStdString() << " for " << n->name.toStdString() << " matches " << found.size();
    }
    EXPECT_GT(elements, 3);
}

TEST(UniqueSelector, MatchesTheElementItWasTakenFromAlone)
{
    expectUniqueSelectors(QString::fromUtf8(kPage));
    // Repeated ids, classes shared by siblings, lists without any id or class.
    expectUniqueSelectors(QStringLiteral(
        "<div id=\"x\"><p id=\"x\" class=\"a b\">1</p><p class=\"a\">2</p><p class=\"b\">3</p><p class=\"a b\">4</p>"
        "<p>5</p></div><div id=\"x\"><p class=\"a b c\">6</p></div>"));
    QString table = QStringLiteral("<table>");
    for (int r = 0; r < 4; ++r) {
        table += QStringLiteral("<tr>");
        for (int c = 0; c < 3; ++c)
            table += QStringLiteral("<td><a href=\"/%1/%2.html\">%1-%2</a></td>").arg(r).arg(c);
        table += QStringLiteral("</tr>");
    }
    expectUniqueSelectors(table + QStringLiteral("</table>"));
    // Tag names written with a NUL (U+FFFD in HTML, as CSS writes it) and quotes.
    const char withNul[] = "<ul><li\0\"x\">a</li><li\0\"x\">b</li><p>c</p></ul>";
    expectUniqueSelectors(QString::fromUtf8(QByteArray(withNul, sizeof withNul - 1)));
    // Ids and classes that need escapes.
    expectUniqueSelectors(QStringLiteral("<ul><li id=\"1\">a</li><li class=\"2x y:z\">b</li><li class=\"2x\">c</li>"
                                         "<li id=\"a b\">d</li></ul>"));
}

TEST(UniqueSelector, IsShortWhereThePageAllows)
{
    const HtmlDocumentPtr doc = parseHtml(QString::fromUtf8(kPage));
    auto copied = [&](const char *id) {
        for (const HtmlNode *n : doc->nodes()) {
            if (n->isElement() && n->attributeValue(QStringLiteral("id")) == QString::fromUtf8(id))
                return uniqueSelector(*doc, n);
        }
        return QString();
    };
    EXPECT_EQ(copied("a1"), QStringLiteral("#a1"));
    const HtmlDocumentPtr plain = parseHtml(QStringLiteral(
        "<div id=\"list\"><dl><dd><a href=\"1\">1</a></dd><dd class=\"new\"><a href=\"2\">2</a></dd>"
        "<dd><a href=\"3\">3</a></dd></dl></div>"));
    QStringList got;
    for (const HtmlNode *n : plain->nodes()) {
        if (n->isElement() && n->name == QLatin1String("a"))
            got.append(uniqueSelector(*plain, n));
    }
    EXPECT_EQ(got, QStringList({QStringLiteral("dd:nth-of-type(1) > a"), QStringLiteral("dd.new > a"),
                                QStringLiteral("dd:nth-of-type(3) > a")}));
    EXPECT_EQ(uniqueSelector(*plain, plain->root()), QString());
}

} // namespace
