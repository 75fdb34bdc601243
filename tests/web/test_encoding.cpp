#include "samples.h"
#include "support/testfolder.h"
#include "web/fetch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tess;
using namespace tess::test;

namespace {

HttpResponse responseWith(const QByteArray &body, int status = 200)
{
    HttpResponse r;
    r.status = status;
    r.body = body;
    return r;
}

TEST(SiteCode, GuessesFromTheBodyOfAUsableResponse)
{
    const struct {
        const char *encoding;
        const char *expected;
    } cases[] = {
        {"GBK", "GB18030"}, // the detector's name for GBK text, never GB2312
        {"Big5", "BIG5"},
        {"UTF-8", "UTF-8"},
    };
    for (const auto &c : cases) {
        const QString page =
            chinesePage(QByteArray(c.encoding) == "Big5" ? traditionalParagraph() : chineseParagraph());
        EXPECT_EQ(getSiteCode(responseWith(encoded(page, c.encoding))), QString::fromUtf8(c.expected))
            << c.encoding;
    }
    EXPECT_EQ(getSiteCode(responseWith("<html><body>plain words</body></html>")), QStringLiteral("ASCII"));
}

TEST(SiteCode, GivesTheFallbackWithoutAUsableAnswer)
{
    const QByteArray gbk = encoded(chinesePage(), "GBK");
    EXPECT_EQ(getSiteCode(std::nullopt, QStringLiteral("BIG5")), QStringLiteral("BIG5"));
    EXPECT_EQ(getSiteCode(responseWith(gbk, 404), QStringLiteral("BIG5")), QStringLiteral("BIG5"));
    EXPECT_EQ(getSiteCode(responseWith(gbk, 503)), QStringLiteral("UTF-8"));
    EXPECT_EQ(getSiteCode(responseWith(QByteArray()), QStringLiteral("GBK")), QStringLiteral("GBK"));
    EXPECT_EQ(getSiteCode(responseWith(gbk, 302)), QStringLiteral("GB18030")); // below 400 is usable
}

TEST(HtmlContent, DecodesInTheNamedEncoding)
{
    const QString page = chinesePage();
    EXPECT_EQ(getHtmlContent(responseWith(encoded(page, "GBK")), 0, QStringLiteral("GB18030")), page);
    EXPECT_EQ(getHtmlContent(responseWith(encoded(page, "GBK")), 0, QStringLiteral("gbk")), page);
    const QString big5 = chinesePage(traditionalParagraph());
    EXPECT_EQ(getHtmlContent(responseWith(encoded(big5, "Big5")), 0, QStringLiteral("BIG5")), big5);
    EXPECT_EQ(getHtmlContent(responseWith(encoded(page, "UTF-8")), 0, QStringLiteral("UTF-8")), page);
    // A name the decoder does not know, or none, decodes as UTF-8.
    for (const QString &name : {QStringLiteral("同目录页"), QString(), QStringLiteral("no-such-code")})
        EXPECT_EQ(getHtmlContent(responseWith(encoded(page, "UTF-8")), 0, name), page) << name.toStdString();
}

TEST(HtmlContent, Utf16WithoutAMarkIsLittleEndian)
{
    const QString text = QString::fromUtf8("第一章 abc");
    const QByteArray le = encoded(text, "UTF-16LE");
    const QByteArray be = encoded(text, "UTF-16BE");
    EXPECT_EQ(decodeBytes(le, QStringLiteral("UTF-16")), text);
    EXPECT_EQ(decodeBytes(le, QStringLiteral("utf-16")), text);
    // A mark decides the order.
    EXPECT_EQ(decodeBytes(QByteArray("\xff\xfe", 2) + le, QStringLiteral("UTF-16")), text);
    EXPECT_EQ(decodeBytes(QByteArray("\xfe\xff", 2) + be, QStringLiteral("UTF-16")), text);
}

TEST(HtmlContent, InvalidBytesBecomeReplacementCharacters)
{
    const QChar fffd(0xFFFD);
    EXPECT_EQ(decodeBytes(QByteArray("a\xff"
                                     "b"),
                          QStringLiteral("UTF-8")),
              QString(u'a') + fffd + u'b');
    EXPECT_EQ(decodeBytes(QByteArray("a\xff"
                                     "b"),
                          QString()),
              QString(u'a') + fffd + u'b');
    // 0x81 0x20 is no GBK character; the blank after it survives.
    const QString gbk = decodeBytes(QByteArray("x\x81 y"), QStringLiteral("GBK"));
    EXPECT_TRUE(gbk.startsWith(u'x')) << gbk.toStdString();
    EXPECT_TRUE(gbk.contains(fffd)) << gbk.toStdString();
    EXPECT_TRUE(gbk.endsWith(QLatin1String(" y"))) << gbk.toStdString();
    EXPECT_EQ(decodeBytes(QByteArray("a\x80z"), QStringLiteral("ASCII")), QString(u'a') + fffd + u'z');
}

TEST(HtmlContent, RemovesWhiteSpaceAloneBetweenTags)
{
    const struct {
        const char *html;
        const char *squeezed;
    } cases[] = {
        {"<div>\n  <p>x</p>\r\n\t</div>", "<div><p>x</p></div>"},
        {"<p> a </p>", "<p> a </p>"},
        {"<b>x</b> \xe3\x80\x80 <i>y</i>", "<b>x</b><i>y</i>"}, // U+3000 is white space
        {"<b>x</b>\xc2\xa0<i>y</i>", "<b>x</b><i>y</i>"},       // so is U+00A0
        {"<b>x</b> - <i>y</i>", "<b>x</b> - <i>y</i>"},
        {"a >  < b", "a >< b"},
        {"no tags at all", "no tags at all"},
        {"<a>   ", "<a>   "},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(getHtmlContent(responseWith(c.html), 1), QString::fromUtf8(c.squeezed)) << c.html;
        EXPECT_EQ(getHtmlContent(responseWith(c.html), 0), QString::fromUtf8(c.html)) << c.html;
    }
}

TEST(PlainText, BreaksLinesWhereBlocksEnd)
{
    const struct {
        const char *html;
        const char *text;
    } cases[] = {
        {"<div>a<br>b</div><p>c</p>", "a\nb\nc\n"},
        {"<P>x</P>y", "x\ny"},
        {"a<br/>b<BR />c</br>d", "a\nb\nc\nd"},
        {"<h1>T</h1><h3>s</h3>", "T\ns\n"},
        {"<ul><li>1</li><li>2</li></ul>", "1\n2\n\n"},
        {"<table><tr><td>1</td></tr></table>", "1\n"},
        {"<span>s</span><pre>p</pre>", "s\np\n"}, // the end tag of pre matches "/p" too
        {"<br>x", "\nx"},
        {"&amp;&lt;&gt;&#20013;&#x6587;&nbsp;.", "&<>中文\xc2\xa0."},
        {"a<!-- note -->b", "ab"},
        {"a<script>var x = '<p>';</script><style>p{}</style>b", "ab"},
        {"", ""},
        {"only text", "only text"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(deleteHtmlTag(QString::fromUtf8(c.html)), QString::fromUtf8(c.text)) << c.html;
}

class TextFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }
};

TEST_F(TextFiles, WritesCrLfInTheNamedEncoding)
{
    const QString text = QString::fromUtf8("第一行\n第二行");
    ASSERT_TRUE(saveTextFile(path("u8.txt"), text, QStringLiteral("UTF-8")));
    EXPECT_EQ(readFile(path("u8.txt")),
              QByteArray("\xe7\xac\xac\xe4\xb8\x80\xe8\xa1\x8c\r\n\xe7\xac\xac\xe4\xba\x8c\xe8\xa1\x8c"));

    ASSERT_TRUE(saveTextFile(path("u16.txt"), text, QStringLiteral("UTF-16")));
    EXPECT_EQ(readFile(path("u16.txt")),
              QByteArray("\xff\xfe", 2) + encoded(QString::fromUtf8("第一行\r\n第二行"), "UTF-16LE"));

    ASSERT_TRUE(saveTextFile(path("gbk.txt"), text, QStringLiteral("GBK")));
    EXPECT_EQ(readFile(path("gbk.txt")), encoded(QString::fromUtf8("第一行\r\n第二行"), "GBK"));

    ASSERT_TRUE(saveTextFile(path("empty.txt"), QString(), QStringLiteral("UTF-8")));
    EXPECT_TRUE(QFile::exists(path("empty.txt")));
    EXPECT_EQ(QFile(path("empty.txt")).size(), 0);
}

TEST_F(TextFiles, AFailedWriteKeepsTheEarlierFile)
{
    const QString file = path("chapter.txt");
    ASSERT_TRUE(saveTextFile(file, QStringLiteral("old\ntext"), QStringLiteral("GBK")));
    const QByteArray before = readFile(file);
    // U+20000 and an emoji have no GBK form; a lone surrogate has no form anywhere.
    EXPECT_FALSE(saveTextFile(file, QString::fromUtf8("新\xf0\xa0\x80\x80"), QStringLiteral("GBK")));
    EXPECT_FALSE(saveTextFile(file, QString::fromUtf8("新\xf0\x9f\x98\x80"), QStringLiteral("GBK")));
    EXPECT_FALSE(saveTextFile(file, QString(QChar(0xD800)), QStringLiteral("UTF-8")));
    EXPECT_FALSE(saveTextFile(file, QStringLiteral("x"), QStringLiteral("no-such-code")));
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("chapter.txt")}); // no leftovers
    EXPECT_TRUE(saveTextFile(file, QString::fromUtf8("\xf0\xa0\x80\x80"), QStringLiteral("GB18030")));
    EXPECT_FALSE(saveTextFile(path("missing/folder/x.txt"), QStringLiteral("x")));
}

TEST_F(TextFiles, ReadsInTheDetectedOrGivenEncoding)
{
    const struct {
        const char *name;
        const char *detected;
    } cases[] = {{"GBK", "GB18030"}, {"UTF-8", "UTF-8"}, {"UTF-16", "UTF-16"}, {"BIG5", "BIG5"}};
    for (const auto &c : cases) {
        const QString text = QByteArray(c.name) == "BIG5" ? traditionalParagraph() : chineseParagraph();
        const QString file = path(QStringLiteral("read-%1.txt").arg(QLatin1String(c.name)));
        ASSERT_TRUE(saveTextFile(file, text, QLatin1String(c.name))) << c.name;
        EXPECT_EQ(detectFileCode(file), QLatin1String(c.detected)) << c.name;
        EXPECT_EQ(getTextfileContent(file), text) << c.name; // CR LF read back as LF
        EXPECT_EQ(getTextfileContent(file, QLatin1String(c.name)), text) << c.name;
    }
    ASSERT_TRUE(writeFile(path("u16-nomark.txt"), encoded(QStringLiteral("a\r\nb"), "UTF-16LE")));
    EXPECT_EQ(getTextfileContent(path("u16-nomark.txt"), QStringLiteral("UTF-16")), QStringLiteral("a\nb"));
    ASSERT_TRUE(writeFile(path("cr.txt"), "a\rb\r\nc"));
    EXPECT_EQ(getTextfileContent(path("cr.txt")), QStringLiteral("a\nb\nc"));
    ASSERT_TRUE(writeFile(path("empty.txt"), ""));
    EXPECT_EQ(detectFileCode(path("empty.txt")), QStringLiteral("UTF-8"));
    EXPECT_EQ(getTextfileContent(path("empty.txt")), QString());
    EXPECT_EQ(detectFileCode(path("absent.txt")), QStringLiteral("UTF-8"));
    EXPECT_EQ(getTextfileContent(path("absent.txt")), QString());
}

TEST_F(TextFiles, InvalidBytesFallBackToUtf8WithoutThem)
{
    // Valid UTF-8 with stray bytes; read as GBK it is invalid, as UTF-8 only the strays are.
    ASSERT_TRUE(writeFile(path("bad.txt"), "\xe4\xb8\xad\xff\xe6\x96\x87\r\nend\x80"));
    EXPECT_EQ(getTextfileContent(path("bad.txt"), QStringLiteral("UTF-8")), QString::fromUtf8("中文\r\nend"));
    EXPECT_EQ(getTextfileContent(path("bad.txt"), QStringLiteral("ASCII")), QString::fromUtf8("中文\r\nend"));
    EXPECT_EQ(getTextfileContent(path("bad.txt"), QStringLiteral("no-such-code")),
              QString::fromUtf8("中文\r\nend"));
}

} // namespace

TEST(Encoding, CharactersAnEncodingLacksAreWrittenCloseOrAsAQuestionMark)
{
    struct Case {
        const char *code;
        QString in, out;
        int replaced;
    };
    const Case cases[] = {
        // Pages indent with no-break spaces: blanks, not counted.
        {"GBK", QStringLiteral("\u00A0\u00A0正文"), QStringLiteral("  正文"), 0},
        {"GBK", QStringLiteral("a•b✓c✔d"), QStringLiteral("a·b√c√d"), 3},
        {"GBK", QStringLiteral("♥😀"), QStringLiteral("??"), 2},
        {"BIG5", QStringLiteral("•✓😀"), QStringLiteral("·√?"), 3},
        {"GB2312", QStringLiteral("•"), QStringLiteral("・"), 1},
        // Nothing to replace: the text as it is.
        {"GBK", QStringLiteral("第一章 “引子”……"), QStringLiteral("第一章 “引子”……"), 0},
        {"UTF-8", QStringLiteral("•♥😀"), QStringLiteral("•♥😀"), 0},
        // An unknown encoding is not this function's to judge.
        {"NO-SUCH-CODE", QStringLiteral("•"), QStringLiteral("•"), 0},
    };
    for (const Case &c : cases) {
        int replaced = -1;
        const QString code = QString::fromLatin1(c.code);
        const QString out = replaceUnencodable(c.in, code, &replaced);
        EXPECT_EQ(out, c.out) << c.code << " " << c.in.toStdString();
        EXPECT_EQ(replaced, c.replaced) << c.code << " " << c.in.toStdString();
        if (code != QLatin1String("NO-SUCH-CODE")) {
            EXPECT_TRUE(canEncodeText(out, code)) << c.code;
        }
    }
}
