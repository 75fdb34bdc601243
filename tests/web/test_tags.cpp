#include "web/tags.h"

#include <gtest/gtest.h>

using namespace tess;

namespace {

// Names of selected elements, or the text of selected text nodes, in order.
QStringList describe(const TagSelection &s)
{
    QStringList out;
    for (const HtmlNode *n : s.nodes)
        out.append(n->isText() ? n->text : n->name + u'#' + n->attributeValue(QStringLiteral("id")));
    return out;
}

QStringList select(const char *html, int model, const char *name, const char *attrs, const char *value,
                   int regular = 0)
{
    return describe(getTagsFromHTML(QString::fromUtf8(html), model, QString::fromUtf8(name),
                                    QString::fromUtf8(attrs), QString::fromUtf8(value), regular));
}

QStringList ids(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *s : list)
        out.append(QString::fromUtf8(s));
    return out;
}

const char kContents[] = R"(<html><body>
<div id="d1" class="content"><div id="d2" class="content main">
<dl id="list"><dt id="t">正文</dt>
<dd id="c1"><a id="a1" href="/book/1.html">第一章</a></dd>
<dd id="c2"><a id="a2" href="/book/2.html">第一章 重逢</a></dd>
<dd id="c3"><a id="a3" href="/book/3.html" data-x="">第三章</a></dd>
</dl></div></div>
<div id="d3" class="contents"><!--第一章--></div>
<link id="l1" rel="stylesheet next" href="/book/1.html/style.css"><map><area id="r1" href="/book/area"></map>
<p id="p1" title="第一章">x</p>
</body></html>)";

TEST(Selection, ByTagName)
{
    EXPECT_EQ(select(kContents, 0, "dd", "", ""), ids({"dd#c1", "dd#c2", "dd#c3"}));
    EXPECT_EQ(select(kContents, 0, "DD", "", ""), QStringList()); // names are lower case in the tree
    EXPECT_EQ(select(kContents, 0, "div", "", ""), ids({"div#d1", "div#d2", "div#d3"})); // outer before inner
    EXPECT_EQ(select(kContents, 0, "", "", ""), QStringList());
}

TEST(Selection, ByAttributeName)
{
    EXPECT_EQ(select(kContents, 1, "", "data-x", ""), ids({"a#a3"})); // an empty value counts
    EXPECT_EQ(select(kContents, 1, "", "title", ""), ids({"p#p1"}));
    EXPECT_EQ(select(kContents, 1, "", "TITLE", ""), QStringList());
}

TEST(Selection, ByAttributeAndValue)
{
    // Flag off: the value or one word of a word list, exactly.
    EXPECT_EQ(select(kContents, 2, "", "class", "content"), ids({"div#d1", "div#d2"}));
    EXPECT_EQ(select(kContents, 2, "", "class", "content main"), ids({"div#d2"})); // all words joined
    EXPECT_EQ(select(kContents, 2, "", "class", "main content"), QStringList());
    EXPECT_EQ(select(kContents, 2, "", "class", "Content"), QStringList());
    EXPECT_EQ(select(kContents, 2, "", "rel", "next"), ids({"link#l1"}));
    // Flag on: the expression is searched for.
    EXPECT_EQ(select(kContents, 2, "", "class", "content", 1), ids({"div#d1", "div#d2", "div#d3"}));
    EXPECT_EQ(select(kContents, 2, "", "class", "^content$", 1), ids({"div#d1", "div#d2"}));
    EXPECT_EQ(select(kContents, 2, "", "class", "t m", 1), ids({"div#d2"}));
    EXPECT_EQ(select(kContents, 3, "dd", "id", "c[13]", 1), ids({"dd#c1", "dd#c3"}));
    EXPECT_EQ(select(kContents, 3, "div", "class", "content"), ids({"div#d1", "div#d2"}));
    EXPECT_EQ(select(kContents, 3, "dl", "class", "content"), QStringList());
}

TEST(Selection, ByLinkKeyword)
{
    EXPECT_EQ(select(kContents, 4, "", "", "/book/1.html"), ids({"a#a1"}));
    EXPECT_EQ(select(kContents, 4, "", "", "/book/", 1), ids({"a#a1", "a#a2", "a#a3", "link#l1", "area#r1"}));
    EXPECT_EQ(select(kContents, 4, "", "", "\\d\\.html$", 1), ids({"a#a1", "a#a2", "a#a3"}));
}

TEST(Selection, ByTextKeyword)
{
    // Flag off: the whole text; a comment is a text node too.
    EXPECT_EQ(select(kContents, 5, "", "", "第一章"), ids({"第一章", "第一章"}));
    EXPECT_EQ(select(kContents, 5, "", "", "第一章", 1), ids({"第一章", "第一章 重逢", "第一章"}));
    EXPECT_EQ(select(kContents, 5, "", "", "^第.章$", 1), ids({"第一章", "第三章", "第一章"}));
    // Empty text nodes are never selected, and the empty value matches no text exactly.
    EXPECT_EQ(select(kContents, 5, "", "", ""), QStringList());
}

TEST(Selection, InvalidOrRunawayExpressionsSelectNothing)
{
    for (int model : {2, 3, 4, 5})
        EXPECT_EQ(select(kContents, model, "div", "class", "content(", 1), QStringList()) << model;
    EXPECT_EQ(select(kContents, 2, "", "class", "[", 1), QStringList());
    EXPECT_EQ(select(kContents, 6, "div", "", ""), QStringList());
    EXPECT_EQ(select(kContents, -1, "div", "", ""), QStringList());

    // Catastrophic backtracking on many nodes must end; matches that give up count as none.
    QString page = QStringLiteral("<ul>");
    for (int i = 0; i < 3000; ++i)
        page += QStringLiteral("<li class=\"%1\">aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab</li>")
                    .arg(QString(40, u'a') + u'b');
    page += QStringLiteral("</ul>");
    const QString runaway = QStringLiteral("^(a|aa)+$");
    EXPECT_TRUE(getTagsFromHTML(page, 2, QString(), QStringLiteral("class"), runaway, 1).nodes.isEmpty());
    EXPECT_TRUE(getTagsFromHTML(page, 5, QString(), QString(), runaway, 1).nodes.isEmpty());
    EXPECT_EQ(getTagsFromHTML(page, 5, QString(), QString(), QStringLiteral("b$"), 1).nodes.size(), 3000);
}

// The reason such a rule selects nothing, for the windows and commands to show.
TEST(Selection, AnExpressionThatDoesNotCompileIsNamed)
{
    struct Case {
        int model;
        const char *value;
        int regular;
        bool error;
    };
    const Case cases[] = {
        {4, "([", 1, true},  {2, "content(", 1, true}, {5, "[", 1, true},
        {4, "([", 0, false}, // compared as text
        {0, "([", 1, false}, // model 0 and 1 use no value
        {1, "([", 1, false}, {4, "/\\d+\\.html", 1, false},
    };
    for (const Case &c : cases) {
        const QString error = ruleExpressionError(c.model, QString::fromUtf8(c.value), c.regular);
        EXPECT_EQ(!error.isEmpty(), c.error) << c.model << " " << c.value << " " << error.toStdString();
        if (c.error) {
            EXPECT_TRUE(error.startsWith(QStringLiteral("表达式“%1”无法编译").arg(QString::fromUtf8(c.value)))) << error.toStdString();
        }
    }
    // A CSS selector rule: its parse error, whatever the expression flag says.
    EXPECT_EQ(ruleExpressionError(6, QStringLiteral("dd >"), 0), QStringLiteral("CSS选择器第5个字符处缺少选择器"));
    EXPECT_EQ(ruleExpressionError(6, QStringLiteral("#list dd"), 1), QString());
}

TEST(Selection, NodesStayValidWithTheSelection)
{
    QList<const HtmlNode *> nodes;
    TagSelection kept;
    {
        TagSelection s = getTagsFromHTML(QString::fromUtf8(kContents), 0, QStringLiteral("a"));
        kept = s;
    }
    ASSERT_EQ(kept.nodes.size(), 3);
    EXPECT_EQ(kept.nodes[1]->textContent(), QString::fromUtf8("第一章 重逢"));
    EXPECT_EQ(kept.nodes[1]->parent->name, QStringLiteral("dd"));
}

TEST(FirstTag, TheFiveCases)
{
    const QString page = QString::fromUtf8(R"(<body>
<h1 id="a">书名一</h1><div class="info title" id="b">x</div><h1 class="title" id="c">书名二</h1>
<span id="d" data-book="title">y</span></body>)");
    auto first = [&](const char *name, const char *attrs, const char *value) {
        const TagRef ref = getFirstTagFromHTML(page, QString::fromUtf8(name), QString::fromUtf8(attrs),
                                               QString::fromUtf8(value));
        return ref ? ref.node->name + u'#' + ref.node->attributeValue(QStringLiteral("id"))
                   : QStringLiteral("none");
    };
    EXPECT_EQ(first("h1", "class", "title"), QStringLiteral("h1#c")); // 1: all three
    EXPECT_EQ(first("", "class", "title"), QStringLiteral("div#b"));  // 2: any name, a word of class
    EXPECT_EQ(first("", "class", ""), QStringLiteral("div#b"));       // 3: has the attribute
    EXPECT_EQ(first("", "", "title"), QStringLiteral("div#b"));       // 4: any attribute equal to the value
    EXPECT_EQ(first("", "", "y"), QStringLiteral("none"));
    EXPECT_EQ(first("", "", "d"), QStringLiteral("span#d"));
    EXPECT_EQ(first("h1", "class", ""), QStringLiteral("h1#a")); // 5: the tag name alone
    EXPECT_EQ(first("h1", "", "title"), QStringLiteral("h1#a"));
    EXPECT_EQ(first("h2", "", ""), QStringLiteral("none"));
    EXPECT_EQ(first("h1", "class", "none"), QStringLiteral("none"));
}

const HtmlNode *firstElement(const TagSelection &s)
{
    return s.nodes.isEmpty() ? nullptr : s.nodes.front();
}

TEST(LinkSearch, DownFollowsOnlyFirstChildren)
{
    const auto page = QString::fromUtf8(R"(<dl><dd id="x"><a href="/1.html">一</a></dd></dl>
<ul><li id="y"><span>前</span><a href="/2.html">二</a></li></ul>
<div id="z"><p><b><i><a href="/deep4.html">四</a></i></b></p></div>
<div id="w"><p><b><i><u><a href="/deep5.html">五</a></u></i></b></p></div>
<a id="self" href="/self.html">self</a>)");
    auto down = [&](const char *id, int level = 3) {
        const TagSelection s =
            getTagsFromHTML(page, 2, QString(), QStringLiteral("id"), QString::fromUtf8(id));
        return getDownSubtagContent(firstElement(s), QStringLiteral("a"), QStringLiteral("href"), level);
    };
    EXPECT_EQ(down("x"), QStringLiteral("/1.html"));
    EXPECT_EQ(down("y"), QString());                     // the first child leads only to a text node
    EXPECT_EQ(down("z"), QStringLiteral("/deep4.html")); // four levels below
    EXPECT_EQ(down("w"), QString());
    EXPECT_EQ(down("w", 4), QStringLiteral("/deep5.html"));
    EXPECT_EQ(down("self"), QStringLiteral("/self.html"));
    EXPECT_EQ(down("x", -1), QString());
    EXPECT_EQ(getDownSubtagContent(nullptr), QString());
}

TEST(LinkSearch, UpLooksAtTheNodeAndThreeAncestors)
{
    const auto page = QString::fromUtf8(R"(<a href="/near.html"><b>近</b></a>
<a href="/three.html"><i><u><s><em id="e3">三</em></s></u></i></a>
<a href="/far.html"><i><u><s><q><span id="e5">远</span></q></s></u></i></a>)");
    const TagSelection texts = getTagsFromHTML(page, 5, QString(), QString(), QString::fromUtf8("近"));
    ASSERT_EQ(texts.nodes.size(), 1);
    EXPECT_EQ(getUpSubtagContent(texts.nodes[0]), QString()); // a text node itself: none
    EXPECT_EQ(getUpSubtagContent(texts.nodes[0]->parent->parent), QStringLiteral("/near.html"));
    const TagSelection e3 = getTagsFromHTML(page, 0, QStringLiteral("em"));
    EXPECT_EQ(getUpSubtagContent(firstElement(e3)), QString()); // a is the fourth ancestor
    EXPECT_EQ(getUpSubtagContent(firstElement(e3)->parent), QStringLiteral("/three.html"));
    const TagSelection e5 = getTagsFromHTML(page, 0, QStringLiteral("span"));
    EXPECT_EQ(getUpSubtagContent(firstElement(e5)), QString());
    EXPECT_EQ(getUpSubtagContent(firstElement(e5), QStringLiteral("a"), QStringLiteral("href"), 5),
              QStringLiteral("/far.html"));
    EXPECT_EQ(getUpSubtagContent(firstElement(e5), QStringLiteral("a"), QStringLiteral("href"), 100),
              QStringLiteral("/far.html"));
    EXPECT_EQ(getUpSubtagContent(nullptr), QString());
}

TEST(TagInfos, BreaksOneTagIntoNameAndAttributes)
{
    TagInfos div = getTagInfos(QStringLiteral("<div class=\"a b\" id=\"x\">"));
    EXPECT_EQ(div.name, QStringLiteral("div"));
    EXPECT_EQ(div.attributeNames, (QStringList{QStringLiteral("class"), QStringLiteral("id")}));
    ASSERT_EQ(div.attributeValues.size(), 2);
    EXPECT_EQ(div.attributeValues[0].toStringList(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(div.attributeValues[1].toString(), QStringLiteral("x"));

    TagInfos a = getTagInfos(QStringLiteral("  <A HREF='/x?a=1&amp;b=2' Title=t DATA-Y>text</A>"));
    EXPECT_EQ(a.name, QStringLiteral("a"));
    EXPECT_EQ(a.attributeNames,
              (QStringList{QStringLiteral("href"), QStringLiteral("title"), QStringLiteral("data-y")}));
    EXPECT_EQ(a.attributeValues[0].toString(), QStringLiteral("/x?a=1&b=2"));
    EXPECT_EQ(a.attributeValues[2].toString(), QString());

    // Table parts and the document's own tags are tags too.
    EXPECT_EQ(getTagInfos(QStringLiteral("<td class=\"c\">")).name, QStringLiteral("td"));
    EXPECT_EQ(getTagInfos(QStringLiteral("<tr>")).name, QStringLiteral("tr"));
    const TagInfos body = getTagInfos(QStringLiteral("<body class=\"page\">"));
    EXPECT_EQ(body.name, QStringLiteral("body"));
    EXPECT_EQ(body.attributeNames, QStringList{QStringLiteral("class")});

    for (const char *nothing : {"</div>", "<!-- c -->", "<!DOCTYPE html>", "", "plain", "text<div>"}) {
        const TagInfos t = getTagInfos(QString::fromUtf8(nothing));
        EXPECT_TRUE(t.isEmpty()) << nothing;
        EXPECT_TRUE(t.attributeNames.isEmpty()) << nothing;
        EXPECT_TRUE(t.attributeValues.isEmpty()) << nothing;
    }
}

} // namespace
