#include "dialogs/helpmarkup.h"

#include <gtest/gtest.h>

using namespace tess;

namespace {

TEST(HelpMarkup, TopLevelElementsAndText)
{
    const auto nodes = parseHelpMarkup(
        QStringLiteral("前言\n<t size=\"60\" color=\"red\" bold=\"1\">标题<b>粗</b>尾</t>\n中间<p>无属性</p>"));
    ASSERT_EQ(nodes.size(), 4);
    EXPECT_FALSE(nodes[0].element);
    EXPECT_EQ(nodes[0].text, QStringLiteral("前言\n"));
    EXPECT_TRUE(nodes[1].element);
    EXPECT_EQ(nodes[1].text, QStringLiteral("标题粗尾")); // nested element text included
    EXPECT_EQ(nodes[2].text, QStringLiteral("\n中间"));
    EXPECT_EQ(nodes[3].text, QStringLiteral("无属性"));

    const HelpFormat big = helpFormat(nodes[1]);
    EXPECT_EQ(big.size, 50);
    EXPECT_EQ(big.color, QStringLiteral("red"));
    EXPECT_TRUE(big.bold);
    EXPECT_EQ(big.family, QStringLiteral("宋体"));
    const HelpFormat plain = helpFormat(nodes[3]);
    EXPECT_EQ(plain.size, 12);
    EXPECT_EQ(plain.color, QStringLiteral("black"));
    EXPECT_FALSE(plain.bold);
}

TEST(HelpMarkup, AttributeRules)
{
    struct Case {
        QString markup;
        int size;
        bool bold;
        bool sizeValid;
        QString family;
    };
    const Case cases[] = {
        {QStringLiteral("<a size='2'>x</a>"), 4, false, true, QStringLiteral("宋体")},
        {QStringLiteral("<a size=50>x</a>"), 50, false, true, QStringLiteral("宋体")},
        {QStringLiteral("<a bold=\"0\">x</a>"), 12, true, true, QStringLiteral("宋体")},
        {QStringLiteral("<a bold=\"\">x</a>"), 12, false, true, QStringLiteral("宋体")},
        {QStringLiteral("<a bold>x</a>"), 12, false, true, QStringLiteral("宋体")},
        {QStringLiteral("<a size=\"1.5\">x</a>"), 12, false, false, QStringLiteral("宋体")},
        {QStringLiteral("<A NAME=\"黑体\" other=\"1\">x</A>"), 12, false, true, QStringLiteral("黑体")},
    };
    for (const Case &c : cases) {
        const auto nodes = parseHelpMarkup(c.markup);
        ASSERT_EQ(nodes.size(), 1) << c.markup.toStdString();
        const HelpFormat f = helpFormat(nodes[0]);
        EXPECT_EQ(f.size, c.size) << c.markup.toStdString();
        EXPECT_EQ(f.bold, c.bold) << c.markup.toStdString();
        EXPECT_EQ(f.sizeValid, c.sizeValid) << c.markup.toStdString();
        EXPECT_EQ(f.family, c.family) << c.markup.toStdString();
    }
}

TEST(HelpMarkup, BracketsAreTextNotElements)
{
    const auto nodes = parseHelpMarkup(QStringLiteral("写作〖p〗即可"));
    ASSERT_EQ(nodes.size(), 1);
    EXPECT_FALSE(nodes[0].element);
    EXPECT_EQ(restoreHelpTags(nodes[0].text), QStringLiteral("写作<p>即可"));
}

TEST(HelpMarkup, LenientInput)
{
    // A stray end tag is dropped, a lone "<" is text, an unclosed element runs to the end,
    // comments vanish and entities decode.
    auto nodes = parseHelpMarkup(QStringLiteral("a</x> 1 < 2 &amp; <!-- note -->b"));
    ASSERT_EQ(nodes.size(), 1);
    EXPECT_EQ(nodes[0].text, QStringLiteral("a 1 < 2 & b"));
    nodes = parseHelpMarkup(QStringLiteral("<t color=blue>不关闭\n第二行"));
    ASSERT_EQ(nodes.size(), 1);
    EXPECT_TRUE(nodes[0].element);
    EXPECT_EQ(nodes[0].text, QStringLiteral("不关闭\n第二行"));
    nodes = parseHelpMarkup(QStringLiteral("一<br>二"));
    ASSERT_EQ(nodes.size(), 3);
    EXPECT_TRUE(nodes[1].element);
    EXPECT_EQ(nodes[2].text, QStringLiteral("二"));
}

} // namespace
