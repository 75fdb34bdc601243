// Chinese numerals of chapter numbers, both ways.
#include "tasks/numerals.h"

#include <gtest/gtest.h>

using namespace tess;

TEST(Numerals, DigitsToChinese)
{
    struct Case {
        qint64 number;
        const char *ordinary;
        const char *capital;
    };
    const Case cases[] = {
        {0, "零", "零"},
        {10, "一十", "壹拾"},
        {11, "一十一", "壹拾壹"},
        {101, "一百零一", "壹佰零壹"},
        {110, "一百一十", "壹佰壹拾"},
        {123, "一百二十三", "壹佰贰拾叁"},
        {1010, "一千零一十", "壹仟零壹拾"},
        {2022, "二千零二十二", "贰仟零贰拾贰"},
        {10000, "一万", "壹万"},
        {10001, "一万零一", "壹万零壹"},
        {10100, "一万零一百", "壹万零壹佰"},
        {100000, "一十万", "壹拾万"},
        {2, "二", "贰"},
        {20000001, "二千万零一", "贰仟万零壹"},
        {99999999, "九千九百九十九万九千九百九十九", "玖仟玖佰玖拾玖万玖仟玖佰玖拾玖"},
        // Beyond the chapter numbers a book reaches: 亿, and no 零 for a group of zeros alone.
        {100000000, "一亿", "壹亿"},
        {100010000, "一亿零一万", "壹亿零壹万"},
        {200000003, "二亿零三", "贰亿零叁"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(convertDigit2Chinese(c.number, 1), QString::fromUtf8(c.ordinary)) << c.number;
        EXPECT_EQ(convertDigit2Chinese(c.number, 2), QString::fromUtf8(c.capital)) << c.number;
    }
}

TEST(Numerals, ChineseToDigits)
{
    struct Case {
        const char *text;
        qint64 value; // -1: cannot be read
    };
    const Case cases[] = {
        {"十", 10},       {"十一", 11},          {"二十五", 25},     {"一百零五", 105},
        {"一百十", 110},  {"两千", 2000},        {"三千五百", 3500}, {"一万零一", 10001},
        {"十一万", 110000}, {"一亿二千万", 120000000}, {"〇七", 7},    {"二〇二二", 2022},
        {"壹佰贰拾叁", 123}, {"百", -1},           {"零", 0},         
        {"千五", -1},
        // Far too large for any number: not read, and no overflow on the way.
        {"一亿亿亿亿亿亿亿亿亿", -1}, {"二〇二二〇二二〇二二〇二二〇二二〇二二〇二二", -1},
        {"九千九百九十九万亿亿亿", -1},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const auto value = chineseNumeralValue(text);
        if (c.value < 0) {
            EXPECT_FALSE(value.has_value()) << c.text;
            EXPECT_EQ(convertChinese2digit(text), text) << c.text;
        } else {
            ASSERT_TRUE(value.has_value()) << c.text;
            EXPECT_EQ(*value, c.value) << c.text;
            EXPECT_EQ(convertChinese2digit(text), QString::number(c.value)) << c.text;
        }
    }
}

TEST(Numerals, RoundTrip)
{
    auto check = [](qint64 n) {
        for (int model : {1, 2}) {
            const QString text = convertDigit2Chinese(n, model);
            const auto back = chineseNumeralValue(text);
            if (!back || *back != n) {
                ADD_FAILURE() << n << " written " << text.toStdString() << " read back "
                              << (back ? std::to_string(*back) : std::string("nothing"));
                return false;
            }
        }
        return true;
    };
    for (qint64 n = 0; n <= 100000; ++n) {
        if (!check(n))
            return;
    }
    // A sample up to 99,999,999: a fixed stride plus the numbers around every group border.
    for (qint64 n = 100000; n <= 99999999; n += 9973) {
        if (!check(n))
            return;
    }
    for (qint64 base : {1000000LL, 10000000LL, 20000000LL, 99990000LL}) {
        for (qint64 d = -11; d <= 11; ++d) {
            if (!check(base + d))
                return;
        }
    }
    EXPECT_TRUE(check(99999999));
    for (qint64 n : {100000000LL, 100010000LL, 200000003LL, 123456789012LL})
        EXPECT_TRUE(check(n));
}
