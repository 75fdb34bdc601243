#include "web/fetch.h"
#include "web/htmltree.h"
#include "web/tags.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <unordered_map>
#include <vector>

using namespace tess;

namespace {

// Document order puts every parent before its children.
int maxDepth(const HtmlDocument &doc)
{
    std::unordered_map<const HtmlNode *, int> depth;
    int most = 0;
    for (const HtmlNode *n : doc.nodes()) {
        const int d = n->parent ? depth.at(n->parent) + 1 : 0;
        depth[n] = d;
        most = std::max(most, d);
    }
    return most;
}

TEST(HtmlTree, KeepsNamesAttributesTextAndParents)
{
    const HtmlDocumentPtr doc = parseHtml(QString::fromUtf8(
        "<DIV Class=' a  b ' ID=x data-z title=\"&lt;t&gt;\" id=dup>one<!--c--><B>two</B>&nbsp;</DIV>"));
    const HtmlNode *root = doc->root();
    EXPECT_EQ(root->kind, HtmlNode::Kind::Document);
    EXPECT_EQ(root->parent, nullptr);
    EXPECT_EQ(doc->nodes().front(), root);

    const QList<const HtmlNode *> divs = selectTags(*doc, 0, QStringLiteral("div"), {}, {}, 0);
    ASSERT_EQ(divs.size(), 1);
    const HtmlNode *div = divs[0];
    EXPECT_FALSE(div->implied);
    ASSERT_EQ(div->attributes.size(), 4u); // the repeated id is dropped, the first one kept
    EXPECT_EQ(div->attributes[0].name, QStringLiteral("class"));
    EXPECT_TRUE(div->attributes[0].multiValued);
    EXPECT_EQ(div->attributes[0].words, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(div->attributes[0].value, QStringLiteral("a b"));
    EXPECT_EQ(div->attributes[1].name, QStringLiteral("id"));
    EXPECT_EQ(div->attributes[1].value, QStringLiteral("x"));
    EXPECT_FALSE(div->attributes[1].multiValued);
    EXPECT_EQ(div->attributes[2].name, QStringLiteral("data-z"));
    EXPECT_EQ(div->attributes[2].value, QString());
    EXPECT_EQ(div->attributes[3].value, QStringLiteral("<t>"));

    ASSERT_EQ(div->children.size(), 4u);
    EXPECT_TRUE(div->children[0]->isText());
    EXPECT_EQ(div->children[0]->text, QStringLiteral("one"));
    EXPECT_TRUE(div->children[1]->comment);
    EXPECT_EQ(div->children[1]->text, QStringLiteral("c"));
    EXPECT_EQ(div->children[2]->name, QStringLiteral("b"));
    EXPECT_EQ(div->children[2]->parent, div);
    EXPECT_EQ(div->children[3]->text, QString(QChar(0xA0)));
    EXPECT_EQ(div->textContent(), QStringLiteral("onetwo") + QChar(0xA0));
    EXPECT_EQ(div->parent->name, QStringLiteral("body"));
    EXPECT_TRUE(div->parent->implied);

    // Written back, the markup gives the same text and the same breaks.
    EXPECT_EQ(deleteHtmlTag(div->html()), div->textContent() + u'\n');
    EXPECT_EQ(div->html(),
              QStringLiteral(
                  "<div class=\"a b\" id=\"x\" data-z=\"\" title=\"&lt;t&gt;\">one<!--c--><b>two</b>&nbsp;</div>"));
}

TEST(HtmlTree, NamesAreLowerCaseAlsoInSvgAndMath)
{
    const HtmlDocumentPtr doc = parseHtml(QStringLiteral(
        "<svg viewBox='0 0 1 1'><clipPath/><foreignObject Data-X=1/></svg><math definitionURL=u></math>"));
    QStringList names;
    for (const HtmlNode *n : doc->nodes()) {
        if (!n->isElement() || n->implied)
            continue;
        names.append(n->name);
        for (const HtmlAttribute &a : n->attributes)
            names.append(a.name);
    }
    EXPECT_EQ(names.join(u' '), QStringLiteral("svg viewbox clippath foreignobject data-x math definitionurl"));
    EXPECT_EQ(getTagsFromHTML(doc->root()->html(), 1, {}, QStringLiteral("viewbox")).nodes.size(), 1);
}

TEST(HtmlTree, WritesMarkupBackForPlainText)
{
    const HtmlDocumentPtr doc =
        parseHtml(QString::fromUtf8("<div id=content>第一段<br>第二段 &amp; &lt;p&gt;<p>三</p><script>if "
                                    "(a<b) x();</script><img src=x.png></div>"));
    const QList<const HtmlNode *> divs = selectTags(*doc, 0, QStringLiteral("div"), {}, {}, 0);
    ASSERT_EQ(divs.size(), 1);
    EXPECT_EQ(divs[0]->html(),
              QString::fromUtf8("<div id=\"content\">第一段<br>第二段 &amp; &lt;p&gt;<p>三</p>"
                                "<script>if (a<b) x();</script><img src=\"x.png\"></div>"));
    EXPECT_EQ(deleteHtmlTag(divs[0]->html()), QString::fromUtf8("第一段\n第二段 & <p>三\n\n"));
}

TEST(HtmlTree, AttributesHoldingEndTagsKeepTheTextOfTheNode)
{
    // An end tag inside an attribute value must not end the tag it stands in when the markup
    // goes through the plain-text step.
    struct Case {
        const char *html;
        const char *text;
    };
    const Case cases[] = {
        {"<div id=c title=\"a</p\">正文</div><p>后</p>", "正文\n"},
        {"<div id=c data-x='</div'><span>一</span>二</div>", "一\n二\n"},
    };
    for (const Case &c : cases) {
        const TagSelection sel = getTagsFromHTML(QString::fromUtf8(c.html), 2, {}, QStringLiteral("id"),
                                                 QStringLiteral("c"));
        ASSERT_EQ(sel.nodes.size(), 1) << c.html;
        EXPECT_EQ(deleteHtmlTag(sel.nodes[0]->html()), QString::fromUtf8(c.text)) << c.html;
    }
}

TEST(HtmlTree, MalformedInputNeverFails)
{
    for (const char *html :
         {"", "<", "</", "<<>>", "<a href=\"x", "<!--", "<![CDATA[x", "</div></div>", "\xff\xfe",
          "<table><td>x</table><p>y", "<svg><g/><path d='M0'/></svg>", "<script>", "<plaintext><b>"}) {
        const HtmlDocumentPtr doc = parseHtml(QString::fromUtf8(html));
        ASSERT_TRUE(doc->root());
        for (const HtmlNode *n : doc->nodes())
            EXPECT_TRUE(n == doc->root() || n->parent) << html;
    }
}

// Random markup from pieces that stress the tokenizer and the nesting bound: every parse ends
// with a consistent tree.
TEST(HtmlTree, RandomMarkupGivesConsistentTrees)
{
    const char *const pieces[] = {"<div>", "</div>", "<span class='a b'>", "</span>", "<p>", "</p>", "<table>",
                                  "<tr>", "<td>", "</table>", "<b>", "</b>", "<a href=\"x\">", "</a>", "<!--",
                                  "-->", "<script>", "</script>", "<svg>", "<g/>", "</svg>", "<br/>", "\"", "'",
                                  "=", ">", "<", "</", "&amp;", "&#x4e2d;", "文字", " ", "\n", "<title>",
                                  "<template>", "</template>", "<select><option>", "<plaintext>", "<textarea>"};
    const int count = int(std::size(pieces));
    unsigned seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 400; ++round) {
        QString html;
        const int length = int(next() % 400);
        for (int i = 0; i < length; ++i)
            html += QString::fromUtf8(pieces[(next() >> 8) % unsigned(count)]);
        const HtmlDocumentPtr doc = parseHtml(html);
        size_t childLinks = 0;
        for (const HtmlNode *n : doc->nodes()) {
            ASSERT_TRUE(n == doc->root() || n->parent) << html.toStdString();
            for (const HtmlNode *c : n->children)
                ASSERT_EQ(c->parent, n);
            childLinks += n->children.size();
        }
        ASSERT_EQ(childLinks + 1, doc->nodes().size()) << html.toStdString();
        deleteHtmlTag(html);
    }
}

// 100,000 levels must neither crash nor take long: the nesting kept is bounded and every text
// survives.
TEST(HtmlTree, DeepNestingIsBoundedAndKeepsTheText)
{
    // Deep enough to need the bound, while the three tags a level of a table costs stay under the
    // element cap.
    const int levels = 40000;
    const struct {
        const char *open;
        const char *close;
    } cases[] = {
        {"<span>", "</span>"},    {"<div>", ""},           {"<b>", ""},
        {"<font color=red>", ""}, {"<table><tr><td>", ""}, {"<x-tag>", ""},
        {"<div/>", ""},           {"<ul><li>", ""},        {"<svg><g>", ""},
    };
    for (const auto &c : cases) {
        QString html;
        const QString open = QString::fromUtf8(c.open);
        html.reserve((open.size() + 1) * levels + qsizetype(std::strlen(c.close)) * levels);
        for (int i = 0; i < levels; ++i)
            html += open + u'x';
        for (int i = 0; i < levels && *c.close; ++i)
            html += QString::fromUtf8(c.close);
        const HtmlDocumentPtr doc = parseHtml(html);
        EXPECT_LE(maxDepth(*doc), 6 * INT_MAX_HTML_NESTING) << c.open;
        EXPECT_EQ(doc->root()->textContent().count(u'x'), levels) << c.open;
    }
    // The text of a deep page still reaches plain text.
    QString html;
    for (int i = 0; i < levels; ++i)
        html += QStringLiteral("<span>");
    html += QStringLiteral("deep");
    EXPECT_EQ(deleteHtmlTag(html), QStringLiteral("deep"));
}

TEST(HtmlTree, OrdinaryUnclosedTagsAreNotFlattened)
{
    // Thousands of elements that a browser closes by itself, and sloppy markup that leaves
    // inner elements open inside closed ones, keep their structure.
    QString dl = QStringLiteral("<dl>");
    QString sloppy;
    for (int i = 0; i < 3000; ++i) {
        dl += QStringLiteral("<dd><a href=\"/%1.html\">第%1章</a><p>x").arg(i);
        sloppy += QStringLiteral("<div class=item><span><font>%1</div>").arg(i);
    }
    const HtmlDocumentPtr doc = parseHtml(dl + QStringLiteral("</dl>") + sloppy);
    const QList<const HtmlNode *> dds = selectTags(*doc, 0, QStringLiteral("dd"), {}, {}, 0);
    ASSERT_EQ(dds.size(), 3000);
    EXPECT_EQ(getDownSubtagContent(dds.last()), QStringLiteral("/2999.html"));
    EXPECT_EQ(dds.first()->parent, dds.last()->parent);
    const QList<const HtmlNode *> items =
        selectTags(*doc, 2, {}, QStringLiteral("class"), QStringLiteral("item"), 0);
    ASSERT_EQ(items.size(), 3000);
    EXPECT_EQ(items.last()->textContent(), QStringLiteral("2999"));
}

} // namespace

namespace {

TEST(HtmlTree, ManyAttributesOnOneTagAreCut)
{
    QString tag = QStringLiteral("<div id=\"first\" title=\"a>b\"");
    for (int i = 0; i < 100000; ++i)
        tag += QStringLiteral(" a%1=x").arg(i);
    const HtmlDocumentPtr doc = parseHtml(tag + QStringLiteral(">text</div><p class=after>y</p>"));
    const QList<const HtmlNode *> divs = selectTags(*doc, 0, QStringLiteral("div"), {}, {}, 0);
    ASSERT_EQ(divs.size(), 1);
    EXPECT_EQ(divs[0]->attributes.size(), 256u);
    EXPECT_EQ(divs[0]->attributeValue(QStringLiteral("title")),
              QStringLiteral("a>b")); // a quoted ">" stays inside
    EXPECT_EQ(divs[0]->textContent(), QStringLiteral("text"));
    EXPECT_EQ(selectTags(*doc, 2, {}, QStringLiteral("class"), QStringLiteral("after"), 0).size(), 1);
}

} // namespace

namespace {

// Capture workers parse, select and take plain text on several threads at once.
TEST(HtmlTree, WorksOnManyThreadsAtOnce)
{
    QString page = QStringLiteral("<html><body><div id=list><dl>");
    for (int i = 0; i < 300; ++i)
        page += QStringLiteral("<dd class=\"c x\"><a href=\"/%1.html\" rel=\"next\">第%1章</a></dd>").arg(i);
    page += QStringLiteral("</dl></div><div id=content>正文<br>第二行<p>三</p></div></body></html>");
    auto work = [&page] {
        const TagSelection links = getTagsFromHTML(page, 2, {}, QStringLiteral("class"), QStringLiteral("c"));
        QString all;
        for (const HtmlNode *n : links.nodes)
            all += getDownSubtagContent(n) + n->textContent();
        const TagSelection text =
            getTagsFromHTML(page, 3, QStringLiteral("div"), QStringLiteral("id"), QStringLiteral("cont"), 1);
        for (const HtmlNode *n : text.nodes)
            all += deleteHtmlTag(n->html());
        return all;
    };
    const QString expected = work();
    ASSERT_TRUE(expected.endsWith(QStringLiteral("第299章正文\n第二行三\n\n"))); // breaks at end tags only
    std::atomic<int> same{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i)
                same += work() == expected ? 1 : 0;
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(same.load(), 160);
}

} // namespace

TEST(HtmlTree, OverlongNumericReferencesBecomeOneReplacementCharacter)
{
    const QString forty = QStringLiteral("9").repeated(40);
    // In text the characters after the reference stay.
    const HtmlDocumentPtr text = parseHtml(QStringLiteral("<p>前文&#%1;ch1 后文</p>").arg(forty));
    EXPECT_EQ(text->root()->textContent(), QStringLiteral("前文\uFFFDch1 后文"));
    // In an attribute the element after it (a chapter link of the list) is still there.
    const HtmlDocumentPtr attr = parseHtml(
        QStringLiteral("<a title=\"x&#%1;y\">a</a><ul><li><a href=\"ch1.html\">第一章</a></li></ul>").arg(forty));
    int links = 0;
    for (const HtmlNode *n : attr->nodes()) {
        if (n->isElement() && n->name == QLatin1String("a"))
            ++links;
    }
    EXPECT_EQ(links, 2);
    EXPECT_TRUE(attr->root()->textContent().contains(QStringLiteral("第一章")));

    struct Case {
        QByteArray in, out;
    };
    const Case cases[] = {
        {"&#" + QByteArray(40, '9') + ";x", "\xEF\xBF\xBDx"},
        {"&#x" + QByteArray(30, 'f') + ";", "\xEF\xBF\xBD"},
        {"&#" + QByteArray(40, '9'), "\xEF\xBF\xBD"},          // without the semicolon
        {"&#" + QByteArray(30, '0') + "65;", "&#65;"},         // leading zeros: written short
        {"&#x" + QByteArray(20, '0') + "10FFFF;", "&#1114111;"},
        {"&#1234567;", "&#1234567;"},                         // short enough: as it is
        {"&#65; &amp; &#x41;", "&#65; &amp; &#x41;"},
        {"&#", "&#"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rewriteLongNumericReferences(c.in), c.out) << c.in.toStdString();
}

TEST(HtmlTree, APageOfMoreElementsThanTheCapIsRefused)
{
    QString page;
    page.reserve(4 * (INT_MAX_HTML_ELEMENTS + 1));
    for (qsizetype i = 0; i <= INT_MAX_HTML_ELEMENTS; ++i)
        page += QStringLiteral("<br>");
    const HtmlDocumentPtr doc = parseHtml(page);
    EXPECT_TRUE(doc->refused());
    EXPECT_EQ(doc->nodes().size(), 1u);
    page.chop(4);
    EXPECT_FALSE(parseHtml(page)->refused());
    // "<" followed by a letter counts; text with "<" in it does not.
    EXPECT_EQ(countStartTags("<a><b>x</b>1 < 2 <3 <!-- c -->"), 2);
}

namespace {

// Every element and text node whose plain text can be taken from the tree gives what writing its
// markup and reading it back gives; returns the first that does not.
QString firstPlainTextMismatch(const QString &html, int *compared = nullptr)
{
    const HtmlDocumentPtr doc = parseHtml(html);
    for (const HtmlNode *n : doc->nodes()) {
        if (n == doc->root())
            continue;
        const std::optional<QString> fast = n->plainText();
        if (!fast)
            continue;
        if (compared)
            ++*compared;
        const QString slow = deleteHtmlTag(n->html());
        if (*fast != slow)
            return QStringLiteral("%1 <%2>: %3 | %4")
                .arg(html, n->isText() ? QStringLiteral("#text") : n->name,
                     QString(*fast).replace(u'\n', u'/').replace(u'\r', QStringLiteral("\\r")),
                     QString(slow).replace(u'\n', u'/').replace(u'\r', QStringLiteral("\\r")));
    }
    return QString();
}

} // namespace

TEST(HtmlTree, PlainTextFromTheTreeEqualsTheRoundTripThroughMarkup)
{
    const char *const cases[] = {
        "<div id=\"content\">&nbsp;&nbsp;第一段<br /><br />&nbsp;&nbsp;第二段<br/>末</div>",
        "<div>a<p>b<p>c</div><span>d</span><h1>e</h1><h2>f</h2><ul><li>g<li>h</ul>",
        "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>",
        "<div>正文<!-- 广告 </p> --><script>var a='</p><br>';</script><style>p{}</style>继续</div>",
        "<pre>\nfirst line kept once\n</pre><pre>\n\nsecond</pre><pre><br>after br</pre><pre><b>\nbold</b></pre>",
        "<textarea>\nt</p>ext</textarea><listing>\nl</listing><pre>&#13;&#10;x</pre><pre><!--c-->\ny</pre>",
        "<p>a&#13;</p><p>b&#13;&#10;c&#13;d</p><div>e&#13;<br>f</div><p>&#13;<b>\ng</b></p>",
        "<div><picture><img src=x></picture><progress>1</progress><brand-x>z</brand-x><track><param></div>",
        "<div>&lt;br&gt; &amp; &lt;/p&gt; &quot;\"</div><a title=\"a</p>b<br>\">link</a>",
        "<div><template><p>hidden</p></template>seen<noscript><p>n</p></noscript></div>",
        "<select><option>a</option><option>b</select><button><span>c</span></button>",
        "<dl><dt>t<dd>d</dl><ol><li>1</li></ol><blockquote><p>q</blockquote><address>ad</address>",
        "<div>a<b>b<i>c</b>d</i>e</div><p>p1<div>block in p</div>p2</p>",
        "<h7>custom heading</h7><div><h1a>x</h1a></div><trx>y</trx><lix>z</lix><ulx>w</ulx>",
        "<table><caption>cap</caption><colgroup><col></colgroup><thead><tr><th>h</th></tr></thead></table>",
        "<div>\t \n leading and trailing \n </div><span> </span><p>\n</p>",
        "<p>&#6;&#11;&#x7f;&#x9f;&#xFDD0;&#xFFFE;&#x1FFFE;&#x10FFFF;&#12;&#x1F600;</p>",
    };
    int compared = 0;
    for (const char *c : cases) {
        const QString mismatch = firstPlainTextMismatch(QString::fromUtf8(c), &compared);
        EXPECT_TRUE(mismatch.isEmpty()) << mismatch.toStdString();
    }
    EXPECT_GT(compared, 100);

    // Markup whose round trip the tree does not follow is left to the round trip.
    for (const char *c : {"<xmp>a</p>b</xmp>", "<svg><text>t</text></svg>", "<math><mi>x</mi></math>",
                          "<iframe>i<br>j</iframe>", "<div><plaintext>p</div>"}) {
        const HtmlDocumentPtr doc = parseHtml(QString::fromUtf8(c));
        bool anyLeft = false;
        for (const HtmlNode *n : doc->nodes())
            anyLeft = anyLeft || (n->isElement() && !n->plainText());
        EXPECT_TRUE(anyLeft) << c;
    }
}

TEST(HtmlTree, PlainTextOfRandomMarkupEqualsTheRoundTrip)
{
    const char *const pieces[] = {"<div>", "</div>", "<span>", "</span>", "<p>", "</p>", "<table>", "<tr>", "<td>",
                                  "</table>", "<b>", "</b>", "<a href=\"x\">", "</a>", "<!--x-->", "<br>", "<br/>",
                                  "</br>", "<pre>", "</pre>", "<textarea>", "</textarea>", "<ul>", "<li>", "</ul>",
                                  "<h2>", "</h2>", "&amp;", "&nbsp;", "&#13;", "&#10;", "&lt;", "文字", " ", "\n",
                                  "\r\n", "<script>s</script>", "<img alt=\"<br>\">", "<hr>", "<dl>", "<dd>",
                                  "<select>", "<option>", "<listing>", "<i>", "</i>", "<form>", "</form>"};
    const int count = int(std::size(pieces));
    unsigned seed = 2026;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    int mismatches = 0;
    QString first;
    for (int round = 0; round < 600; ++round) {
        QString html;
        const int length = int(next() % 60);
        for (int i = 0; i < length; ++i)
            html += QString::fromUtf8(pieces[(next() >> 8) % unsigned(count)]);
        const QString mismatch = firstPlainTextMismatch(html);
        if (!mismatch.isEmpty()) {
            ++mismatches;
            if (first.isEmpty())
                first = mismatch;
        }
    }
    EXPECT_EQ(mismatches, 0) << first.toStdString();
}
