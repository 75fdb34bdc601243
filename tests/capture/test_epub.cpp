#include "capture/epub.h"
#include "capture/output.h"

#include "support/testfolder.h"
#include "web/fetch.h"
#include "ziptesting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace tess;

namespace {

struct Chapters {
    QTemporaryDir dir;
    QString folder;
    QStringList files;

    Chapters(const QStringList &names, const QStringList &texts,
             const QString &code = QStringLiteral("UTF-8"),
             const QString &sub = QStringLiteral("书 的 文件夹"))
    {
        folder = dir.path() + u'/' + sub;
        QDir().mkpath(folder);
        for (int i = 0; i < names.size(); ++i) {
            const QString file = folder + u'/' + getChapterFilename(i + 1, names.size(), names.at(i));
            EXPECT_TRUE(
                saveTextFile(file, texts.value(i, QStringLiteral("\n　　第%1章的正文。").arg(i + 1)), code));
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

// Parses a member; returns the error text, "" when it is well-formed XML.
QString xmlError(const QByteArray &bytes)
{
    QXmlStreamReader r(bytes);
    while (!r.atEnd())
        r.readNext();
    return r.hasError() ? r.errorString() : QString();
}

// Values of an attribute over every element of a name, in document order.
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

QString elementText(const QByteArray &xml, const QString &qualifiedName)
{
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement && r.qualifiedName() == qualifiedName)
            return r.readElementText();
    }
    return QString();
}

bool isXmlName(const QString &id)
{
    return QRegularExpression(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]*$")).match(id).hasMatch();
}

QByteArray member(const QList<tess::test::ZipMember> &members, const QString &name)
{
    for (const auto &m : members)
        if (m.name == name)
            return m.data;
    return QByteArray();
}

class Epub : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!tess::test::havePython())
            GTEST_SKIP() << "python3 is not installed; the book cannot be read back";
        ASSERT_TRUE(tess::test::installTemplates(home.path()));
    }
    QList<tess::test::ZipMember> write(const Chapters &c, const QString &name,
                                       const QString &code = QStringLiteral("UTF-8"),
                                       const QString &url = QStringLiteral("http://127.0.0.1/book/"))
    {
        const QString path = c.dir.path() + QStringLiteral("/book.epub");
        ePublication book(name, path, QStringLiteral("w"), code, c.files, url);
        EXPECT_TRUE(book.cradte_ePubBook());
        bool ok = false;
        auto members = tess::test::readZip(path, &ok);
        EXPECT_TRUE(ok);
        return members;
    }
    tess::test::TestProgramFolder home;
};

} // namespace

TEST_F(Epub, MembersInOrderAllStored)
{
    Chapters c(Chapters::numbered(3), {});
    const auto members = write(c, QStringLiteral("雪中悍刀行"));
    QStringList names;
    for (const auto &m : members) {
        names.append(m.name);
        EXPECT_EQ(m.compressType, 0) << m.name.toStdString();
    }
    EXPECT_EQ(names, (QStringList{"mimetype", "META-INF/container.xml", "OEBPS/content.opf", "OEBPS/toc.ncx",
                                  "OEBPS/styles/stylesheet.css", "OEBPS/text/1.html", "OEBPS/text/2.html",
                                  "OEBPS/text/3.html"}));
    EXPECT_EQ(members.at(0).data, QByteArray("application/epub+zip"));
    EXPECT_EQ(members.at(0).localExtraLength, 0);
    EXPECT_EQ(members.at(4).data, tess::test::readFile(home.file(QStringLiteral("template/stylesheet.css"))));
    for (const auto &m : members) {
        if (m.name.endsWith(QLatin1String(".opf")) || m.name.endsWith(QLatin1String(".ncx")) ||
            m.name.endsWith(QLatin1String(".html")) || m.name.endsWith(QLatin1String(".xml"))) {
            EXPECT_EQ(xmlError(m.data), QString()) << m.name.toStdString();
        }
    }
}

TEST_F(Epub, TwelveChaptersNumberingAndIds)
{
    Chapters c(Chapters::numbered(12), {});
    const auto members = write(c, QStringLiteral("书"));
    const QByteArray opf = member(members, QStringLiteral("OEBPS/content.opf"));
    const QByteArray ncx = member(members, QStringLiteral("OEBPS/toc.ncx"));

    QStringList hrefs, srcs, orders;
    for (int i = 1; i <= 12; ++i) {
        const QString n = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        hrefs.append(QStringLiteral("text/%1.html").arg(n));
        orders.append(QString::number(i));
        EXPECT_FALSE(member(members, QStringLiteral("OEBPS/text/%1.html").arg(n)).isEmpty()) << i;
    }
    QStringList itemHrefs = attributeValues(opf, QStringLiteral("item"), QStringLiteral("href"));
    EXPECT_EQ(itemHrefs.mid(2), hrefs);
    EXPECT_EQ(attributeValues(ncx, QStringLiteral("content"), QStringLiteral("src")), hrefs);
    EXPECT_EQ(attributeValues(ncx, QStringLiteral("navPoint"), QStringLiteral("playOrder")), orders);

    // Ids are XML names; the spine and the manifest agree.
    const QStringList ids = attributeValues(opf, QStringLiteral("item"), QStringLiteral("id"));
    for (const QString &id : ids)
        EXPECT_TRUE(isXmlName(id)) << id.toStdString();
    for (const QString &id : attributeValues(ncx, QStringLiteral("navPoint"), QStringLiteral("id")))
        EXPECT_TRUE(isXmlName(id)) << id.toStdString();
    EXPECT_EQ(attributeValues(opf, QStringLiteral("itemref"), QStringLiteral("idref")), ids.mid(2));
    EXPECT_EQ(elementText(opf, QStringLiteral("dc:language")), QStringLiteral("zh"));
}

TEST_F(Epub, TitlesParagraphsAndEscaping)
{
    Chapters c({QStringLiteral("第一章 A&B<C>"), QStringLiteral("第二章")},
               {QStringLiteral("\n　　他说：<你好> & 再见\n\n第三行\u0001\u0008控制\uFFFE字符"),
                QStringLiteral("\n正文")});
    ASSERT_EQ(ePublication::getTitle(c.files.at(0)),
              QStringLiteral("第一章 A&B＜C＞")); // folder blanks ignored
    const auto members = write(c, QStringLiteral("书名 <&> \u0002"));
    const QByteArray page = member(members, QStringLiteral("OEBPS/text/1.html"));
    ASSERT_EQ(xmlError(page), QString());
    const QString html = QString::fromUtf8(page);
    EXPECT_TRUE(html.contains(
        QStringLiteral("<p></p>\n<p>　　他说：&lt;你好&gt; &amp; 再见</p>\n<p></p>\n<p>第三行控制字符</p>")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<title>第一章 A&amp;B＜C＞</title>")));

    const QByteArray opf = member(members, QStringLiteral("OEBPS/content.opf"));
    ASSERT_EQ(xmlError(opf), QString());
    EXPECT_EQ(elementText(opf, QStringLiteral("dc:title")), QStringLiteral("书名 <&> "));
    const QByteArray ncx = member(members, QStringLiteral("OEBPS/toc.ncx"));
    ASSERT_EQ(xmlError(ncx), QString());
    EXPECT_EQ(attributeValues(ncx, QStringLiteral("navPoint"), QStringLiteral("id")).size(), 2);

    // A name of nothing XML can hold still titles the book.
    const auto untitled = write(c, QStringLiteral("\u0001 \u0002"));
    EXPECT_EQ(elementText(member(untitled, QStringLiteral("OEBPS/content.opf")), QStringLiteral("dc:title")),
              QStringLiteral("未命名书籍"));
}

// Members are UTF-8 and say so, even when the task writes its text files in another encoding.
TEST_F(Epub, MembersAreUtf8WhateverTheTaskEncoding)
{
    for (const QString &code : {QStringLiteral("GBK"), QStringLiteral("BIG5"), QStringLiteral("UTF-16")}) {
        SCOPED_TRACE(code.toStdString());
        Chapters c({QStringLiteral("第一章 開始")}, {QStringLiteral("\n　　中文正文，開始了。")}, code);
        const auto members = write(c, QStringLiteral("書名"), code);
        for (const auto &m : members) {
            if (!m.name.contains(u'.') || m.name.endsWith(QLatin1String(".css")))
                continue;
            EXPECT_TRUE(m.data.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\""))
                << m.name.toStdString();
            EXPECT_EQ(xmlError(m.data), QString()) << m.name.toStdString();
        }
        const QString page = QString::fromUtf8(member(members, QStringLiteral("OEBPS/text/1.html")));
        EXPECT_TRUE(page.contains(QStringLiteral("<p>　　中文正文，開始了。</p>"))) << page.toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("charset=UTF-8")));
        EXPECT_EQ(
            elementText(member(members, QStringLiteral("OEBPS/content.opf")), QStringLiteral("dc:title")),
            QStringLiteral("書名"));
    }
}

TEST_F(Epub, IdentifierUniquePerBookAndStable)
{
    Chapters c(Chapters::numbered(2), {});
    auto id = [&](const QString &name, const QString &url) {
        const auto members = write(c, name, QStringLiteral("UTF-8"), url);
        const QByteArray opf = member(members, QStringLiteral("OEBPS/content.opf"));
        const QString value = elementText(opf, QStringLiteral("dc:identifier"));
        // The navigation document carries the same identifier.
        EXPECT_EQ(attributeValues(member(members, QStringLiteral("OEBPS/toc.ncx")), QStringLiteral("meta"),
                                  QStringLiteral("content"))
                      .value(0),
                  value);
        return value;
    };
    const QString a = id(QStringLiteral("甲书"), QStringLiteral("http://h/1/"));
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral("^urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
            .match(a)
            .hasMatch())
        << a.toStdString();
    EXPECT_EQ(id(QStringLiteral("甲书"), QStringLiteral("http://h/1/")), a);
    EXPECT_NE(id(QStringLiteral("乙书"), QStringLiteral("http://h/1/")), a);
    EXPECT_NE(id(QStringLiteral("甲书"), QStringLiteral("http://h/2/")), a);
}

TEST_F(Epub, MissingTemplates)
{
    QFile::remove(home.file(QStringLiteral("template/chapter.html")));
    QFile::remove(home.file(QStringLiteral("template/stylesheet.css")));
    Chapters c(Chapters::numbered(2), {});
    const auto members = write(c, QStringLiteral("书"));
    QStringList names;
    for (const auto &m : members)
        names.append(m.name);
    EXPECT_FALSE(names.contains(QStringLiteral("OEBPS/styles/stylesheet.css")));
    const QByteArray opf = member(members, QStringLiteral("OEBPS/content.opf"));
    EXPECT_FALSE(
        attributeValues(opf, QStringLiteral("item"), QStringLiteral("id")).contains(QStringLiteral("css")));
    // Pages are never empty: the built-in page stands in and links no missing stylesheet.
    const QByteArray page = member(members, QStringLiteral("OEBPS/text/1.html"));
    EXPECT_EQ(xmlError(page), QString());
    EXPECT_TRUE(page.contains("第1章的正文"));
    EXPECT_FALSE(page.contains("stylesheet"));
}

TEST_F(Epub, TemplatePageWithoutItsStylesheet)
{
    // The shipped page links the stylesheet; with the stylesheet gone that link would point at a
    // member the book does not have.
    QFile::remove(home.file(QStringLiteral("template/stylesheet.css")));
    Chapters c(Chapters::numbered(2), {});
    const auto members = write(c, QStringLiteral("书"));
    for (const auto &m : members)
        EXPECT_NE(m.name, QStringLiteral("OEBPS/styles/stylesheet.css"));
    const QByteArray page = member(members, QStringLiteral("OEBPS/text/2.html"));
    EXPECT_EQ(xmlError(page), QString());
    EXPECT_TRUE(page.contains("第2章的正文"));
    EXPECT_TRUE(page.contains("chapter-title")); // still the template's page, not the built-in one
    EXPECT_FALSE(page.contains("<link")) << page.toStdString();
    EXPECT_TRUE(attributeValues(page, QStringLiteral("meta"), QStringLiteral("content"))
                    .first()
                    .contains(QStringLiteral("charset")));
}

TEST(EpubCheck, WrittenBookIsValid)
{
    const QString java = QStandardPaths::findExecutable(QStringLiteral("java"));
    const QString jar = QStringLiteral("/usr/share/java/epubcheck.jar");
    if (java.isEmpty() || !QFileInfo(jar).isFile())
        GTEST_SKIP() << "java or epubcheck (" << jar.toStdString() << ") is not installed";
    tess::test::TestProgramFolder home;
    ASSERT_TRUE(tess::test::installTemplates(home.path()));
    // A task in GBK, names and text with characters that need escaping or that XML forbids.
    QStringList names = Chapters::numbered(12);
    names[3] = QStringLiteral("第4章 <夜> & \"雨\"");
    names[5] = QString(); // an empty title
    Chapters c(names,
               {QStringLiteral("\n　　第一行\n\n　　<b>不是标签</b> & 符号\u0007"), QStringLiteral("")},
               QStringLiteral("GBK"));
    const OutputResult r = OutputFinalFile(7, c.files, QStringLiteral("雪中悍刀行 & 续"), QString(),
                                           QStringLiteral("GBK"), QStringLiteral("http://127.0.0.1/b/1/"));
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    QString log;
    const int code = tess::test::runProgram(java, {QStringLiteral("-jar"), jar, r.path}, &log, 240000);
    EXPECT_EQ(code, 0) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("ERROR"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("WARNING"))) << log.toStdString();
    QString unzip;
    EXPECT_EQ(tess::test::runProgram(QStringLiteral("unzip"), {QStringLiteral("-t"), r.path}, &unzip), 0)
        << unzip.toStdString();
}

TEST(EpubCheck, BookWithoutStylesheetIsValid)
{
    const QString java = QStandardPaths::findExecutable(QStringLiteral("java"));
    const QString jar = QStringLiteral("/usr/share/java/epubcheck.jar");
    if (java.isEmpty() || !QFileInfo(jar).isFile())
        GTEST_SKIP() << "java or epubcheck (" << jar.toStdString() << ") is not installed";
    tess::test::TestProgramFolder home;
    ASSERT_TRUE(tess::test::installTemplates(home.path()));
    QFile::remove(home.file(QStringLiteral("template/stylesheet.css")));
    Chapters c(Chapters::numbered(2), {});
    const OutputResult r = OutputFinalFile(6, c.files, QStringLiteral("无样式"), QString(), QStringLiteral("UTF-8"),
                                           QStringLiteral("http://127.0.0.1/b/2/"));
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    QString log;
    const int code = tess::test::runProgram(java, {QStringLiteral("-jar"), jar, r.path}, &log, 240000);
    EXPECT_EQ(code, 0) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("ERROR"))) << log.toStdString();
}
