#include "capture/texttools.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace tess;

namespace {
// LF; two U+3000 and A; LF; LF; two blanks; LF; tab, B, blank; LF; U+00A0 and C; LF
const QString kPage = QStringLiteral("\n\u3000\u3000A\n\n  \n\tB \n\u00a0C\n");

std::string show(const QString &s)
{
    QString out;
    for (const QChar c : s) {
        if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c.unicode() < 0x20 || c.unicode() == 0x3000 || c.unicode() == 0xa0 || c.unicode() > 0x7e)
            out += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out.toStdString();
}
} // namespace

TEST(TextTools, TrimModels)
{
    struct Case {
        int op;
        QString in;
        QString out;
    };
    const QString indent = QStringLiteral("    ");
    const Case cases[] = {
        {0, kPage, kPage},
        {1, kPage, QStringLiteral("\u3000\u3000A\n\tB \n\u00a0C\n")},
        {2, kPage, QStringLiteral("\nA\n\n\nB \n\u00a0C\n")},
        {3, kPage, QStringLiteral("A\nB \nC\n")},
        // Every line start, also the empty position after the final LF.
        {4, kPage,
         indent + u'\n' + indent + QStringLiteral("\u3000\u3000A\n") + indent + u'\n' + indent +
             QStringLiteral("  \n") + indent + QStringLiteral("\tB \n") + indent +
             QStringLiteral("\u00a0C\n") + indent},
        {5, QStringLiteral("a\nb\n"), QStringLiteral("a\n\nb\n\n")},
        {6, QStringLiteral("a\nb"), QStringLiteral("    a\n\n    b")},
        {7, kPage, kPage},
        {-1, kPage, kPage},
        // Removing blank lines: a blank last line without LF stays; runs at the start go at once.
        {1, QStringLiteral("\n \n\u3000\nx\n  "), QStringLiteral("x\n  ")},
        // U+2028 and U+0085 are white space too.
        {3, QStringLiteral("\u2028\u0085x"), QStringLiteral("x")},
        {2, QStringLiteral("  \n\u3000y"), QStringLiteral("\ny")},
        {1, QString(), QString()},
        {4, QString(), indent},
    };
    for (const Case &c : cases)
        EXPECT_EQ(show(textTrimTool(c.in, c.op)), show(c.out)) << "op " << c.op << " on " << show(c.in);
}

TEST(TextTools, DeleteBothEndsLine)
{
    struct Case {
        QString in;
        int ahead;
        int behind;
        QString out;
    };
    const Case cases[] = {
        {QStringLiteral("\nA\n\nB\nC\nD"), 1, 1, QStringLiteral("\n\nB\nC")},
        {QStringLiteral("\nA\n\nB"), 2, 1, QStringLiteral("\n")},
        {QStringLiteral("1\n2\n3\n4\n5\n6"), 3, 3, QString()},
        // A final line break makes no empty seventh line.
        {QStringLiteral("1\n2\n3\n4\n5\n6\n"), 3, 2, QStringLiteral("4")},
        {QStringLiteral("a\r\nb\rc\n"), 0, 0, QStringLiteral("a\nb\nc")},
        {QStringLiteral("a\vb\fc\u001cd\u001de\u001ef\u0085g\u2028h\u2029i"), 0, 0,
         QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh\ni")},
        {QStringLiteral("a\n\n"), 0, 0, QStringLiteral("a\n")},
        {QString(), 0, 0, QString()},
        // Blank lines are never cut: only the non-blank ones count.
        {QStringLiteral(" \nhead\n\u3000\nbody\ntail\n \n"), 1, 1, QStringLiteral(" \n\u3000\nbody\n ")},
        // Fewer non-blank lines than asked: those there are go.
        {QStringLiteral("\n\nx\n\n\n"), 3, 0, QStringLiteral("\n\n\n")},
        {QStringLiteral("a\nb"), -1, -2, QStringLiteral("a\nb")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(show(deleteBothEndsLine(c.in, c.ahead, c.behind)), show(c.out))
            << show(c.in) << " cut " << c.ahead << "/" << c.behind;
    }
}

TEST(TextTools, CleanAdvertisement)
{
    struct Case {
        QString in;
        QString ad1;
        QString ad2;
        int regular;
        QString out;
    };
    const Case cases[] = {
        // Plain text: exact letters and case only; a line that held only the advert stays empty.
        {QStringLiteral("本站WWW.X.COM\nwww.x.com\n"), QStringLiteral("WWW.X.COM"), QString(), 0,
         QStringLiteral("本站\nwww.x.com\n")},
        {QStringLiteral("a.c abc"), QStringLiteral("a.c"), QString(), 0, QStringLiteral(" abc")},
        // Expressions: ignoring case, multi-line.
        {QStringLiteral("本站WWW.X.COM\nwww.x.com\n"), QStringLiteral("www\\.x\\.com"), QString(), 1,
         QStringLiteral("本站\n\n")},
        {QStringLiteral("ad1\nkeep\nad22"), QStringLiteral("^ad\\d+$"), QStringLiteral("keep"), 1,
         QStringLiteral("\n\n")},
        // Chinese characters are word characters, U+3000 is white space.
        {QStringLiteral("正文\u3000广告\u3000正文"), QStringLiteral("\\s\\w\\w\\s"), QString(), 1,
         QStringLiteral("正文正文")},
        // An invalid expression is skipped; the second one still applies.
        {QStringLiteral("a(b)c"), QStringLiteral("("), QStringLiteral("b"), 1, QStringLiteral("a()c")},
        {QStringLiteral("a(b)c"), QStringLiteral("("), QString(), 0, QStringLiteral("ab)c")},
        // Look-ahead and back references.
        {QStringLiteral("xxyy zz"), QStringLiteral("(\\w)\\1(?= )"), QString(), 1, QStringLiteral("xx zz")},
        {QStringLiteral("text"), QString(), QString(), 1, QStringLiteral("text")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(show(cleanTextAdvertisement(c.in, c.ad1, c.ad2, c.regular)), show(c.out))
            << show(c.in) << " / " << show(c.ad1) << " / " << show(c.ad2) << " / " << c.regular;
    }
}

TEST(TextTools, PathologicalAdvertExpressionEnds)
{
    // Catastrophic backtracking: the engine gives up instead of hanging, and the text is kept.
    const QString text = QString(3000, u'a') + u'!';
    const QString out = cleanTextAdvertisement(text, QStringLiteral("(a+)+$"), QString(), 1);
    EXPECT_EQ(out, text);
    const QString nested = QString(40, u'a') + u'b';
    EXPECT_EQ(cleanTextAdvertisement(nested, QStringLiteral("^(a|aa)*$"), QString(), 1), nested);
}

TEST(TextTools, HandleTextChainsTheSteps)
{
    // Trim first (blank lines go), then cut the first non-blank line, then the advert.
    const QString in = QStringLiteral("\n标题\n\n正文一 广告\n正文二\n");
    EXPECT_EQ(show(getHandleText(in, 1, 1, 0, QStringLiteral(" 广告"))),
              show(QStringLiteral("正文一\n正文二")));
    EXPECT_EQ(show(getHandleText(in, 0, 0, 1, QStringLiteral("广告"), QStringLiteral("正文"), 0)),
              show(QStringLiteral("\n标题\n\n一 ")));
}

TEST(TextTools, InterceptText)
{
    const QString thousand = QString(1000, u'x');
    const QString cut = interceptText(thousand, 500, 2, 0.8);
    EXPECT_EQ(cut.size(), 200 + 10 + 200);
    EXPECT_EQ(cut.mid(200, 10), QStringLiteral("……\n\n……\n\n……"));

    struct Case {
        QString in;
        int count;
        int model;
        double ratio;
        QString spacer;
        QString out;
    };
    const QString emoji = QStringLiteral("\U0001F600");
    const Case cases[] = {
        {QStringLiteral("abcdef"), 6, 0, 1, QStringLiteral("…"), QStringLiteral("abcdef")},
        {QStringLiteral("abcdefg"), 6, 0, 1, QStringLiteral("…"), QStringLiteral("abcdef…")},
        {QStringLiteral("abcdefg"), 6, 1, 1, QStringLiteral("…"), QStringLiteral("…bcdefg")},
        {QStringLiteral("abcdefg"), 6, 2, 1, QStringLiteral("..."), QStringLiteral("abc...efg")},
        {QStringLiteral("abcdefg"), 5, 2, 0.5, QStringLiteral("|"), QStringLiteral("a|g")},
        // Characters, not UTF-16 units: a pair is counted once and never cut.
        {emoji.repeated(4), 4, 0, 1, QStringLiteral("…"), emoji.repeated(4)},
        {emoji.repeated(5), 3, 0, 1, QStringLiteral("…"), emoji.repeated(3) + QStringLiteral("…")},
        {QStringLiteral("ab") + emoji + QStringLiteral("cd") + emoji, 5, 2, 1, QStringLiteral("-"),
         QStringLiteral("ab-d") + emoji},
        {emoji + QStringLiteral("bcdef"), 5, 2, 0.5, QStringLiteral("-"), emoji + QStringLiteral("-f")},
        {QStringLiteral("abc"), 0, 0, 1, QStringLiteral("…"), QStringLiteral("…")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(show(interceptText(c.in, c.count, c.model, c.ratio, c.spacer)), show(c.out))
            << show(c.in) << " " << c.count << " " << c.model << " " << c.ratio;
    }
}

TEST(TextTools, ConvertB2Q)
{
    EXPECT_EQ(convertB2Q(QStringLiteral("a b?")), QStringLiteral("\uff41\u3000\uff42\uff1f"));
    EXPECT_EQ(convertB2Q(QStringLiteral("!~")), QStringLiteral("\uff01\uff5e"));
    // Outside U+0020..U+007E nothing changes.
    EXPECT_EQ(convertB2Q(QStringLiteral("\t中\u007f\U0001F600")), QStringLiteral("\t中\u007f\U0001F600"));
}

TEST(TextTools, GetTextIndex)
{
    struct Case {
        qint64 index;
        qint64 count;
        QString fill;
        QString out;
    };
    const Case cases[] = {
        {5, 120, QStringLiteral("0"), QStringLiteral("005")},
        {12, 9, QStringLiteral("0"), QStringLiteral("12")},
        {7, 7, QStringLiteral("0"), QStringLiteral("7")},
        {1, 1000, QStringLiteral(" "), QStringLiteral("   1")},
        {100, 100, QStringLiteral("0"), QStringLiteral("100")},
        {0, 10, QStringLiteral("0"), QStringLiteral("00")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(getTextIndex(c.index, c.count, c.fill), c.out) << c.index << " of " << c.count;
}

TEST(TextTools, TrimLabels)
{
    ASSERT_EQ(STRS_COMBOBOX_TRIM_TEXT.size(), 7);
    EXPECT_EQ(STRS_COMBOBOX_TRIM_TEXT.at(4), QStringLiteral("添加行首空格(4个)"));
}

TEST(TextTools, SeveralThreadsAtOnce)
{
    QString page;
    for (int i = 0; i < 50; ++i)
        page += QStringLiteral("\u3000\u3000第%1段 广告AD%1\n\n").arg(i);
    const auto treat = [&] {
        return getHandleText(page, 3, 2, 2, QStringLiteral("ad\\d+"), QStringLiteral("广告"), 1);
    };
    const QString expected = treat();
    std::atomic<int> different{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i)
                different += treat() != expected ? 1 : 0;
        });
    }
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(different.load(), 0);
    EXPECT_FALSE(expected.contains(QStringLiteral("AD")));
}
