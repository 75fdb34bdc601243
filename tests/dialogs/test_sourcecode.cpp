#include "dialogs/sourcecode.h"

#include "web/cssselector.h"
#include "web/htmltree.h"

#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>

#include <ostream>

// Readable failures for texts.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

using namespace tess;

namespace {

// The marked texts of a command, in order.
QStringList markedTexts(const QString &text, const QList<TextMark> &marks)
{
    QStringList out;
    for (const TextMark &m : marks)
        out.append(text.mid(m.start, m.length));
    return out;
}

TEST(SourceCode, RowAndColumnOfAnOffset)
{
    const QString text = QStringLiteral("ab\ncde\n\n中文x");
    struct Case {
        int offset;
        RowColumn expected;
    } cases[] = {
        {0, {1, 0}}, {2, {1, 2}}, {3, {2, 0}}, {5, {2, 2}}, {7, {3, 0}}, {8, {4, 0}}, {10, {4, 2}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(getRowColumt(text, c.offset), c.expected) << "offset " << c.offset;
    // A character outside the basic plane counts once in the column.
    const QString wide = QStringLiteral("x") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("y");
    EXPECT_EQ(getRowColumt(wide, 3), (RowColumn{1, 2}));
}

TEST(SourceCode, MarkingSearch)
{
    struct Case {
        const char *name;
        QString text;
        QString patt;
        int regular;
        QStringList marked;
    } cases[] = {
        {"plain search goes on behind the previous occurrence", QStringLiteral("aaa"), QStringLiteral("aa"), 0,
         {QStringLiteral("aa")}},
        {"plain search is case-sensitive", QStringLiteral("Abc abc"), QStringLiteral("abc"), 0, {QStringLiteral("abc")}},
        {"plain search takes expression syntax as text", QStringLiteral("a.c abc"), QStringLiteral("a.c"), 0,
         {QStringLiteral("a.c")}},
        {"regular search ignores case", QStringLiteral("Abc abc"), QStringLiteral("abc"), 1,
         {QStringLiteral("Abc"), QStringLiteral("abc")}},
        {"dot crosses line breaks and .* is greedy", QStringLiteral("<a>1\n</a><a>2</a>"), QStringLiteral("<a>.*</a>"), 1,
         {QStringLiteral("<a>1\n</a><a>2</a>")}},
        {"^ matches at every line", QStringLiteral("x1\nx2\n y"), QStringLiteral("^x\\d"), 1,
         {QStringLiteral("x1"), QStringLiteral("x2")}},
        {"Chinese characters are word characters", QStringLiteral("第一章 abc"), QStringLiteral("\\w+"), 1,
         {QStringLiteral("第一章"), QStringLiteral("abc")}},
        {"ideographic space is white space", QStringLiteral("a\u3000b"), QStringLiteral("\\s"), 1,
         {QStringLiteral("\u3000")}},
        {"empty matches mark nothing", QStringLiteral("abc"), QStringLiteral("x*"), 1, {}},
    };
    for (const Case &c : cases) {
        const SearchMarks found = searchPatter(c.text, c.patt, c.regular);
        EXPECT_TRUE(found.valid) << c.name;
        EXPECT_EQ(markedTexts(c.text, found.marks), c.marked) << c.name;
    }

    const SearchMarks first = searchPatter(QStringLiteral("<div>x</div>"), QStringLiteral("<div>"), 1);
    ASSERT_EQ(first.marks.size(), 1);
    EXPECT_EQ(getRowColumt(QStringLiteral("<div>x</div>"), first.marks[0].start), (RowColumn{1, 0}));

    const SearchMarks invalid = searchPatter(QStringLiteral("abc"), QStringLiteral("(a"), 1);
    EXPECT_FALSE(invalid.valid);
    EXPECT_TRUE(invalid.marks.isEmpty());
}

TEST(SourceCode, AnExpressionThatRunsAwayGivesUpAndMarksNothing)
{
    const QString text = QString(45, QLatin1Char('a')) + QStringLiteral("!");
    const SearchMarks found = searchPatter(text, QStringLiteral("(a|aa)+$"), 1);
    EXPECT_TRUE(found.valid);
    EXPECT_TRUE(found.gaveUp);
    EXPECT_TRUE(found.marks.isEmpty());
    const SourceCommand c = onSearchText(text, QStringLiteral("(a|aa)+$"), true);
    EXPECT_TRUE(c.ran);
    EXPECT_TRUE(c.marks.isEmpty());
    EXPECT_EQ(c.message, expressionGaveUpMessage());
}

TEST(SourceCode, NoPageLoadedLeavesEverythingAlone)
{
    using Command = std::function<SourceCommand(const QString &)>;
    const QList<QPair<const char *, Command>> commands = {
        {"find", [](const QString &t) { return onSearchText(t, QStringLiteral("a"), false); }},
        {"tag", [](const QString &t) { return onSelectedTagName(t, QStringLiteral("p")); }},
        {"attribute", [](const QString &t) { return onSelectedAttributeName(t, QStringLiteral("id")); }},
        {"locate contents", [](const QString &t) { return analysisHtmlCode(t, 0, QStringLiteral("http://a.b/")); }},
        {"locate chapter", [](const QString &t) { return analysisHtmlCode(t, 1, QStringLiteral("http://a.b/")); }},
        {"segment", [](const QString &t) { return intellectPiecewise(t); }},
        {"trim", [](const QString &t) { return trimHimlCode(t); }},
        {"indent", [](const QString &t) { return deleteIndentHimlCode(t); }},
        {"simplify", [](const QString &t) { return deleteUselessTags(t); }},
    };
    for (const auto &[name, command] : commands) {
        for (const QString &text : {QString(), QStringLiteral("a"), QStringLiteral("<a")})
            EXPECT_FALSE(command(text).ran) << name << " on \"" << text.toStdString() << '"';
        EXPECT_TRUE(command(QStringLiteral("<a>")).ran) << name;
    }
}

TEST(SourceCode, FindCommand)
{
    const QString text = QStringLiteral("<p>Abc</p>\n<p>abc</p>");
    struct Case {
        const char *name;
        QString find;
        bool regular;
        bool ran;
        int marks;
        QString message;
    } cases[] = {
        {"empty box does nothing", QString(), true, false, 0, QString()},
        {"plain", QStringLiteral("abc"), false, true, 1, QStringLiteral("已匹配到 @11@1 处关键字或表达式并标记为红色。")},
        {"regular", QStringLiteral("a.c"), true, true, 2, QStringLiteral("已匹配到 @12@1 处关键字或表达式并标记为红色。")},
        {"nothing found", QStringLiteral("xyz"), false, true, 0, QStringLiteral("已匹配到 @10@1 处关键字或表达式并标记为红色。")},
        {"expression that does not compile", QStringLiteral("a(b"), true, true, 0, invalidExpressionMessage(QStringLiteral("a(b"))},
        {"plain text with brackets is fine", QStringLiteral("p>"), false, true, 4, QStringLiteral("已匹配到 @14@1 处关键字或表达式并标记为红色。")},
    };
    for (const Case &c : cases) {
        const SourceCommand r = onSearchText(text, c.find, c.regular);
        EXPECT_EQ(r.ran, c.ran) << c.name;
        EXPECT_EQ(r.marks.size(), c.marks) << c.name;
        EXPECT_EQ(r.message, c.message) << c.name;
        if (r.ran) {
            EXPECT_EQ(r.text, text) << c.name;
        }
    }
}

TEST(SourceCode, QuickLocators)
{
    const QString url = QStringLiteral("https://www.example.com/book/12/");
    const auto l0 = quickLocator(0, url);
    ASSERT_TRUE(l0);
    EXPECT_EQ(l0->expression, QStringLiteral(R"(([^\x00-\xff]|<br\s*/?>|</?p>|&[a-z]+;|&#\d+;|[-/:'",\*\s\.a-z0-9]){200,})"));
    EXPECT_EQ(l0->message, QStringLiteral("已将“@2快速定位章节正文部分@2”转换为正则表达式，后面的 @1200@1 为连续出现普通文本的个数，可根据情况修改。"));
    const auto l1 = quickLocator(1, url);
    ASSERT_TRUE(l1);
    EXPECT_EQ(l1->expression,
              QStringLiteral(R"(<a.*href=['"]+((?!http[^>]*)|https://www\.example\.com[^>]*)[^>]*>.*</a>)"));
    EXPECT_EQ(l1->message, QStringLiteral("已将“@2快速定位链接代码（目录常用）@2”转换为正则表达式。"));
    const auto l2 = quickLocator(2, url);
    ASSERT_TRUE(l2);
    EXPECT_EQ(l2->expression,
              QStringLiteral("第 *[0-9０１２３４５６７８９一二三四五六七八九十零〇百千万两壹贰叁肆伍陆柒捌玖拾佰仟]+ *[回集章部卷篇节] *[^<]*"));
    EXPECT_EQ(l2->message, QStringLiteral("已将“@2快速定位章节关键字@2”转换为正则表达式，熟悉该表达式的可以手动修改。"));
    EXPECT_FALSE(quickLocator(3, url));
    EXPECT_FALSE(quickLocator(-1, url));

    // The heading expression takes the rest of the heading up to the next tag.
    const QString page = QStringLiteral("<li>第 12 章 风起<a>x</a></li><li>第十三回</li>");
    EXPECT_EQ(markedTexts(page, searchPatter(page, l2->expression).marks),
              (QStringList{QStringLiteral("第 12 章 风起"), QStringLiteral("第十三回")}));
    // An address with expression syntax in its host cannot change the expression's meaning.
    const QString odd = siteLinkExpression(QStringLiteral("http://a(b+c.com/x"));
    EXPECT_TRUE(odd.contains(QStringLiteral(R"(http://a\(b\+c\.com[^>]*)")));
    EXPECT_TRUE(searchPatter(QStringLiteral("<a href=\"http://a(b+c.com/1\">x</a>"), odd).valid);
}

TEST(SourceCode, TagNameSearch)
{
    const QString text = QStringLiteral("<DIV id=\"a\"><div>in</div></div>\n<h1>t</h1><h2>s</H2></h2>"
                                        "<p>x<br>y<br/>z</p>");
    struct Case {
        QString tag;
        QStringList marked;
    } cases[] = {
        // The shortest stretch to a closing tag, and the closing tags that follow at once.
        {QStringLiteral("div"), {QStringLiteral("<DIV id=\"a\"><div>in</div></div>")}},
        {QStringLiteral("H系列"), {QStringLiteral("<h1>t</h1>"), QStringLiteral("<h2>s</H2></h2>")}},
        {QStringLiteral("p"), {QStringLiteral("<p>x<br>y<br/>z</p>")}},
        // Tags without closing tags are found bare.
        {QStringLiteral("br"), {QStringLiteral("<br>"), QStringLiteral("<br/>")}},
        {QStringLiteral("table"), {}},
    };
    for (const Case &c : cases) {
        const SourceCommand r = onSelectedTagName(text, c.tag);
        EXPECT_TRUE(r.ran);
        EXPECT_EQ(markedTexts(text, r.marks), c.marked) << c.tag.toStdString();
        EXPECT_EQ(r.message,
                  QStringLiteral("已匹配到 @1%1@1 个“@2<%2>@2”标签及其内容，并标记为红色（存在嵌套时数量可能不正确）。")
                      .arg(c.marked.size())
                      .arg(c.tag));
    }
    EXPECT_FALSE(onSelectedTagName(text, QString()).ran);
    const SourceCommand bad = onSelectedTagName(text, QStringLiteral("a("));
    EXPECT_TRUE(bad.marks.isEmpty());
    EXPECT_EQ(bad.message, invalidExpressionMessage(QStringLiteral("a(")));
}

TEST(SourceCode, AttributeNameSearch)
{
    const QString text = QStringLiteral("<div id=\"box\" class='c'>x</div><span ID=\"y\">s</span><p data-x>q</p>");
    const SourceCommand id = onSelectedAttributeName(text, QStringLiteral("id"));
    EXPECT_EQ(markedTexts(text, id.marks),
              (QStringList{QStringLiteral("<div id=\"box\" class='c'>"), QStringLiteral("<span ID=\"y\">")}));
    EXPECT_EQ(id.message, QStringLiteral("已匹配到 @12@1 个标签中存在“@1id@1”属性名，已标记为红色。"));
    const SourceCommand cls = onSelectedAttributeName(text, QStringLiteral("class"));
    EXPECT_EQ(markedTexts(text, cls.marks), (QStringList{QStringLiteral("<div id=\"box\" class='c'>")}));
    EXPECT_EQ(onSelectedAttributeName(text, QStringLiteral("href")).message,
              QStringLiteral("已匹配到 @10@1 个标签中存在“@1href@1”属性名，已标记为红色。"));
}

TEST(SourceCode, LocatingKeyCode)
{
    const QString url = QStringLiteral("http://book.example.com/12/");
    // A contents page: the whole stretch from the first anchor to the last "</a>" behind an
    // on-site link is one match.
    const QString contents = QStringLiteral("<body><a href=\"/\">首页</a>\n<dl>\n<dd><a href=\"1.html\">第一章</a></dd>\n"
                                            "<dd><a href=\"http://book.example.com/12/2.html\">第二章</a></dd>\n</dl>\n"
                                            "<a href=\"http://other.org/\">友情链接</a></body>");
    const SourceCommand toc = analysisHtmlCode(contents, 0, url);
    ASSERT_EQ(toc.marks.size(), 1);
    const QString marked = markedTexts(contents, toc.marks).first();
    EXPECT_TRUE(marked.startsWith(QStringLiteral("<a href=\"/\">首页")));
    EXPECT_TRUE(marked.endsWith(QStringLiteral("友情链接</a>")));
    EXPECT_EQ(toc.message, QStringLiteral("已匹配到 @11@1 处本站链接并标记为红色，请查看是否为关键代码。"));
    // Links to other sites only: nothing.
    const QString offsite = QStringLiteral("<a href=\"http://other.org/1\">x</a>\n<a href='https://book.example.com/'>y</a>");
    EXPECT_TRUE(analysisHtmlCode(offsite, 0, url).marks.isEmpty());
    EXPECT_EQ(analysisHtmlCode(offsite, 0, QStringLiteral("https://book.example.com/1/")).marks.size(), 1);

    const QString body = QString(120, QChar(0x6587)) + QStringLiteral("<br>\n") + QString(100, QChar(0x5B57));
    const QString chapter = QStringLiteral("<div class=\"nav\">目录</div><div id=\"content\">") + body
                            + QStringLiteral("</div><div>短</div>");
    const SourceCommand text = analysisHtmlCode(chapter, 1, url);
    EXPECT_EQ(markedTexts(chapter, text.marks), (QStringList{body}));
    EXPECT_EQ(text.message, QStringLiteral("已匹配到 @11@1 处疑似章节正文部分并已标记为红色，请查看是否正确。"));
    // Paragraphs indented with &nbsp; and broken with <br /> form one run, as on most sites.
    QString indented;
    for (int i = 0; i < 4; ++i)
        indented += QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;") + QString(60, QChar(0x6587)) + QStringLiteral("<br />\n<br />\n");
    const QString page = QStringLiteral("<div id=\"content\">") + indented + QStringLiteral("</div>");
    EXPECT_EQ(markedTexts(page, analysisHtmlCode(page, 1, url).marks), (QStringList{indented}));
    // 199 units are not enough.
    EXPECT_TRUE(analysisHtmlCode(QStringLiteral("<div>") + QString(199, QChar(0x6587)) + QStringLiteral("</div>"), 1, url)
                    .marks.isEmpty());
}

// The text-run locator reads the page in one pass: it marks what its expression marks, and a
// chapter page of some hundred thousand characters, where the expression ran out of steps.
TEST(SourceCode, TextRunsAreFoundAsTheirExpressionFindsThem)
{
    const QString run = QString(150, QChar(0x6587));
    const QStringList pages = {
        QStringLiteral("<div>") + run + QStringLiteral("<BR>\n<br/>< br>") + run + QStringLiteral("</div>"),
        QStringLiteral("<p>") + run + QStringLiteral("&NBSP;&#12288;&amp &#;x") + run + QStringLiteral("</P>"),
        run + QStringLiteral("Abc-/:'\",*. \t") + run + QStringLiteral("=") + run.left(100) + QStringLiteral("\u00b7") + run,
        QStringLiteral("\U0001F600").repeated(120) + QStringLiteral("<br  \n />") + QString(90, u'x') + QStringLiteral("<b>"),
        QStringLiteral("&nbsp").repeated(50) + QStringLiteral(";") + run,
    };
    const QRegularExpression expression(textRunExpression(), QRegularExpression::CaseInsensitiveOption |
                                                                 QRegularExpression::DotMatchesEverythingOption |
                                                                 QRegularExpression::MultilineOption |
                                                                 QRegularExpression::UseUnicodePropertiesOption);
    for (const QString &page : pages) {
        QStringList expected;
        for (QRegularExpressionMatchIterator it = expression.globalMatch(page); it.hasNext();)
            expected << it.next().captured();
        EXPECT_EQ(markedTexts(page, analysisHtmlCode(page, 1, QString()).marks), expected) << page.toStdString();
    }
    // The locator's expression in the find box, with the count changed as its message suggests.
    const QString shorter = textRunExpression().replace(QStringLiteral("{200,}"), QStringLiteral("{100,}"));
    EXPECT_EQ(onSearchText(run + u'=' + run.left(120), shorter, true).marks.size(), 2);

    QString chapter = QStringLiteral("<html><body><div id=\"content\">");
    for (int i = 0; i < 2000; ++i)
        chapter += QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;山道上的雾气还没有散尽，少年背着竹篓，一步一步往上走。<br>\n");
    chapter += QStringLiteral("</div></body></html>\n");
    ASSERT_GT(chapter.size(), 100000);
    const SourceCommand located = analysisHtmlCode(chapter, 1, QString());
    ASSERT_EQ(located.marks.size(), 1) << located.message.toStdString();
    EXPECT_GT(located.marks.first().length, 100000);
    const SourceCommand found = onSearchText(chapter, textRunExpression(), true);
    EXPECT_EQ(found.marks.size(), 1) << found.message.toStdString();
}

TEST(SourceCode, CleaningCommands)
{
    using Command = std::function<SourceCommand(const QString &)>;
    const Command segment = intellectPiecewise, trim = trimHimlCode, indent = deleteIndentHimlCode,
                  simplify = deleteUselessTags;
    struct Case {
        const char *name;
        Command command;
        QString text;
        QString expected;
        QString message;
    } cases[] = {
        {"segment: the gap between a closing and an opening tag becomes one line break", segment,
         QStringLiteral("<li>a</li> \n\t <li class=\"x\">b</li><a href=\"1\">c</a>"),
         QStringLiteral("<li>a</li>\n<li class=\"x\">b</li>\n<a href=\"1\">c</a>"),
         QStringLiteral("已对部分连续的标签进行分段，便代码更加简洁易读！")},
        {"segment: bare p, one-letter anchors and closing after closing stay", segment,
         QStringLiteral("<p>a</p><p>b</p><a>c</a></div>"), QStringLiteral("<p>a</p><p>b</p><a>c</a></div>"),
         QStringLiteral("未能匹配到需要分段的标签！")},
        {"trim: blanks, ideographic spaces, tabs and entities between tags", trim,
         QStringLiteral("<td> \u3000\t&nbsp;&#160;</td><td>&nbsp;</td>"), QStringLiteral("<td> </td><td> </td>"),
         QStringLiteral("已清空标签间多余的空格，让代码更加得简洁。")},
        {"trim: single blanks already", trim, QStringLiteral("<td> </td> <td>x</td>"),
         QStringLiteral("<td> </td> <td>x</td>"), QStringLiteral("未发现标签间存在多余的空格。")},
        {"trim: line breaks and upper-case entities are no such run", trim,
         QStringLiteral("<a>\n</a><b>&NBSP;</b>"), QStringLiteral("<a>\n</a><b>&NBSP;</b>"),
         QStringLiteral("未发现标签间存在多余的空格。")},
        {"indent: runs at line starts before a tag", indent,
         QStringLiteral("  <div>\n\t&nbsp;<p>x</p>\n  text <b>\n\u3000<i>"),
         QStringLiteral("<div>\n<p>x</p>\n  text <b>\n<i>"), QStringLiteral("已清空标签的缩进空格。")},
        {"indent: nothing to remove", indent, QStringLiteral("<div>\n  text\n"), QStringLiteral("<div>\n  text\n"),
         QStringLiteral("未发现标签前存在多余的空格。")},
        {"simplify: head over lines and script in capitals", simplify,
         QStringLiteral("<html><head>\n<title>t</title>\n</head><body><SCRIPT type=\"x\">a()\n</SCRIPT>b"
                        "<script>c</script><header>h</header></body>"),
         QStringLiteral("<html><body>b<header>h</header></body>"), QStringLiteral("已清除掉@1 2 @1处无用的代码段！")},
        {"simplify: script only", simplify, QStringLiteral("<p>a</p><script>x</script>"), QStringLiteral("<p>a</p>"),
         QStringLiteral("已清除掉@1 1 @1处无用的代码段！")},
        {"simplify: nothing", simplify, QStringLiteral("<p>a</p>"), QStringLiteral("<p>a</p>"),
         QStringLiteral("已清除掉@1 0 @1处无用的代码段！")},
    };
    for (const Case &c : cases) {
        const SourceCommand r = c.command(c.text);
        EXPECT_TRUE(r.ran) << c.name;
        EXPECT_EQ(r.text, c.expected) << c.name;
        EXPECT_EQ(r.message, c.message) << c.name;
        EXPECT_TRUE(r.marks.isEmpty()) << c.name;
    }
}

TEST(SourceCode, TagAroundAnOffset)
{
    const QString text = QStringLiteral("ab<div id=\"x\">t</div><br>");
    const int open = int(text.indexOf(QStringLiteral("<div")));
    const int gt = int(text.indexOf(QLatin1Char('>')));
    const int close = int(text.indexOf(QStringLiteral("</div>")));
    struct Case {
        const char *name;
        int offset;
        std::optional<TagSpan> span;
    } cases[] = {
        {"before any tag", 1, std::nullopt},
        {"on the opening bracket itself", open, std::nullopt},
        {"just after the bracket", open + 1, TagSpan{open, gt + 1}},
        {"inside the attribute", open + 6, TagSpan{open, gt + 1}},
        {"on the closing bracket", gt, TagSpan{open, gt + 1}},
        {"text between tags", gt + 1, std::nullopt},
        {"inside the closing tag", close + 3, TagSpan{close, close + 6}},
        {"inside the last tag", int(text.size()) - 2, TagSpan{int(text.size()) - 4, int(text.size())}},
        {"outside the text", int(text.size()), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tagAtOffset(text, c.offset), c.span) << c.name;
    // A "<" without its ">" is no tag.
    EXPECT_EQ(tagAtOffset(QStringLiteral("a <b c"), 4), std::nullopt);
}

TEST(SourceCode, TagMenuEntries)
{
    const TagMenu div = buildTagMenu(QStringLiteral("<div id=\"content\" class=\"txt main\">"));
    ASSERT_TRUE(div.hasTag());
    EXPECT_EQ(div.tagName, QStringLiteral("div"));
    EXPECT_EQ(div.byTagName.model, 0);
    EXPECT_EQ(div.byTagName.name, QStringLiteral("div"));
    auto labels = [](const QList<TagMenuEntry> &entries) {
        QStringList out;
        for (const TagMenuEntry &e : entries)
            out.append(e.label);
        return out;
    };
    EXPECT_EQ(labels(div.byAttribute), (QStringList{QStringLiteral("属性名:id"), QStringLiteral("属性名:class")}));
    EXPECT_EQ(labels(div.byAttributeValue),
              (QStringList{QStringLiteral("id=\"content\""), QStringLiteral("class=\"txt main\"")}));
    EXPECT_EQ(labels(div.byTagAttributeValue),
              (QStringList{QStringLiteral("<div id=\"content\">"), QStringLiteral("<div class=\"txt main\">")}));
    // What each entry sends: the fields the model does not use stay empty.
    const TagMenuEntry a = div.byAttribute[1], av = div.byAttributeValue[1], tav = div.byTagAttributeValue[1];
    EXPECT_EQ((QStringList{QString::number(a.model), a.name, a.attribute, a.value}),
              (QStringList{QStringLiteral("1"), QString(), QStringLiteral("class"), QString()}));
    EXPECT_EQ((QStringList{QString::number(av.model), av.name, av.attribute, av.value}),
              (QStringList{QStringLiteral("2"), QString(), QStringLiteral("class"), QStringLiteral("txt main")}));
    EXPECT_EQ((QStringList{QString::number(tav.model), tav.name, tav.attribute, tav.value}),
              (QStringList{QStringLiteral("3"), QStringLiteral("div"), QStringLiteral("class"), QStringLiteral("txt main")}));

    const TagMenu br = buildTagMenu(QStringLiteral("<br>"));
    EXPECT_EQ(br.tagName, QStringLiteral("br"));
    EXPECT_TRUE(br.byAttribute.isEmpty());
    for (const QString &none : {QStringLiteral("</div>"), QStringLiteral("<!-- x -->"), QStringLiteral("<!DOCTYPE html>")})
        EXPECT_FALSE(buildTagMenu(none).hasTag()) << none.toStdString();

    // Ten characters are shown whole, eleven are cut to ten and "..."; the whole value is sent.
    const TagMenu longer = buildTagMenu(QStringLiteral("<a title=\"0123456789\" href=\"章节一二三四五六七八九\">"));
    EXPECT_EQ(longer.byAttributeValue[0].label, QStringLiteral("title=\"0123456789\""));
    EXPECT_EQ(longer.byAttributeValue[1].label, QStringLiteral("href=\"章节一二三四五六七八...\""));
    EXPECT_EQ(longer.byTagAttributeValue[1].label, QStringLiteral("<a href=\"章节一二三四五六七八...\">"));
    EXPECT_EQ(longer.byAttributeValue[1].value, QStringLiteral("章节一二三四五六七八九"));
}

TEST(SourceCode, LoadedPageTitleAndMessages)
{
    EXPECT_EQ(prepareSourceText(QStringLiteral("<p>a</p><br><BR><P>b<br/><p class=\"x\">c</Br>")),
              QStringLiteral("<p>\na</p>\n<br>\n<BR>\n<P>\nb<br/><p class=\"x\">c</Br>\n"));
    EXPECT_EQ(sourceViewerTitle(QStringLiteral("http://a.b/1/"), 0), QStringLiteral("查看HTML源代码——【目录页】http://a.b/1/"));
    EXPECT_EQ(sourceViewerTitle(QStringLiteral("http://a.b/1/2.html"), 1),
              QStringLiteral("查看HTML源代码——【章节页】http://a.b/1/2.html"));
    EXPECT_EQ(sourceLoadedMessage(1),
              QStringLiteral("@1【章节页】@1的网页源代码已成功加载，可以使用工具栏的命令快速分析规则！@2右键菜单@2将提供不少功能！！"));
    EXPECT_EQ(sourceLoadErrorMessage(QStringLiteral("http://x/")), QStringLiteral("打开链接错误，请检查“@2http://x/@2”链接是否正确！"));
    EXPECT_EQ(transmitMessage(0), QStringLiteral("已将当前选中的标签规则填写到任务导航窗口中的@2目录页规则@2中。"));
    EXPECT_EQ(transmitMessage(1), QStringLiteral("已将当前选中的标签规则填写到任务导航窗口中的@2章节页规则@2中。"));
}

} // namespace

namespace {

// Every start tag of `html` (each written with a data-k number of its own) copied as a CSS
// selector from the viewer: the selector matches exactly the element of that tag.
void expectCopiedSelectorsMatchTheirTag(const QString &html, int expectedTags)
{
    const QString text = prepareSourceText(html);
    const HtmlDocumentPtr doc = parseHtml(text);
    static const QRegularExpression startTag(QStringLiteral("<[a-zA-Z][^>]*data-k=\"(\\d+)\""));
    int tags = 0;
    for (QRegularExpressionMatchIterator it = startTag.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The menu is asked for on a character inside the tag.
        const std::optional<TagSpan> span = tagAtOffset(text, int(m.capturedStart()) + 2);
        ASSERT_TRUE(span.has_value());
        const QString selector = cssSelectorForTag(text, *span);
        const QList<const HtmlNode *> found = CssSelector(selector).select(*doc);
        ASSERT_EQ(found.size(), 1) << m.captured(0).toStdString() << " -> " << selector.toStdString();
        EXPECT_EQ(found.first()->attributeValue(QStringLiteral("data-k")), m.captured(1)) << selector.toStdString();
        ++tags;
    }
    EXPECT_EQ(tags, expectedTags);
}

} // namespace

TEST(SourceCode, CopiedCssSelectorMatchesTheTagItWasTakenFrom)
{
    // A contents page with repeated classes and ids, Chinese and a character beyond the BMP before
    // the tags (the parser counts bytes, the viewer characters).
    expectCopiedSelectorsMatchTheirTag(QStringLiteral(
        "<html data-k=\"1\"><body data-k=\"2\"><div class=\"box\" data-k=\"3\"><h1 data-k=\"4\">书名𠀀</h1></div>"
        "<div class=\"box\" id=\"list\" data-k=\"5\"><dl data-k=\"6\"><dt data-k=\"7\">正文</dt>"
        "<dd class=\"c\" data-k=\"8\"><a href=\"1.html\" data-k=\"9\">第一章</a></dd>"
        "<dd class=\"c\" data-k=\"10\"><a href=\"2.html\" data-k=\"11\">第二章</a></dd>"
        "<dd class=\"c last\" data-k=\"12\"><a href=\"3.html\" data-k=\"13\">第三章</a></dd></dl></div>"
        "<p id=\"dup\" data-k=\"14\">一</p><p id=\"dup\" data-k=\"15\">二<br data-k=\"16\">三</p></body></html>"), 16);
    // Tables without their implied parts, and a paragraph the parser moves out of a table.
    expectCopiedSelectorsMatchTheirTag(QStringLiteral(
        "<table data-k=\"1\"><tr data-k=\"2\"><td data-k=\"3\">甲</td><td data-k=\"4\">乙</td></tr>"
        "<tr data-k=\"5\"><td data-k=\"6\">丙</td></tr><p data-k=\"7\">移出</p></table>"
        "<ul data-k=\"8\"><li data-k=\"9\">1<li data-k=\"10\">2</ul>"), 10);
}

TEST(SourceCode, NoCssSelectorForWhatIsNoStartTag)
{
    const QString text = QStringLiteral("<div id=\"a\"><!-- <p> --><script>var s = '<b>';</script></div>");
    for (const char *piece : {"</div>", "<!--", "<b>"}) {
        const int at = int(text.indexOf(QString::fromLatin1(piece))) + 1;
        const std::optional<TagSpan> span = tagAtOffset(text, at);
        ASSERT_TRUE(span.has_value()) << piece;
        EXPECT_EQ(cssSelectorForTag(text, *span), QString()) << piece;
    }
    EXPECT_EQ(cssSelectorForTag(text, *tagAtOffset(text, 1)), QStringLiteral("#a"));
}
