// Books as readers expect them: the book information of a contents page, headings, volumes,
// covers, EPUB 3 and Simplified/Traditional conversion.

#include "capture/bookmeta.h"
#include "capture/bookoutput.h"
#include "capture/chineseconvert.h"
#include "capture/cover.h"
#include "capture/epub.h"
#include "capture/illustrations.h"
#include "capture/output.h"

#include "support/testfolder.h"
#include "web/fetch.h"
#include "web/htmltree.h"
#include "ziptesting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace tess;
using tess::test::ZipMember;

namespace {

// The smallest PNG: one red pixel.
QByteArray tinyPng()
{
    return QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c4944415478"
                               "9c63f8cfc0000003010100c9fe92ef0000000049454e44ae426082");
}

struct Book {
    QTemporaryDir dir;
    QString folder;
    QStringList files;

    // Chapter files named `names` with the texts `texts` (UTF-8).
    Book(const QStringList &names, const QStringList &texts)
    {
        folder = dir.path() + QStringLiteral("/书");
        QDir().mkpath(folder);
        for (int i = 0; i < names.size(); ++i) {
            const QString file = folder + u'/' + getChapterFilename(i + 1, names.size(), names.at(i));
            EXPECT_TRUE(saveTextFile(file, texts.value(i, QStringLiteral("\n　　第%1章的正文。").arg(i + 1))));
            files.append(file);
        }
    }
    static QStringList numbered(int n)
    {
        QStringList names;
        for (int i = 1; i <= n; ++i)
            names.append(QStringLiteral("第%1章 风起").arg(i));
        return names;
    }
};

QByteArray member(const QList<ZipMember> &members, const QString &name)
{
    for (const ZipMember &m : members)
        if (m.name == name)
            return m.data;
    return {};
}

QStringList memberNames(const QList<ZipMember> &members)
{
    QStringList names;
    for (const ZipMember &m : members)
        names.append(m.name);
    return names;
}

// The text of every element `qualifiedName`, and the values of one attribute over every element
// of a name, in document order.
QStringList elementTexts(const QByteArray &xml, const QString &qualifiedName)
{
    QStringList texts;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement && r.qualifiedName() == qualifiedName)
            texts.append(r.readElementText(QXmlStreamReader::IncludeChildElements));
    }
    return texts;
}

QStringList attributeValues(const QByteArray &xml, const QString &element, const QString &attribute)
{
    QStringList values;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == element)
            values.append(r.attributes().value(attribute).toString());
    }
    return values;
}

// epubcheck's verdict on a book: "" when it reports no error and no warning.
QString epubcheckProblems(const QString &path)
{
    const QString java = QStandardPaths::findExecutable(QStringLiteral("java"));
    const QString jar = QStringLiteral("/usr/share/java/epubcheck.jar");
    if (java.isEmpty() || !QFileInfo(jar).isFile())
        return QString();
    QString log;
    const int code = tess::test::runProgram(java, {QStringLiteral("-jar"), jar, path}, &log, 240000);
    if (code != 0 || log.contains(QStringLiteral("ERROR")) || log.contains(QStringLiteral("WARNING")))
        return log.isEmpty() ? QStringLiteral("epubcheck exit %1").arg(code) : log;
    return QString();
}

class BookOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!tess::test::havePython())
            GTEST_SKIP() << "python3 is not installed; the book cannot be read back";
        ASSERT_TRUE(tess::test::installTemplates(home.path()));
    }
    static BookOutput options(int epub)
    {
        BookOutput book;
        book.info.stored = true;
        book.info.author = QStringLiteral("烽火戏诸侯");
        book.info.description = QStringLiteral("少年 & 剑");
        book.info.category = QStringLiteral("仙侠");
        book.info.epubVersion = epub;
        book.info.headings = true;
        book.cover = tinyPng();
        return book;
    }
    tess::test::TestProgramFolder home;
};

} // namespace

TEST(BookMeta, ReadFromTheContentsPage)
{
    const QString url = QStringLiteral("http://127.0.0.1/book/7/");
    struct Case {
        const char *what;
        const char *html;
        BookMeta expected;
    };
    const Case cases[] = {
        {"og tags, relative cover",
         "<html><head><meta name=\"author\" content=\"某某小说网\">"
         "<meta property=\"og:novel:author\" content=\" 烽火戏诸侯 \">"
         "<meta property=\"og:image\" content=\"/cover/7.jpg\">"
         "<meta property=\"og:description\" content=\"大千世界，\n   无奇不有。\">"
         "<meta property=\"og:novel:category\" content=\"仙侠\">"
         "<meta property=\"og:novel:status\" content=\"连载中\"></head>"
         "<body><h1>剑来</h1><p>作者：别人</p></body></html>",
         {QStringLiteral("烽火戏诸侯"), QStringLiteral("大千世界， 无奇不有。"),
          QStringLiteral("http://127.0.0.1/cover/7.jpg"), QStringLiteral("仙侠"), QStringLiteral("连载中")}},
        {"an author line beside the name",
         "<html><head><meta name=\"author\" content=\"某某小说网\"></head><body><div id=\"info\"><h1>雪中悍刀行</h1>"
         "<p>作&nbsp;&nbsp;&nbsp;&nbsp;者：x</p><p>作者：烽火戏诸侯 | 分类：武侠</p></div></body></html>",
         {QStringLiteral("烽火戏诸侯"), {}, {}, {}, {}}},
        {"the marker and the name in elements of their own",
         "<html><body><h1>书</h1><span>作者:</span> <a href=\"/a/1\">唐家三少</a></body></html>",
         {QStringLiteral("唐家三少"), {}, {}, {}, {}}},
        {"neither: the site's meta author is not the book's",
         "<html><head><meta name=\"author\" content=\"某某小说网\"><script>var s='作者：脚本';</script></head>"
         "<body><h1>书</h1></body></html>",
         {}},
        {"a cover address that is no web address",
         "<html><head><meta property=\"og:image\" content=\"javascript:alert(1)\"></head><body></body></html>",
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const BookMeta meta = readBookMeta(*parseHtmlForText(QString::fromUtf8(c.html)), url);
        EXPECT_EQ(meta.author, c.expected.author);
        EXPECT_EQ(meta.description, c.expected.description);
        EXPECT_EQ(meta.coverUrl, c.expected.coverUrl);
        EXPECT_EQ(meta.category, c.expected.category);
        EXPECT_EQ(meta.status, c.expected.status);
    }
}

TEST(BookText, TitleAtTheStartIsRecognised)
{
    struct Case {
        const char *text;
        const char *name;
        bool begins;
    };
    const Case cases[] = {
        {"\n　　第十二章 出山\n　　正文", "第十二章 出山", true},
        {"第十二章出山\n正文", "第十二章 出山", true},
        {"第12章 出山\n正文", "第十二章 出山", true},
        {"出山\n正文", "第十二章 出山", true},
        {"第十二章 出山（求月票）\n正文", "第十二章 出山", true},
        {"　　他出山了。\n", "第十二章 出山", false},
        {"一个人走在路上。", "第一章 一", false},
        {"\n\n", "第一章 出山", false},
        {"第二章 出山\n", "第一章 入山", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(textBeginsWithTitle(QString::fromUtf8(c.text), QString::fromUtf8(c.name)), c.begins)
            << c.text << " / " << c.name;
}

TEST(BookImages, TypeIsToldByTheBytes)
{
    struct Case {
        QByteArray bytes;
        const char *suffix;
    };
    const Case cases[] = {
        {QByteArray("\xFF\xD8\xFF\xE0", 4) + "JFIF", "jpg"},
        {tinyPng(), "png"},
        {"GIF89a\x01\x00", "gif"},
        {QByteArray("RIFF\x10\x00\x00\x00WEBPVP8 ", 16), "webp"},
        {"<!DOCTYPE html><html>not an image</html>", ""},
        {"RIFF\x10\x00\x00\x00WAVE", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(imageTypeOfBytes(c.bytes).suffix, QString::fromLatin1(c.suffix)) << c.bytes.left(8).toHex().constData();
}

TEST(BookConversion, KnownSentenceBothWays)
{
    QString reason;
    if (!chineseConversionAvailable(QStringLiteral("t2s"), &reason))
        GTEST_SKIP() << reason.toStdString();
    EXPECT_EQ(convertChinese(QStringLiteral("头发干燥，汉字转换。"), QStringLiteral("s2t")).value_or(QString()),
              QStringLiteral("頭髮乾燥，漢字轉換。"));
    EXPECT_EQ(convertChinese(QStringLiteral("頭髮乾燥，漢字轉換。"), QStringLiteral("t2s")).value_or(QString()),
              QStringLiteral("头发干燥，汉字转换。"));
    EXPECT_EQ(convertChinese(QStringLiteral("不变"), QString()).value_or(QString()), QStringLiteral("不变"));
    EXPECT_FALSE(convertChinese(QStringLiteral("字"), QStringLiteral("x2y")).has_value());
    // An illustration line names its file, which the conversion must not rename.
    BookInfo info;
    info.stored = true;
    info.convert = QStringLiteral("s2t");
    const QString marked = QStringLiteral("头发\n") + imageMarker(QStringLiteral("插图/0001-01.png")) + QStringLiteral("\n插图说明");
    EXPECT_EQ(convertForBook(marked, info).value_or(QString()),
              QStringLiteral("頭髮\n") + imageMarker(QStringLiteral("插图/0001-01.png")) + QStringLiteral("\n插圖說明"));
}

TEST(BookVolumes, SplitIntoBooksOfNChapters)
{
    Book b(Book::numbered(222), {});
    BookOutput book;
    book.info.stored = true;
    book.info.volumeSize = 100;
    const OutputResult r = OutputFinalFile(2, b.files, QStringLiteral("剑来"), QString(), QStringLiteral("UTF-8"),
                                           QString(), book);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.path, b.folder + QStringLiteral("/剑来（1）.txt"));
    const int expected[] = {100, 100, 22};
    for (int k = 1; k <= 3; ++k) {
        const QString text = getTextfileContent(b.folder + QStringLiteral("/剑来（%1）.txt").arg(k));
        EXPECT_EQ(text.count(QStringLiteral("的正文。")), expected[k - 1]) << k;
    }
    EXPECT_FALSE(QFileInfo::exists(b.folder + QStringLiteral("/剑来（4）.txt")));
    EXPECT_FALSE(QFileInfo::exists(b.folder + QStringLiteral("/剑来.txt")));
    EXPECT_EQ(outputPaths(2, b.files, QStringLiteral("剑来"), book).size(), 3);
}

TEST_F(BookOutputTest, VolumesOfAnEpubAreWholeBooksAndTheChapterFilesGoOnlyAfterAll)
{
    Book b(Book::numbered(5), {});
    BookOutput book;
    book.info.stored = true;
    book.info.volumeSize = 2;
    const OutputResult r = OutputFinalFile(7, b.files, QStringLiteral("剑来"), QString(), QStringLiteral("UTF-8"),
                                           QStringLiteral("http://127.0.0.1/b/"), book);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    QStringList ids;
    const int chapters[] = {2, 2, 1};
    for (int k = 1; k <= 3; ++k) {
        bool ok = false;
        const auto members = tess::test::readZip(b.folder + QStringLiteral("/剑来（%1）.epub").arg(k), &ok);
        ASSERT_TRUE(ok) << k;
        const QByteArray opf = member(members, QStringLiteral("OEBPS/content.opf"));
        EXPECT_EQ(elementTexts(opf, QStringLiteral("dc:title")), QStringList{QStringLiteral("剑来（%1）").arg(k)});
        EXPECT_EQ(attributeValues(opf, QStringLiteral("itemref"), QStringLiteral("idref")).size(), chapters[k - 1]);
        ids += elementTexts(opf, QStringLiteral("dc:identifier"));
    }
    EXPECT_EQ(QSet<QString>(ids.cbegin(), ids.cend()).size(), 3); // each volume is a book of its own
    for (const QString &file : b.files)
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
}

TEST(BookHeadings, MergedTextGetsATitleLineUnlessTheTextHasOne)
{
    Book b({QStringLiteral("第一章 惊蛰"), QStringLiteral("第二章 下山")},
           {QStringLiteral("\n　　第一章 惊蛰\n　　正文一。"), QStringLiteral("\n　　正文二。")});
    BookOutput book;
    book.info.stored = true;
    book.info.headings = true;
    const OutputResult r = OutputFinalFile(2, b.files, QStringLiteral("书"), QString(), QStringLiteral("UTF-8"),
                                           QString(), book);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(getTextfileContent(r.path), QStringLiteral("\n\n　　第一章 惊蛰\n　　正文一。\n第二章 下山\n\n　　正文二。"));

    // Without the option (every task stored before it) the text stays as it always was.
    const OutputResult plain = OutputFinalFile(2, b.files, QStringLiteral("书"));
    EXPECT_EQ(getTextfileContent(plain.path), QStringLiteral("\n\n　　第一章 惊蛰\n　　正文一。\n\n　　正文二。"));
}

TEST_F(BookOutputTest, EpubWithoutBookInformationNamesNoAuthor)
{
    Book b(Book::numbered(2), {});
    const OutputResult r = OutputFinalFile(6, b.files, QStringLiteral("书"), QString(), QStringLiteral("UTF-8"),
                                           QStringLiteral("http://127.0.0.1/b/"));
    ASSERT_TRUE(r.ok);
    bool ok = false;
    const auto members = tess::test::readZip(r.path, &ok);
    ASSERT_TRUE(ok);
    const QByteArray opf = member(members, QStringLiteral("OEBPS/content.opf"));
    EXPECT_TRUE(elementTexts(opf, QStringLiteral("dc:creator")).isEmpty()) << opf.constData();
    EXPECT_EQ(elementTexts(opf, QStringLiteral("dc:contributor")), QStringList{QStringLiteral("Tessarine")});
    EXPECT_EQ(attributeValues(opf, QStringLiteral("contributor"), QStringLiteral("opf:role")), QStringList{QStringLiteral("bkp")});
    // Nothing else changed: no cover, no date, the pages as they were.
    EXPECT_FALSE(opf.contains("cover"));
    EXPECT_TRUE(elementTexts(opf, QStringLiteral("dc:date")).isEmpty());
    EXPECT_EQ(memberNames(members).filter(QStringLiteral("OEBPS/text/")),
              (QStringList{QStringLiteral("OEBPS/text/1.html"), QStringLiteral("OEBPS/text/2.html")}));
}

TEST_F(BookOutputTest, EpubTwoAndThreeCarryTheBookAndPassEpubcheck)
{
    Book b({QStringLiteral("第一章 惊蛰"), QStringLiteral("第二章 下山"), QStringLiteral("第三章 <小镇> & 旧事")},
           {QStringLiteral("\n　　第一章 惊蛰\n　　正文一。"), QStringLiteral("\n　　正文二。"), QStringLiteral("正文三。")});
    for (const int version : {2, 3}) {
        SCOPED_TRACE(version);
        const BookOutput book = options(version);
        const QString path = b.dir.path() + QStringLiteral("/v%1.epub").arg(version);
        const OutputResult r = OutputFinalFile(6, b.files, QStringLiteral("剑来"), path, QStringLiteral("UTF-8"),
                                               QStringLiteral("http://127.0.0.1/b/"), book);
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        bool ok = false;
        const auto members = tess::test::readZip(path, &ok);
        ASSERT_TRUE(ok);
        const QString page = version == 3 ? QStringLiteral("xhtml") : QStringLiteral("html");
        const QByteArray opf = member(members, QStringLiteral("OEBPS/content.opf"));
        EXPECT_EQ(attributeValues(opf, QStringLiteral("package"), QStringLiteral("version")),
                  QStringList{version == 3 ? QStringLiteral("3.0") : QStringLiteral("2.0")});
        EXPECT_EQ(elementTexts(opf, QStringLiteral("dc:title")), QStringList{QStringLiteral("剑来")});
        EXPECT_EQ(elementTexts(opf, QStringLiteral("dc:creator")), QStringList{QStringLiteral("烽火戏诸侯")});
        EXPECT_EQ(elementTexts(opf, QStringLiteral("dc:description")), QStringList{QStringLiteral("少年 & 剑")});
        EXPECT_EQ(elementTexts(opf, QStringLiteral("dc:subject")), QStringList{QStringLiteral("仙侠")});
        EXPECT_EQ(elementTexts(opf, QStringLiteral("dc:source")), QStringList{QStringLiteral("http://127.0.0.1/b/")});
        // The cover: its image item marked for either version, and its page first in the spine.
        const QStringList ids = attributeValues(opf, QStringLiteral("item"), QStringLiteral("id"));
        const QStringList hrefs = attributeValues(opf, QStringLiteral("item"), QStringLiteral("href"));
        const QStringList properties = attributeValues(opf, QStringLiteral("item"), QStringLiteral("properties"));
        const qsizetype cover = ids.indexOf(QStringLiteral("cover-image"));
        ASSERT_GE(cover, 0);
        EXPECT_EQ(hrefs.at(cover), QStringLiteral("images/cover.png"));
        EXPECT_EQ(member(members, QStringLiteral("OEBPS/images/cover.png")), tinyPng());
        if (version == 3) {
            EXPECT_EQ(properties.at(cover), QStringLiteral("cover-image"));
        }
        EXPECT_TRUE(attributeValues(opf, QStringLiteral("meta"), QStringLiteral("name")).contains(QStringLiteral("cover")));
        EXPECT_EQ(attributeValues(opf, QStringLiteral("itemref"), QStringLiteral("idref")),
                  (QStringList{QStringLiteral("cover"), QStringLiteral("chapter1"), QStringLiteral("chapter2"),
                               QStringLiteral("chapter3")}));
        // Contents: the NCX in both, the navigation document in EPUB 3.
        EXPECT_EQ(elementTexts(member(members, QStringLiteral("OEBPS/toc.ncx")), QStringLiteral("text")).mid(1),
                  (QStringList{QStringLiteral("第一章 惊蛰"), QStringLiteral("第二章 下山"), QStringLiteral("第三章 ＜小镇＞ & 旧事")}));
        const QByteArray nav = member(members, QStringLiteral("OEBPS/nav.xhtml"));
        if (version == 3) {
            EXPECT_EQ(elementTexts(nav, QStringLiteral("a")),
                      (QStringList{QStringLiteral("第一章 惊蛰"), QStringLiteral("第二章 下山"), QStringLiteral("第三章 ＜小镇＞ & 旧事")}));
            EXPECT_EQ(attributeValues(nav, QStringLiteral("a"), QStringLiteral("href")).first(), QStringLiteral("text/1.xhtml"));
        } else {
            EXPECT_TRUE(nav.isEmpty());
        }
        // Headings: the page's own title line is the heading, not repeated below it.
        const QByteArray first = member(members, QStringLiteral("OEBPS/text/1.") + page);
        EXPECT_EQ(elementTexts(first, QStringLiteral("h2")), QStringList{QStringLiteral("第一章 惊蛰")});
        EXPECT_EQ(QString::fromUtf8(first).count(QStringLiteral("惊蛰")), 2) << first.constData(); // title and h2
        EXPECT_EQ(elementTexts(member(members, QStringLiteral("OEBPS/text/2.") + page), QStringLiteral("h2")),
                  QStringList{QStringLiteral("第二章 下山")});
        EXPECT_EQ(epubcheckProblems(path), QString());
    }
}

TEST_F(BookOutputTest, ATraditionalBookComesOutSimplified)
{
    if (!chineseConversionAvailable(QStringLiteral("t2s")))
        GTEST_SKIP() << "OpenCC's data is not installed";
    Book b({QStringLiteral("第一章 風起雲湧"), QStringLiteral("第二章 頭髮")},
           {QStringLiteral("\n　　漢字轉換。"), QStringLiteral("\n　　乾燥的頭髮。")});
    const QByteArray before = tess::test::readFile(b.files.first());
    BookOutput book = options(3);
    book.info.author = QStringLiteral("張三");
    book.info.convert = QStringLiteral("t2s");
    const QString epub = b.dir.path() + QStringLiteral("/t.epub");
    ASSERT_TRUE(OutputFinalFile(6, b.files, QStringLiteral("雪中悍刀行"), epub, QStringLiteral("UTF-8"),
                                QStringLiteral("http://127.0.0.1/b/"), book)
                    .ok);
    bool ok = false;
    const auto members = tess::test::readZip(epub, &ok);
    ASSERT_TRUE(ok);
    const QByteArray opf = member(members, QStringLiteral("OEBPS/content.opf"));
    EXPECT_EQ(elementTexts(opf, QStringLiteral("dc:title")), QStringList{QStringLiteral("雪中悍刀行")});
    EXPECT_EQ(elementTexts(opf, QStringLiteral("dc:creator")), QStringList{QStringLiteral("张三")});
    EXPECT_EQ(elementTexts(member(members, QStringLiteral("OEBPS/nav.xhtml")), QStringLiteral("a")),
              (QStringList{QStringLiteral("第一章 风起云涌"), QStringLiteral("第二章 头发")}));
    EXPECT_TRUE(QString::fromUtf8(member(members, QStringLiteral("OEBPS/text/2.xhtml"))).contains(QStringLiteral("干燥的头发。")));

    const OutputResult text = OutputFinalFile(2, b.files, QStringLiteral("雪中悍刀行"), QString(), QStringLiteral("UTF-8"),
                                              QString(), book);
    ASSERT_TRUE(text.ok);
    EXPECT_EQ(getTextfileContent(text.path), QStringLiteral("\n第一章 风起云涌\n\n　　汉字转换。\n第二章 头发\n\n　　干燥的头发。"));
    // The chapter files the capture wrote stay as they were.
    EXPECT_EQ(tess::test::readFile(b.files.first()), before);

    // A ZIP of the chapter files carries their converted text under converted names.
    const QString zip = b.dir.path() + QStringLiteral("/t.zip");
    ASSERT_TRUE(OutputFinalFile(3, b.files, QStringLiteral("雪中悍刀行"), zip, QStringLiteral("UTF-8"), QString(), book).ok);
    const auto zipped = tess::test::readZip(zip, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(memberNames(zipped), (QStringList{QStringLiteral("书/1 第一章 风起云涌.txt"), QStringLiteral("书/2 第二章 头发.txt")}));
    EXPECT_EQ(QString::fromUtf8(zipped.value(1).data), QStringLiteral("\r\n　　干燥的头发。"));
}

TEST_F(BookOutputTest, IllustrationsArePlacedWhereTheirMarkersStand)
{
    Book b({QStringLiteral("第一章 插图")},
           {QStringLiteral("\n　　上文。\n") + imageMarker(QStringLiteral("插图/0001-01.png")) + u'\n' +
            imageMarker(QStringLiteral("插图/0001-02.png")) + u'\n' + missingImageMarker(QStringLiteral("http://127.0.0.1/x.jpg")) +
            u'\n' + imageMarker(QStringLiteral("../../etc/passwd")) + QStringLiteral("\n　　下文。")});
    ASSERT_TRUE(tess::test::writeFile(b.folder + QStringLiteral("/插图/0001-01.png"), tinyPng()));
    ASSERT_TRUE(tess::test::writeFile(b.folder + QStringLiteral("/插图/0001-02.png"), "<html>not an image</html>"));
    for (const int version : {2, 3}) {
        SCOPED_TRACE(version);
        BookOutput book = options(version);
        book.cover.clear();
        const QString path = b.dir.path() + QStringLiteral("/i%1.epub").arg(version);
        ASSERT_TRUE(OutputFinalFile(6, b.files, QStringLiteral("插图本"), path, QStringLiteral("UTF-8"),
                                    QStringLiteral("http://127.0.0.1/b/"), book)
                        .ok);
        bool ok = false;
        const auto members = tess::test::readZip(path, &ok);
        ASSERT_TRUE(ok);
        const QByteArray page = member(members, version == 3 ? QStringLiteral("OEBPS/text/1.xhtml")
                                                             : QStringLiteral("OEBPS/text/1.html"));
        EXPECT_EQ(attributeValues(page, QStringLiteral("img"), QStringLiteral("src")),
                  QStringList{QStringLiteral("../images/img1.png")});
        const QString text = QString::fromUtf8(page);
        EXPECT_LT(text.indexOf(QStringLiteral("上文")), text.indexOf(QStringLiteral("<img")));
        EXPECT_LT(text.indexOf(QStringLiteral("<img")), text.indexOf(QStringLiteral("下文")));
        // What is not an image, missing or outside the save folder stays a line the reader can read.
        EXPECT_TRUE(text.contains(imageMarker(QStringLiteral("插图/0001-02.png"))));
        EXPECT_TRUE(text.contains(missingImageMarker(QStringLiteral("http://127.0.0.1/x.jpg"))));
        EXPECT_TRUE(text.contains(imageMarker(QStringLiteral("../../etc/passwd"))));
        EXPECT_EQ(member(members, QStringLiteral("OEBPS/images/img1.png")), tinyPng());
        EXPECT_EQ(epubcheckProblems(path), QString());
    }
}

TEST(BookImages, ImagesOfThePageBecomeLinesOfTheirOwn)
{
    const QString page = QStringLiteral("http://127.0.0.1/b/1.html");
    struct Case {
        const char *html;
        const char *expected;
    };
    const Case cases[] = {
        {"<p>甲<img src=\"a.jpg\">乙</p>", "<p>甲<br/>［插图未能下载：http://127.0.0.1/b/a.jpg］<br/>乙</p>"},
        {"<IMG data-original='/i/b.png' src=loading.gif>", "<br/>［插图未能下载：http://127.0.0.1/i/b.png］<br/>"},
        {"<img data-src=\"c.png?x=1&amp;y=2\">", "<br/>［插图未能下载：http://127.0.0.1/b/c.png?x=1&amp;y=2］<br/>"},
        {"<img src=\"data:image/png;base64,AAAA\"><img alt=\"无地址\">", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(markImagesInHtml(QString::fromUtf8(c.html), page).toStdString(), c.expected) << c.html;
    EXPECT_EQ(chapterNumberOfFile(QStringLiteral("/x/012 第十二章.txt")), 12);
    EXPECT_EQ(chapterNumberOfFile(QStringLiteral("无编号.txt")), 0);
}
