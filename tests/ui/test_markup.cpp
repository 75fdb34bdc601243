#include "ui/markup.h"

#include <gtest/gtest.h>

using namespace tess;

namespace {

struct EmphasisCase {
    const char *name;
    QString text;
    bool acrossLines;
    QList<EmphasisRun> runs;
};

const QString E1 = QStringLiteral("Empha1");
const QString E2 = QStringLiteral("Empha2");

class EmphasisTable : public ::testing::TestWithParam<EmphasisCase> {};

TEST_P(EmphasisTable, SplitsIntoRuns)
{
    const auto &c = GetParam();
    const QList<EmphasisRun> runs = parseEmphasis(c.text, c.acrossLines);
    ASSERT_EQ(runs.size(), c.runs.size()) << c.name;
    for (int i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].text, c.runs[i].text) << c.name << " run " << i;
        EXPECT_EQ(runs[i].tag, c.runs[i].tag) << c.name << " run " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Markers, EmphasisTable,
    ::testing::Values(
        EmphasisCase{"empty", QString(), true, {}},
        EmphasisCase{"plain", QStringLiteral("没有标记"), true, {{QStringLiteral("没有标记"), {}}}},
        EmphasisCase{"deleteMessage",
                     QStringLiteral("已成功删除“@13@1”个任务！"),
                     true,
                     {{QStringLiteral("已成功删除“"), {}}, {QStringLiteral("3"), E1}, {QStringLiteral("”个任务！"), {}}}},
        EmphasisCase{"noNesting",
                     QStringLiteral("@1a@2b@1c@2"),
                     true,
                     {{QStringLiteral("a@2b"), E1}, {QStringLiteral("c@2"), {}}}},
        EmphasisCase{"loneBlue", QStringLiteral("前@2后"), true, {{QStringLiteral("前@2后"), {}}}},
        EmphasisCase{"loneAtEnd", QStringLiteral("@2蓝@2 尾@2"), true,
                     {{QStringLiteral("蓝"), E2}, {QStringLiteral(" 尾@2"), {}}}},
        EmphasisCase{"emptyPairStaysLiteral", QStringLiteral("@1@1"), true, {{QStringLiteral("@1@1"), {}}}},
        EmphasisCase{"closingNeedsOneCharacter", QStringLiteral("@1@1abc@1"), true, {{QStringLiteral("@1abc"), E1}}},
        EmphasisCase{"twoKinds", QStringLiteral("@1红@1和@2蓝@2"), true,
                     {{QStringLiteral("红"), E1}, {QStringLiteral("和"), {}}, {QStringLiteral("蓝"), E2}}},
        EmphasisCase{"acrossLinesInStatus", QStringLiteral("@1第一行\n第二行@1"), true,
                     {{QStringLiteral("第一行\n第二行"), E1}}},
        EmphasisCase{"acrossLinesInTip", QStringLiteral("@1第一行\n第二行@1"), false,
                     {{QStringLiteral("@1第一行\n第二行@1"), {}}}},
        EmphasisCase{"tipPairOnEachLine", QStringLiteral("@1一@1\n@2二@2"), false,
                     {{QStringLiteral("一"), E1}, {QStringLiteral("\n"), {}}, {QStringLiteral("二"), E2}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DisplayWidth, CountsCjkAndNonAsciiTwice)
{
    EXPECT_EQ(getTextRealLen(QStringLiteral("abc")), 3);
    EXPECT_EQ(getTextRealLen(QStringLiteral("中文")), 4);
    EXPECT_EQ(getTextRealLen(QStringLiteral("，")), 2);      // full-width punctuation
    EXPECT_EQ(getTextRealLen(QStringLiteral("\t")), 2);      // control character
    EXPECT_EQ(getTextRealLen(QStringLiteral("é~")), 3);      // non-ASCII 2, '~' (126) 1
    EXPECT_EQ(getTextRealLen(QString::fromUcs4(U"\U00020000")), 2); // one character outside the BMP
    EXPECT_TRUE(isChinese(QChar(0x4E00)));
    EXPECT_TRUE(isChinese(QChar(0x9FA5)));
    EXPECT_FALSE(isChinese(QLatin1Char(' ')));
    EXPECT_TRUE(isChinese(QChar(127)));
}

TEST(TipSize, FromCharacterCounts)
{
    struct Case {
        QString text;
        QSize size;
    };
    const Case cases[] = {
        // One line of width 18 with two markers.
        {QStringLiteral("打开任务的@1保存目录@1"), QSize(18 * 6 + 4 + 4 + 1, 17)},
        {QStringLiteral("打开任务的@1保存目录@1"), QSize(117, 17)},
        // Widest line decides; markers count across lines; three lines.
        {QStringLiteral("以@1单线程@1模式\nab\n@2稳定@2"), QSize(12 * 6 + 4 + 2 * 4 + 1, 3 * 12 + 5)},
        {QStringLiteral("x"), QSize(6 + 5, 17)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tipSize(c.text), c.size) << c.text.toStdString();
}

TEST(BlankText, EmptyOrBlanks)
{
    EXPECT_TRUE(isBlankStr(QString()));
    EXPECT_TRUE(isBlankStr(QStringLiteral("  \t")));
    EXPECT_FALSE(isBlankStr(QStringLiteral(" a ")));
}

TEST(ListSearch, PlainAndRegular)
{
    const QStringList entries = {QStringLiteral("xABCx"), QStringLiteral("ab c"), QStringLiteral("第十二章 abc"),
                                 QStringLiteral("line1\nabc")};
    EXPECT_EQ(listSearchText(entries, QStringLiteral("abc")), (QList<int>{0, 2, 3}));
    EXPECT_EQ(listSearchText(entries, QStringLiteral("abc"), 0, 0), (QList<int>{2, 3}));
    EXPECT_EQ(listSearchText(entries, QStringLiteral("ABC"), 0, 0), (QList<int>{0}));
    EXPECT_EQ(listSearchText(entries, QStringLiteral("^abc$"), 1), (QList<int>{3})); // multi-line mode
    EXPECT_EQ(listSearchText(entries, QStringLiteral("^ABC"), 1, 0), (QList<int>{}));
    EXPECT_EQ(listSearchText(entries, QStringLiteral("第.+章"), 1), (QList<int>{2}));
    EXPECT_EQ(listSearchText(entries, QStringLiteral("(unclosed"), 1), (QList<int>{}));
    EXPECT_EQ(listSearchText(entries, QStringLiteral("(unclosed"), 0), (QList<int>{}));
}

} // namespace
