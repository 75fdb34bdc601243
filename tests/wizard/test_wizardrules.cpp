#include "fixturesite.h"

#include "base/constants.h"
#include "wizard/wizardrules.h"

#include <gtest/gtest.h>

using namespace tess;

namespace {

struct FieldCase {
    int model;
    RuleFields dir;
};

} // namespace

TEST(WizardFields, EnabledFieldsFollowTheModel)
{
    const FieldCase cases[] = {
        {0, {true, false, false, false}}, {1, {false, true, false, false}}, {2, {false, true, true, true}},
        {3, {true, true, true, true}},    {4, {false, false, true, true}},  {5, {false, false, true, true}},
        {6, {false, false, true, false}}, // the selector is the value; no expression flag
    };
    for (const FieldCase &c : cases) {
        SCOPED_TRACE(c.model);
        EXPECT_EQ(dirFieldsEnabled(c.model), c.dir);
        if (c.model <= 3 || c.model == 6) {
            RuleFields text = c.dir;
            text.regular = false;
            EXPECT_EQ(textFieldsEnabled(c.model), text);
        }
    }
    EXPECT_EQ(pagingFieldsEnabled(false, 0), (PagingFields{false, false, false}));
    EXPECT_EQ(pagingFieldsEnabled(true, 0), (PagingFields{true, true, true}));
    EXPECT_EQ(pagingFieldsEnabled(true, 1), (PagingFields{true, true, false}));
}

TEST(WizardFields, RuleChecksNameTheFirstFault)
{
    struct Case {
        int model;
        QString name, attr, value;
        QString dirFault, textFault;
    };
    const QString tag = QStringLiteral("@1标签名@1填写不正确！");
    const QString attr = QStringLiteral("@1属性名@1填写不正确！");
    const QString value = QStringLiteral("@1值@1填写不正确！");
    const Case cases[] = {
        {0, QStringLiteral("  "), {}, {}, tag, tag},
        {0, QStringLiteral("dd"), {}, {}, {}, {}},
        {1, {}, QStringLiteral(" "), {}, attr, attr},
        {2, {}, QStringLiteral("id"), QStringLiteral(" "), value, value},
        {3, {}, {}, {}, tag, tag},
        {3, QStringLiteral("div"), {}, {}, attr, attr},
        {3, QStringLiteral("div"), QStringLiteral("id"), {}, value, value},
        {4, {}, {}, {}, value, {}},
        {5, {}, {}, QStringLiteral("第"), {}, {}},
        {6, QStringLiteral("div"), QStringLiteral("id"), QStringLiteral(" "), QStringLiteral("@1CSS选择器@1没有填写！"),
         QStringLiteral("@1CSS选择器@1没有填写！")},
        {6, {}, {}, QStringLiteral("#list dd >"), QStringLiteral("@1CSS选择器第11个字符处缺少选择器@1！"),
         QStringLiteral("@1CSS选择器第11个字符处缺少选择器@1！")},
        {6, {}, {}, QStringLiteral("#list dd > a"), {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        WizardRules r;
        r.dirModel = r.contentModel = c.model;
        r.dirTagName = r.contentTagName = c.name;
        r.dirAttrName = r.contentAttrName = c.attr;
        r.dirAttrValue = r.contentAttrValue = c.value;
        EXPECT_EQ(isCorrectDirRule(r), c.dirFault);
        if (c.model <= 3 || c.model == 6) {
            EXPECT_EQ(isCorrectTextRule(r), c.textFault);
        }
    }
    // The book name selector is checked with the contents rule; left empty it finds no name.
    WizardRules book;
    book.dirModel = 0;
    book.dirTagName = QStringLiteral("dd");
    book.bookNameModel = 6;
    book.bookNameValue = QStringLiteral("#info h1:hover");
    EXPECT_EQ(isCorrectDirRule(book), QStringLiteral("@2书籍名称@2：@1CSS选择器第9个字符处的“:hover”不受支持@1！"));
    book.bookNameValue = QStringLiteral("  ");
    EXPECT_EQ(isCorrectDirRule(book), QString());
    WizardRules paged;
    paged.contentModel = 0;
    paged.contentTagName = QStringLiteral("p");
    paged.paging = true;
    paged.pageUrl = QStringLiteral(" ");
    EXPECT_EQ(isCorrectTextRule(paged), QStringLiteral("@2分页设置@2中的@1插入链接部分@1填写不正确！"));
    paged.pageModel = 1;
    EXPECT_EQ(isCorrectTextRule(paged), QString());
}

TEST(WizardPresets, ContentsPresetsSetTheirFieldsAndSayWhat)
{
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        WizardRules r;
        r.contentModel = 0;
        r.bookNameAttr = QStringLiteral("class");
        r.bookNameModel = 6; // a book name selector before
        r.dirTagName = QStringLiteral("kept");
        const QString message = applyDirPreset(r, i);
        EXPECT_TRUE(message.contains(STRS_COMBOBOX_TOC_RULES.at(i)));
        if (i <= 2) {
            EXPECT_EQ(r.dirModel, 0);
            EXPECT_EQ(r.dirTagName, QStringLiteral("dd"));
            EXPECT_EQ(r.bookNameTag, QStringLiteral("h2"));
            EXPECT_EQ(r.bookNameModel, 0); // the book name by its tag again
            EXPECT_TRUE(r.bookNameAttr.isEmpty());
        } else {
            EXPECT_EQ(r.dirModel, i == 6 ? 5 : 4);
            EXPECT_TRUE(r.dirRegular);
            EXPECT_EQ(r.dirTagName, QStringLiteral("kept"));
        }
        // Only the first two touch the chapter text rule.
        EXPECT_EQ(r.contentModel, i <= 1 ? 3 : 0);
    }
    WizardRules r;
    applyDirPreset(r, 1);
    EXPECT_EQ(r.contentAttrName, QStringLiteral("class"));
    EXPECT_EQ(r.contentAttrValue, QStringLiteral("content"));
    EXPECT_EQ(applyDirPreset(r, 4), QStringLiteral("已将目录规则设定为 @1仅目录  按链接 如:123/12345.html@1 ，为正则表达式，可@1值@1中手动调整。"));
    EXPECT_EQ(r.dirAttrValue, QStringLiteral("\\d+/\\d+\\.html"));
    applyDirPreset(r, 6);
    EXPECT_EQ(r.dirAttrValue, STR_REGULAR_CHAPTER_TITLE);
    EXPECT_TRUE(applyDirPreset(r, 0).contains(QStringLiteral("常用的 @2h2@2")));
    EXPECT_TRUE(applyDirPreset(r, 7).isEmpty());
}

TEST(WizardPresets, ChapterPresets)
{
    WizardRules r;
    r.contentAttrName = QStringLiteral("name");
    r.contentAttrValue = QStringLiteral("kept");
    ASSERT_TRUE(applyTextPreset(r, 2));
    EXPECT_EQ(r.contentModel, 0);
    EXPECT_EQ(r.contentTagName, QStringLiteral("p"));
    EXPECT_EQ(r.contentAttrValue, QStringLiteral("kept"));
    ASSERT_TRUE(applyTextPreset(r, 1));
    EXPECT_EQ((QStringList{QString::number(r.contentModel), r.contentTagName, r.contentAttrName, r.contentAttrValue}),
              (QStringList{QStringLiteral("3"), QStringLiteral("div"), QStringLiteral("class"), QStringLiteral("content")}));
    ASSERT_TRUE(applyTextPreset(r, 0));
    EXPECT_EQ(r.contentAttrName, QStringLiteral("id"));
    EXPECT_FALSE(applyTextPreset(r, 3));
}

TEST(WizardFields, NumberBoxCorrections)
{
    const QPair<QString, int> pages[] = {{QStringLiteral("15"), 15}, {QStringLiteral("25"), 12}, {QStringLiteral("1"), 2},
                                         {QStringLiteral("20"), 20}, {QStringLiteral("x"), 2},   {QString(), 2}};
    for (const auto &[text, expected] : pages)
        EXPECT_EQ(correctPageCount(text), expected) << text.toStdString();
    const QPair<QString, int> lines[] = {{QStringLiteral("5"), 5},  {QStringLiteral("25"), 20}, {QStringLiteral("-3"), 0},
                                         {QStringLiteral("a"), 0}, {QStringLiteral("20"), 20}};
    for (const auto &[text, expected] : lines)
        EXPECT_EQ(correctDeleteLines(text), expected) << text.toStdString();
}

TEST(WizardAdverts, ConverterTable)
{
    struct Case {
        int entry;
        QString example;
        bool converted;
        QString expression;
        QString message; // a part of it
    };
    const QString done = QStringLiteral("转化为正则表达式");
    const Case cases[] = {
        {2, QStringLiteral("m/book/12345.html"), true, QStringLiteral("m\\/book\\/\\d+\\.html"), done},
        {2, QStringLiteral("a1/b22/333.htm"), true, QStringLiteral("a1\\/b22\\/\\d+\\.htm"), done},
        {3, QStringLiteral("a1/b22/333.htm"), true, QStringLiteral("a\\d+\\/b\\d+\\/\\d+\\.htm"), done},
        {4, QStringLiteral("m/book/abc_1.html"), true, QStringLiteral("m\\/book\\/\\w+\\.html"), done},
        {2, QStringLiteral("go?id=77"), true, QStringLiteral("go\\?id=\\d+"), done},
        {3, QStringLiteral("a.b/c"), true, QStringLiteral("a\\.b\\/c"), done},
        {4, QStringLiteral("书/页面"), true, QStringLiteral("书\\/\\w+"), done},
        {2, QStringLiteral("abc/def"), false, STRS_COMBOBOX_CLEAN_AD.at(2), QStringLiteral("不存在数字部分")},
        {4, QStringLiteral("/./?"), false, STRS_COMBOBOX_CLEAN_AD.at(4), QStringLiteral("链接格式@1不正确@1，")},
        {3, QStringLiteral("a/1"), false, STRS_COMBOBOX_CLEAN_AD.at(3), QStringLiteral("@1太少@1")},
        {0, QString(), true, QStringLiteral("(https?|ftp|file)://[-a-z0-9+&@#/%?=~_|!:,.;]+[-a-z0-9+&@#/%=~_|]"), QString()},
        {1, QString(), true, QStringLiteral("[a-z][-a-z0-9_]+\\.[-a-z0-9+&@#/%=~_|\\.]+"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.example.toStdString());
        const AdvertConversion a = onSelectedCleanAD(c.entry, c.example);
        EXPECT_EQ(a.converted, c.converted);
        EXPECT_EQ(a.expression, c.expression);
        EXPECT_EQ(a.clearExample, c.converted && c.entry >= 2);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(a.message.isEmpty());
        } else {
            EXPECT_TRUE(a.message.contains(c.message)) << a.message.toStdString();
        }
    }
}

TEST(WizardStart, SearchWordsAndEngines)
{
    EXPECT_EQ(searchWords(QStringLiteral("山河录 某人"), {}, {}), QStringLiteral("山河录 某人"));
    EXPECT_EQ(searchWords(QStringLiteral("山河录"), QStringLiteral("完本小说"), QStringLiteral("https://a.example")),
              QStringLiteral("山河录 完本小说 site:https://a.example"));
    QStringList hosts;
    for (int i = 0; i < STRS_COMBOBOX_ENGINES.size(); ++i) {
        const QString address = searchAddress(i, QStringLiteral("词"));
        EXPECT_TRUE(address.startsWith(QStringLiteral("https://"))) << address.toStdString();
        EXPECT_TRUE(address.endsWith(QStringLiteral("词")));
        hosts << address.section(u'/', 2, 2);
    }
    hosts.removeDuplicates();
    EXPECT_EQ(hosts.size(), 5);
    EXPECT_TRUE(searchAddress(4, QString()).contains(QStringLiteral("google")));
    EXPECT_EQ(searchAddress(1, QStringLiteral("x")), QStringLiteral("https://www.so.com/s?q=x"));
}

TEST(WizardPresetPage, TitleProposals)
{
    EXPECT_EQ(titleProposals(QStringLiteral("Book-Site_Name Online"), QStringLiteral("a.example")),
              (QStringList{QStringLiteral("Book [a.example]"), QStringLiteral("Site [a.example]"),
                           QStringLiteral("Name [a.example]"), QStringLiteral("Online [a.example]")}));
    EXPECT_EQ(titleProposals(QStringLiteral("-书 \t名"), QStringLiteral("h")),
              (QStringList{QStringLiteral(" [h]"), QStringLiteral("书 [h]"), QStringLiteral("名 [h]")}));
    EXPECT_TRUE(titleProposals(QString(), QStringLiteral("h")).isEmpty());
}

TEST(WizardPresetPage, RuleListsAndLoadingBack)
{
    WizardRules r;
    r.dirModel = 4;
    r.dirAttrValue = QStringLiteral("\\d+\\.html");
    r.dirRegular = true;
    r.paging = false;
    r.pageCount = 5;
    r.delAhead = 2;
    r.cleanAd2 = QStringLiteral("广告");
    r.dirCode = QStringLiteral("GB18030");
    const QStringList values = presetValues(r);
    ASSERT_EQ(values.size(), int(STRS_RULES_DEFINE_NAMES.size()));
    EXPECT_EQ(values.at(12), QStringLiteral("1")); // paging off stores 1
    EXPECT_EQ(values.mid(21), (QStringList{QString(), QString(), QString(), QStringLiteral("0")})); // no next-page texts, book by tag
    const WizardRuleList list = wizardRuleList(r);
    ASSERT_EQ(list.size(), INT_WIZARD_RULE_BOOK_MODEL + 1);
    EXPECT_EQ(list.mid(0, 21), values.mid(0, 21));
    EXPECT_EQ(list.at(21), QStringLiteral("GB18030"));
    EXPECT_EQ(list.at(22), QStringLiteral("同目录页"));

    // Loading: paging comes only with a page count above 1; otherwise page model and part stay.
    WizardRules held;
    held.pageModel = 1;
    held.pageUrl = QStringLiteral("held");
    QStringList stored = values;
    stored[13] = QStringLiteral("0");
    stored[14] = QStringLiteral("_9");
    const WizardRules off = rulesFromPreset(held, stored, QStringLiteral("utf-8"), QString());
    EXPECT_FALSE(off.paging);
    EXPECT_EQ(off.pageModel, 1);
    EXPECT_EQ(off.pageUrl, QStringLiteral("held"));
    EXPECT_EQ(off.dirCode, QStringLiteral("UTF-8"));
    EXPECT_EQ(off.textCode, QStringLiteral("同目录页"));
    EXPECT_EQ(off.dirAttrValue, r.dirAttrValue);
    stored[12] = QStringLiteral("5");
    stored[0] = QStringLiteral("9");
    const WizardRules on = rulesFromPreset(held, stored, QStringLiteral("Shift_JIS"), QStringLiteral("gbk"));
    EXPECT_TRUE(on.paging);
    EXPECT_EQ(on.pageCount, 5);
    EXPECT_EQ(on.pageModel, 0);
    EXPECT_EQ(on.pageUrl, QStringLiteral("_9"));
    EXPECT_EQ(on.dirModel, 0);
    EXPECT_EQ(on.dirCode, QStringLiteral("Shift_JIS"));
    EXPECT_EQ(on.textCode, QStringLiteral("GBK"));
}

TEST(WizardTextView, LongPagesAreShortenedOnlyWhenPaged)
{
    const QString exactly(500, u'字');
    EXPECT_EQ(shownPageText(exactly, true), exactly + QStringLiteral("\n\n"));
    const QString longer = QString(200, u'a') + QString(101, u'b') + QString(200, u'c');
    EXPECT_EQ(shownPageText(longer, true),
              QString(200, u'a') + QStringLiteral("……\n\n……\n\n……") + QString(200, u'c') + QStringLiteral("\n\n"));
    EXPECT_EQ(shownPageText(longer, false), longer + QStringLiteral("\n\n"));

    ChapterTexts texts;
    texts.urls = {QStringLiteral("http://h/1.html"), QStringLiteral("http://h/1_2.html")};
    texts.texts = {QStringLiteral("一\n二"), QString()};
    const QList<StyledPiece> pieces = testViewPieces(QStringLiteral("第一章"), texts, true);
    EXPECT_EQ(pieces.first(), (StyledPiece{QStringLiteral("《第一章》\n"), QStringLiteral("purple")}));
    EXPECT_TRUE(pieces.contains(StyledPiece{QStringLiteral("第2页链接："), QString()}));
    EXPECT_TRUE(pieces.contains(StyledPiece{QStringLiteral("http://h/1_2.html"), QStringLiteral("browse")}));
    EXPECT_TRUE(pieces.contains(StyledPiece{QStringLiteral("未能捕获到章节正文！\n\n\n"), QStringLiteral("red")}));
    EXPECT_EQ(pieces.at(6), (StyledPiece{QStringLiteral("3"), QStringLiteral("red")})); // characters of page 1
    EXPECT_EQ(pieces.at(8), (StyledPiece{QStringLiteral("2"), QStringLiteral("red")})); // its lines
    const QList<StyledPiece> single = testViewPieces(QStringLiteral("x"), texts, false);
    EXPECT_TRUE(single.contains(StyledPiece{QStringLiteral("章节链接："), QString()}));
}

class WizardTests : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(site.start()); }
    test::FixtureSite site;
};

TEST_F(WizardTests, ContentsTestDetectsTheEncodingAndFindsTheChapters)
{
    WizardRules r;
    applyDirPreset(r, 2);
    const DirTestOutcome out = runDirTest(r, site.contentsUrl());
    ASSERT_TRUE(out.ok) << out.message.toStdString();
    EXPECT_EQ(out.code, QStringLiteral("GB18030"));
    EXPECT_EQ(out.book, QStringLiteral("山河录")); // h2 falls back to the h1
    ASSERT_EQ(out.chapters.links.size(), 4);
    EXPECT_EQ(out.chapters.links.first(), site.chapterUrl(QStringLiteral("1.html")));
    EXPECT_EQ(out.message, QStringLiteral("成功捕获到章节信息@14@1条，选中一章节后进入章节规则设定页。"));

    // Links that lead to no page (a mobile site lists some chapters as "javascript:cid(1)") are
    // left out, and the message counts them.
    site.server.setRoute(QStringLiteral("/js/"), 200,
                         QStringLiteral("<h1>书</h1><dl><dd><a href=\"1.html\">第一章</a></dd>"
                                        "<dd><a href=\"javascript:cid(1)\">第二章</a></dd><dd><a href=\"#\">顶部</a></dd></dl>")
                             .toUtf8(),
                         "text/html; charset=utf-8");
    const DirTestOutcome js = runDirTest(r, site.server.url(QStringLiteral("/js/")));
    ASSERT_TRUE(js.ok) << js.message.toStdString();
    EXPECT_EQ(js.chapters.links, QStringList{site.server.url(QStringLiteral("/js/1.html"))});
    EXPECT_EQ(js.message, QStringLiteral("略去了@1 2 @1个不是章节的链接（javascript:、mailto:、tel:、data: 或页内链接）。"
                                         "成功捕获到章节信息@11@1条，选中一章节后进入章节规则设定页。"));

    r.bookNameTag = QStringLiteral("span");
    r.dirTagName = QStringLiteral("li");
    const DirTestOutcome none = runDirTest(r, site.contentsUrl());
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.message, QStringLiteral("书籍名称未能捕获，建议重设其规则。未能捕获到章节链接，请重设规则。"));

    const DirTestOutcome missing = runDirTest(r, site.server.url(QStringLiteral("/gone/")));
    EXPECT_FALSE(missing.fetched);
    EXPECT_TRUE(missing.message.startsWith(QStringLiteral("打开链接错误")));

    r.dirTagName.clear();
    EXPECT_EQ(runDirTest(r, site.contentsUrl()).message, QStringLiteral("@1标签名@1填写不正确！"));

    // A link expression that does not compile says so (and reads no page).
    r.dirModel = 4;
    r.dirAttrValue = QStringLiteral("([");
    r.dirRegular = true;
    site.server.resetCounters();
    const DirTestOutcome invalid = runDirTest(r, site.contentsUrl());
    EXPECT_FALSE(invalid.ok);
    EXPECT_TRUE(invalid.message.startsWith(QStringLiteral("表达式“([”无法编译"))) << invalid.message.toStdString();
    EXPECT_EQ(site.server.totalRequests(), 0);
}

TEST_F(WizardTests, BothTestsWithSelectorRules)
{
    WizardRules r;
    r.dirModel = 6;
    r.dirAttrValue = QStringLiteral("dl dd:nth-child(-n+3)");
    r.bookNameModel = 6;
    r.bookNameValue = QStringLiteral("#info > h1");
    r.contentModel = 6;
    r.contentAttrValue = QStringLiteral("body > #content");
    const DirTestOutcome out = runDirTest(r, site.contentsUrl());
    ASSERT_TRUE(out.ok) << out.message.toStdString();
    EXPECT_EQ(out.book, QStringLiteral("山河录"));
    EXPECT_EQ(out.chapters.links.size(), 3);
    r.dirCode = out.code;
    const TextTestOutcome text = runTextTest(r, out.chapters.links.at(1), 5, 0);
    ASSERT_TRUE(text.ok) << text.message.toStdString();
    EXPECT_TRUE(text.texts.texts.first().contains(QStringLiteral("第一页正文")));

    // A selector that does not parse stops each test before any fetch, with its place.
    site.server.resetCounters();
    r.dirAttrValue = QStringLiteral("dl dd:nth-child(-n+)");
    EXPECT_EQ(runDirTest(r, site.contentsUrl()).message,
              QStringLiteral("@1CSS选择器第17个字符处的“-n+”不是有效的 an+b 写法@1！"));
    r.contentAttrValue = QStringLiteral("#content p::first-line");
    EXPECT_EQ(runTextTest(r, out.chapters.links.at(1), 5, 0).message,
              QStringLiteral("@1CSS选择器第11个字符处的伪元素“::first-line”不受支持@1！"));
    EXPECT_EQ(site.server.requestCount(QStringLiteral("/book/7/")), 0);
    EXPECT_EQ(site.server.requestCount(QStringLiteral("/book/7/2.html")), 0);
}

TEST_F(WizardTests, TextTestWithAndWithoutPaging)
{
    WizardRules r;
    applyDirPreset(r, 0); // chapter rule div id=content
    r.dirCode = QStringLiteral("GB18030");
    site.server.resetCounters();
    const TextTestOutcome single = runTextTest(r, site.chapterUrl(QStringLiteral("2.html")), 5, 0);
    ASSERT_TRUE(single.ok);
    EXPECT_EQ(single.code, QStringLiteral("GB18030"));
    EXPECT_EQ(single.texts.urls.size(), 1);
    EXPECT_TRUE(single.texts.texts.first().contains(QStringLiteral("第一页正文")));
    EXPECT_TRUE(single.message.startsWith(QStringLiteral("共捕获到@1 1 @1个链接")));

    r.paging = true;
    r.pageCount = 3;
    r.pageUrl = QStringLiteral("_2");
    const TextTestOutcome paged = runTextTest(r, site.chapterUrl(QStringLiteral("2.html")), 5, 0);
    ASSERT_TRUE(paged.ok);
    ASSERT_EQ(paged.texts.urls.size(), 3);
    EXPECT_TRUE(paged.texts.texts.at(2).contains(QStringLiteral("第三页正文")));

    const TextTestOutcome broken = runTextTest(r, site.chapterUrl(QStringLiteral("3.html")), 5, 0);
    ASSERT_TRUE(broken.ok);
    EXPECT_EQ(broken.texts.failed, QStringList{site.chapterUrl(QStringLiteral("3_2.html"))});
    // Every page is fetched with the window's retries (none here), not the fetch defaults.
    EXPECT_EQ(site.server.requestCount(QStringLiteral("/book/7/3_2.html")), 1);
    EXPECT_TRUE(broken.message.startsWith(QStringLiteral("共尝试打开@1 3 @1个分页链接，其中有 @11@1 个链接无法打开！")));

    // The chapter box on "自动检测" fetches the chapter once, to detect and to read.
    r.paging = false;
    r.textCode = QStringLiteral("自动检测");
    site.server.resetCounters();
    const TextTestOutcome detected = runTextTest(r, site.chapterUrl(QStringLiteral("1.html")), 5, 0);
    EXPECT_EQ(detected.code, QStringLiteral("GB18030"));
    EXPECT_EQ(site.server.requestCount(QStringLiteral("/book/7/1.html")), 1); // detection's fetch is reused

    // A preset applied without a contents test leaves the contents box on "自动检测": the chapter
    // page is detected rather than decoded by a name that is no encoding.
    r.textCode = QStringLiteral("同目录页");
    r.dirCode = QStringLiteral("自动检测");
    EXPECT_EQ(runTextTest(r, site.chapterUrl(QStringLiteral("1.html")), 5, 0).code, QStringLiteral("GB18030"));

    const TextTestOutcome noLink = runTextTest(r, QStringLiteral("x"), 5, 0);
    EXPECT_TRUE(noLink.goBack);
    EXPECT_EQ(noLink.message, QStringLiteral("选择的章节链接不正确，请更换一章节再试！"));

    // A chapter that cannot be fetched to detect its encoding says so.
    const QString gone = site.server.url(QStringLiteral("/gone/1.html"));
    const TextTestOutcome unreachable = runTextTest(r, gone, 5, 0);
    EXPECT_FALSE(unreachable.ok);
    EXPECT_EQ(unreachable.message, QStringLiteral("打开链接错误，请检查“@1 %1 @1”链接是否正确！").arg(gone));
}

TEST_F(WizardTests, PageTitle)
{
    EXPECT_EQ(pageTitle(site.contentsUrl(), QStringLiteral("自动检测"), 5, 0), QStringLiteral("山河录-青云书馆_在线阅读"));
    EXPECT_TRUE(pageTitle(site.server.url(QStringLiteral("/notitle/")), QStringLiteral("GBK"), 5, 0).isEmpty());
}

TEST(WizardPresetPage, NextPageTextsAndThePageModelThatFollowsLinks)
{
    WizardRules r;
    r.paging = true;
    r.pageModel = INT_PAGE_MODEL_NEXT_LINK;
    r.pageCount = 30;
    r.pageNext = QStringLiteral("下一页|next");
    r.dirNext = QStringLiteral("下页");
    const QStringList values = presetValues(r);
    EXPECT_EQ(values.at(13), QStringLiteral("2"));
    EXPECT_EQ(values.mid(21),
              (QStringList{QStringLiteral("下页"), QStringLiteral("下一页|next"), QString(), QStringLiteral("0")}));
    const WizardRuleList list = wizardRuleList(r);
    EXPECT_EQ(list.at(INT_WIZARD_RULE_DIR_NEXT), QStringLiteral("下页"));
    EXPECT_EQ(list.at(INT_WIZARD_RULE_PAGE_NEXT), QStringLiteral("下一页|next"));
    // The book name model travels with them.
    r.bookNameModel = 6;
    EXPECT_EQ(presetValues(r).at(24), QStringLiteral("6"));
    EXPECT_EQ(wizardRuleList(r).at(INT_WIZARD_RULE_BOOK_MODEL), QStringLiteral("6"));
    EXPECT_EQ(rulesFromPreset(WizardRules{}, presetValues(r), QStringLiteral("UTF-8"), QString()).bookNameModel, 6);
    r.bookNameModel = 0;
    // A preset loads them back; one stored before them (21 values) loads none.
    const WizardRules loaded = rulesFromPreset(WizardRules{}, values, QStringLiteral("UTF-8"), QString());
    EXPECT_EQ(loaded.pageModel, INT_PAGE_MODEL_NEXT_LINK);
    EXPECT_EQ(loaded.pageCount, 30);
    EXPECT_EQ(loaded.pageNext, r.pageNext);
    EXPECT_EQ(loaded.dirNext, r.dirNext);
    const WizardRules older = rulesFromPreset(WizardRules{}, values.mid(0, 21), QStringLiteral("UTF-8"), QString());
    EXPECT_EQ(older.pageNext, QString());
    EXPECT_EQ(older.dirNext, QString());
    EXPECT_FALSE(older.images);

    // Following links uses the count and the link texts, not the page part.
    EXPECT_EQ(pagingFieldsEnabled(true, INT_PAGE_MODEL_NEXT_LINK), (PagingFields{true, true, false, true}));
    EXPECT_EQ(pagingFieldsEnabled(true, 0), (PagingFields{true, true, true, false}));
    EXPECT_EQ(pagingFieldsEnabled(false, INT_PAGE_MODEL_NEXT_LINK), PagingFields{});
    // Its count is the most pages followed, up to the cap; the other models keep their bounds.
    EXPECT_EQ(correctPageCount(QStringLiteral("45"), INT_PAGE_MODEL_NEXT_LINK), 45);
    EXPECT_EQ(correctPageCount(QStringLiteral("500"), INT_PAGE_MODEL_NEXT_LINK), INT_MAX_NEXT_PAGES);
    EXPECT_EQ(correctPageCount(QStringLiteral("45"), 0), INT_PAGE_COUNT_ARROW_MAX);
    EXPECT_EQ(correctPageCount(QStringLiteral("x"), INT_PAGE_MODEL_NEXT_LINK), INT_PAGE_COUNT_MIN);
}

TEST_F(WizardTests, TestsFollowNextPageLinks)
{
    const QByteArray type = "text/html; charset=utf-8";
    auto page = [](const QString &body) { return (QStringLiteral("<html><body>") + body + QStringLiteral("</body></html>")).toUtf8(); };
    site.server.setRoute(QStringLiteral("/nl/"), 200,
                         page(QStringLiteral("<h2>跟随书</h2><ul><li><a href=\"./1.html\">第一章</a></li></ul><a href=\"p2.html\">下一页</a>")),
                         type);
    site.server.setRoute(QStringLiteral("/nl/p2.html"), 200,
                         page(QStringLiteral("<ul><li><a href=\"./1.html\">第一章</a></li><li><a href=\"./2.html\">第二章</a></li></ul>")),
                         type);
    site.server.setRoute(QStringLiteral("/nl/1.html"), 200,
                         page(QStringLiteral("<div id=\"content\">第一章的上半部分。</div><a href=\"1_2.html\">下一页</a>")), type);
    site.server.setRoute(QStringLiteral("/nl/1_2.html"), 200,
                         page(QStringLiteral("<div id=\"content\">第一章的下半部分。</div><a href=\"2.html\">下一页</a>")), type);
    site.server.setRoute(QStringLiteral("/nl/2.html"), 200, page(QStringLiteral("<div id=\"content\">第二章的正文。</div>")), type);

    WizardRules r;
    r.dirModel = 0;
    r.dirTagName = QStringLiteral("li");
    r.dirCode = QStringLiteral("UTF-8");
    r.dirNext = QStringLiteral("下一页");
    const QString contents = site.server.url(QStringLiteral("/nl/"));
    const DirTestOutcome dir = runDirTest(r, contents);
    ASSERT_TRUE(dir.ok) << dir.message.toStdString();
    EXPECT_EQ(dir.book, QStringLiteral("跟随书"));
    EXPECT_EQ(dir.chapters.links, (QStringList{site.server.url(QStringLiteral("/nl/1.html")), site.server.url(QStringLiteral("/nl/2.html"))}));
    EXPECT_TRUE(dir.message.contains(QStringLiteral("共读取目录页@1 2 @1页"))) << dir.message.toStdString();

    r.contentModel = 2;
    r.contentAttrName = QStringLiteral("id");
    r.contentAttrValue = QStringLiteral("content");
    r.textCode = QStringLiteral("同目录页");
    r.paging = true;
    r.pageModel = INT_PAGE_MODEL_NEXT_LINK;
    r.pageCount = 20;
    const TextTestOutcome text =
        runTextTest(r, dir.chapters.links.at(0), 5, 0, contents, dir.chapters.links.at(1));
    ASSERT_TRUE(text.ok) << text.message.toStdString();
    EXPECT_EQ(text.texts.texts, (QStringList{QStringLiteral("\n第一章的上半部分。"), QStringLiteral("\n第一章的下半部分。")}));
    // Told no next chapter, the test would run on into it, as the page count allows.
    r.pageCount = 2;
    const TextTestOutcome capped = runTextTest(r, dir.chapters.links.at(0), 5, 0, contents, QString());
    EXPECT_EQ(capped.texts.texts.size(), 2);
    EXPECT_TRUE(capped.message.contains(QStringLiteral("只捕获了前@1 2 @1页"))) << capped.message.toStdString();
}

// What a test uses for an encoding box after earlier tests, step by step.
TEST(DetectedCode, ADetectedNameIsDetectedAgainForAnotherAddressOnly)
{
    const QString a = QStringLiteral("http://a.example/book/"), b = QStringLiteral("http://b.example/book/");
    const QString automatic = QStringLiteral("自动检测");
    DetectedCode d;
    struct Step {
        const char *what;
        QString box, url, expected; // the box before the test, its address, what the test uses
        QString used;               // what the test then used (detected when `expected` is automatic)
    };
    const Step steps[] = {
        {"nothing detected yet: the box as it is", QStringLiteral("GBK"), a, QStringLiteral("GBK"), QStringLiteral("GBK")},
        {"detecting", automatic, a, automatic, QStringLiteral("ASCII")},
        {"the same address keeps what was detected", QStringLiteral("ASCII"), a, QStringLiteral("ASCII"), QStringLiteral("ASCII")},
        {"another address detects again", QStringLiteral("ASCII"), b, automatic, QStringLiteral("GB18030")},
        {"and the first one again too", QStringLiteral("GB18030"), a, automatic, QStringLiteral("ASCII")},
        {"a name the user chose stays", QStringLiteral("UTF-8"), b, QStringLiteral("UTF-8"), QStringLiteral("UTF-8")},
        {"also when it is one detected before", QStringLiteral("ASCII"), b, QStringLiteral("ASCII"), QStringLiteral("ASCII")},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        const QString code = d.codeFor(s.box, s.url);
        EXPECT_EQ(code, s.expected);
        d.noteTest(s.box, s.url, s.used, code == automatic);
    }
}

TEST(WizardPresetPage, SavingIllustrationsTravelsWithThePresetAndTheRuleList)
{
    WizardRules r;
    r.images = true;
    const QStringList values = presetValues(r);
    EXPECT_EQ(values.at(23), QStringLiteral("1"));
    EXPECT_EQ(wizardRuleList(r).at(INT_WIZARD_RULE_IMAGES), QStringLiteral("1"));
    EXPECT_TRUE(rulesFromPreset(WizardRules{}, values, QStringLiteral("UTF-8"), QString()).images);
    r.images = false;
    EXPECT_EQ(presetValues(r).at(23), QString()); // off is stored as nothing, as in sites from before
    EXPECT_FALSE(rulesFromPreset(WizardRules{}, presetValues(r), QStringLiteral("UTF-8"), QString()).images);
}
