// The editing commands of the chapter list on plain lists.
#include "tasks/chapterlist.h"

#include <gtest/gtest.h>

using namespace tess;

namespace {
QStringList rowNames(int count, const QString &name)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << name;
    return names;
}
} // namespace

TEST(ChapterNumbering, AddIndex)
{
    struct Case {
        const char *what;
        IndexFormat format;
        int rows;
        int row; // from 1
        const char *before;
        const char *after;
    };
    const Case cases[] = {
        {"zeros on, first", {QStringLiteral("第1章"), true, true}, 120, 1, "风起", "第001章 风起"},
        {"zeros on, last", {QStringLiteral("第1章"), true, true}, 120, 120, "尾声", "第120章 尾声"},
        {"zeros off", {QStringLiteral("第1章"), true, false}, 120, 1, "风起", "第1章 风起"},
        {"chinese", {QStringLiteral("第一章"), true, false}, 12, 10, "风起", "第一十章 风起"},
        {"capital", {QStringLiteral("第壹章"), true, false}, 12, 12, "风起", "第壹拾贰章 风起"},
        {"clearing on", {QStringLiteral("第1章"), true, false}, 3, 1, "正文 第十二章 风起", "第1章 风起"},
        {"clearing off", {QStringLiteral("第1章"), false, false}, 3, 1, "正文 第十二章 风起",
         "第1章 正文 第十二章 风起"},
        {"no heading to clear", {QStringLiteral("第1节"), true, false}, 3, 2, "序言", "第2节 序言"},
    };
    for (const Case &c : cases) {
        QStringList names = rowNames(c.rows, QStringLiteral("x"));
        names[c.row - 1] = QString::fromUtf8(c.before);
        const QStringList after = addChapterIndex(names, c.format);
        ASSERT_EQ(after.size(), c.rows) << c.what;
        EXPECT_EQ(after.at(c.row - 1), QString::fromUtf8(c.after)) << c.what;
    }
    EXPECT_EQ(addedIndexMessage(120), QStringLiteral("已成功添加@1120@1个章节号！"));
}

TEST(ChapterNumbering, IndexFormats)
{
    for (const char *good : {"第1章", "卷一", "壹", "Chapter 1"})
        EXPECT_TRUE(isIndexFormat(QString::fromUtf8(good))) << good;
    for (const char *bad : {"", "第章", "第2章", "第二章"})
        EXPECT_FALSE(isIndexFormat(QString::fromUtf8(bad))) << bad;
}

TEST(ChapterNumbering, Convert)
{
    struct Case {
        int model;
        const char *before;
        const char *after;
        bool converted;
    };
    const Case cases[] = {
        {0, "第一百二十三章 风起", "第123章 风起", true},
        {0, "卷一 第五章", "第5章 ", true},
        {0, "第百章 乱", "第百章 乱", true}, // unreadable numeral kept, row still counted
        {0, "第十回   再会", "第10回 再会", true},
        {0, "序言", "序言", false},
        {1, "第007章 夜", "第七章 夜", true},
        {1, "第10回", "第一十回 ", true},
        {1, "第十章 夜", "第十章 夜", false},
        {1, "尾声", "尾声", false},
    };
    for (const Case &c : cases) {
        const ConvertedNames r = convertChapterIndex({QString::fromUtf8(c.before)}, c.model);
        EXPECT_EQ(r.names.value(0), QString::fromUtf8(c.after)) << c.before;
        EXPECT_EQ(r.converted, c.converted ? 1 : 0) << c.before;
    }
    const ConvertedNames many =
        convertChapterIndex({QStringLiteral("第一章"), QStringLiteral("序"), QStringLiteral("第二章")}, 0);
    EXPECT_EQ(many.converted, 2);
    EXPECT_EQ(convertedIndexMessage(2), QStringLiteral("已成功转换@12@1个章节号！"));
}

TEST(ChapterList, RepeatedRows)
{
    struct Case {
        QStringList links;
        bool keepLast;
        QList<int> deleted;
    };
    const QString a = QStringLiteral("A"), b = QStringLiteral("B"), c = QStringLiteral("C");
    const Case cases[] = {
        {{a, b, a, c}, false, {2}},       // A, B, C: the first A kept
        {{a, b, a, c}, true, {0}},        // B, A, C: the second A kept
        {{a, a, b, b}, false, {1, 3}},    // first A, first B
        {{a, a, b, b}, true, {0, 2}},     // second A, second B
        {{a, b, c}, false, {}},
        {{a, a, a}, true, {0, 1}},
    };
    for (const Case &t : cases)
        EXPECT_EQ(repeatedRows(t.links, t.keepLast), t.deleted) << t.links.join(u',').toStdString();
    EXPECT_EQ(repeatedMessage(0, false), QStringLiteral("未发现重复章节！"));
    EXPECT_EQ(repeatedMessage(2, false), QStringLiteral("已查找到有@2 2 @2个重复章节并已删除（优先保留前面数据）！"));
    EXPECT_EQ(repeatedMessage(1, true), QStringLiteral("已查找到有@2 1 @2个重复章节并已删除（优先保留后面数据）！"));
}

TEST(ChapterList, NonChapterTitles)
{
    const QStringList names = {QStringLiteral("第12章 X"), QStringLiteral("第十二章 X"), QStringLiteral("序言"),
                               QStringLiteral("第 ３ 节"), QStringLiteral("公告：请假")};
    EXPECT_EQ(nonChapterRows(names), (QList<int>{2, 4}));
    EXPECT_TRUE(nonChapterRows(names.mid(0, 2)).isEmpty());
    EXPECT_EQ(nonChapterMessage(0), QStringLiteral("未发现存在非正文章节！"));
}

TEST(ChapterList, Positions)
{
    const QStringList p120 = chapterPositions(120);
    EXPECT_EQ(p120.first(), QStringLiteral("001"));
    EXPECT_EQ(p120.last(), QStringLiteral("120"));
    const QStringList p99 = chapterPositions(99);
    EXPECT_EQ(p99.first(), QStringLiteral("01"));
    EXPECT_EQ(p99.last(), QStringLiteral("99"));
    EXPECT_TRUE(chapterPositions(0).isEmpty());
}
