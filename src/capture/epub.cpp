#include "capture/epub.h"

#include "base/programfolder.h"
#include "capture/cover.h"
#include "capture/texttools.h"
#include "capture/zipfile.h"
#include "web/fetch.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

namespace tess {

const QStringList STRS_SIGN_REPLACE_TEXT = {
    QStringLiteral("[!code]"),
    QStringLiteral("[!chapter]"),
    QStringLiteral("[!content]"),
};

// The book's XML documents. Fill-ins: container %1 declaration, %2 package path; package %1
// declaration, %2 version, %3 metadata, %4 manifest items after the NCX, %5 spine entries, %6 the
// guide; navigation %1 declaration, %2 identifier, %3 title, %4 navigation points.
const QString STR_META_INF_CONTAINER_FILE = QStringLiteral(
    "%1<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
    "  <rootfiles>\n"
    "    <rootfile full-path=\"%2\" media-type=\"application/oebps-package+xml\"/>\n"
    "  </rootfiles>\n"
    "</container>\n");
const QString STR_CONTENT_OPF_FILE = QStringLiteral(
    "%1<package xmlns=\"http://www.idpf.org/2007/opf\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
    "xmlns:opf=\"http://www.idpf.org/2007/opf\" unique-identifier=\"BookId\" version=\"%2\">\n"
    "  <metadata>\n"
    "%3"
    "  </metadata>\n"
    "  <manifest>\n"
    "    <item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n"
    "%4"
    "  </manifest>\n"
    "  <spine toc=\"ncx\">\n"
    "%5"
    "  </spine>\n"
    "%6"
    "</package>\n");
const QString STR_TOC_NCX_FILE = QStringLiteral(
    "%1<!DOCTYPE ncx PUBLIC \"-//NISO//DTD ncx 2005-1//EN\" "
    "\"http://www.daisy.org/z3986/2005/ncx-2005-1.dtd\">\n"
    "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n"
    "  <head>\n"
    "    <meta name=\"dtb:uid\" content=\"%2\"/>\n"
    "    <meta name=\"dtb:depth\" content=\"1\"/>\n"
    "    <meta name=\"dtb:totalPageCount\" content=\"0\"/>\n"
    "    <meta name=\"dtb:maxPageNumber\" content=\"0\"/>\n"
    "  </head>\n"
    "  <docTitle><text>%3</text></docTitle>\n"
    "  <navMap>\n"
    "%4"
    "  </navMap>\n"
    "</ncx>\n");
// Per chapter: manifest item (%1 id, %2 page file), spine entry (%1 id), navigation point (%1 id,
// %2 play order, %3 title, %4 page file).
const QString STR_MANIFEST_TAGS =
    QStringLiteral("    <item id=\"%1\" href=\"text/%2\" media-type=\"application/xhtml+xml\"/>\n");
const QString STR_TOC_NCX_TAGS = QStringLiteral("    <itemref idref=\"%1\"/>\n");
const QString STR_NAV_MAP_TAGS = QStringLiteral("    <navPoint id=\"%1\" playOrder=\"%2\">\n"
                                                "      <navLabel><text>%3</text></navLabel>\n"
                                                "      <content src=\"text/%4\"/>\n"
                                                "    </navPoint>\n");

namespace {

// Every member is written as UTF-8 and declared so, whatever encoding the chapter files use:
// readers only have to understand UTF-8 then.
const QString kMemberEncoding = QStringLiteral("UTF-8");

// Namespace of the book identifiers; the name inside it is the book name and its contents address.
const QUuid kBookIdNamespace(QStringLiteral("{8f3b2c6e-4d1a-5b7e-9c2f-1a6d3e8b5c40}"));

// Used when the chapter page template is missing, so that pages are never written empty.
QString builtinTemplate(bool withStylesheet)
{
    QString html = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"[!code]\"?>\n"
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
        "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"zh-CN\">\n"
        "<head>\n"
        "<meta http-equiv=\"Content-Type\" content=\"application/xhtml+xml; charset=[!code]\" />\n"
        "<title>[!chapter]</title>\n");
    if (withStylesheet)
        html += QStringLiteral(
            "<link rel=\"stylesheet\" type=\"text/css\" href=\"../styles/stylesheet.css\" />\n");
    html +=
        QStringLiteral("</head>\n<body>\n<h2>[!chapter]</h2>\n<div>\n[!content]\n</div>\n</body>\n</html>\n");
    return html;
}

// EPUB 3 pages are HTML5 in XML form, with the classes of the shipped stylesheet.
QString builtinTemplate3(bool withStylesheet)
{
    QString html = QStringLiteral("<?xml version=\"1.0\" encoding=\"[!code]\"?>\n<!DOCTYPE html>\n"
                                  "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"zh\" lang=\"zh\">\n"
                                  "<head>\n<meta charset=\"[!code]\"/>\n<title>[!chapter]</title>\n");
    if (withStylesheet)
        html += QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"../styles/stylesheet.css\"/>\n");
    html += QStringLiteral("</head>\n<body>\n<div class=\"chapter\">\n<h2 class=\"chapter-title\">[!chapter]</h2>\n"
                           "<div class=\"chapter-text\">\n[!content]\n</div>\n</div>\n</body>\n</html>\n");
    return html;
}

bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Replaces the placeholders in one pass, so that a title holding a placeholder's text is taken
// literally.
QString fillTemplate(const QString &text, const QStringList &values)
{
    QString out;
    out.reserve(text.size() + values.value(2).size());
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype at = text.indexOf(QLatin1String("[!"), pos);
        if (at < 0)
            break;
        bool replaced = false;
        for (int i = 0; i < STRS_SIGN_REPLACE_TEXT.size(); ++i) {
            if (QStringView(text).mid(at).startsWith(STRS_SIGN_REPLACE_TEXT.at(i))) {
                out += QStringView(text).mid(pos, at - pos);
                out += values.at(i);
                pos = at + STRS_SIGN_REPLACE_TEXT.at(i).size();
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            out += QStringView(text).mid(pos, at + 2 - pos);
            pos = at + 2;
        }
    }
    out += QStringView(text).mid(pos);
    return out;
}

QString xmlDeclaration(bool standalone)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"%2?>\n")
        .arg(kMemberEncoding, standalone ? QStringLiteral(" standalone=\"no\"") : QString());
}

} // namespace

QString epubBookIdentifier(const QString &bookName, const QString &url)
{
    const QUuid id = QUuid::createUuidV5(kBookIdNamespace, bookName + u'\n' + url);
    return QStringLiteral("urn:uuid:") + id.toString(QUuid::WithoutBraces);
}

QString xmlCharacterData(const QString &text)
{
    QString out;
    out.reserve(text.size() + 16);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text.at(i);
        const char32_t c = ch.unicode();
        if (ch.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            // Characters beyond the BMP are all allowed.
            out += ch;
            out += text.at(++i);
            continue;
        }
        if (ch.isSurrogate() || !isXmlChar(c))
            continue;
        switch (c) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        default:
            out += ch;
        }
    }
    return out;
}

ePublication::ePublication(const QString &name, const QString &filename, const QString &model,
                           const QString &code_, const QStringList &files_, const QString &url_)
    : code(code_), bookName(name), strBookPath(filename), files(files_), url(url_)
{
    // The book is built in memory and written in one checked write when it is closed.
    QByteArray earlier;
    if (model != QLatin1String("w")) {
        QFile existing(filename);
        if (existing.exists()) {
            if (existing.open(QIODevice::ReadOnly))
                earlier = existing.readAll();
            if (earlier.isEmpty()) {
                m_error = existing.errorString();
                m_ok = false;
            }
        }
    }
    m_archive = std::make_unique<MemoryZip>(earlier);
    eBook = m_archive->handle();
    if (!eBook) {
        if (m_error.isEmpty())
            m_error = m_archive->errorString();
        m_ok = false;
    }
    // Templates are data beside the program, read with their encoding detected.
    const QString htmlPath = dataPath(STR_HTML_TEMPLATE_PATH);
    if (QFileInfo(htmlPath).isFile())
        template_ = getTextfileContent(htmlPath);
    const QString cssPath = dataPath(STR_CSS_TEMPLATE_PATH);
    hasStylesheet = QFileInfo(cssPath).isFile();
    if (hasStylesheet)
        stylesheet = getTextfileContent(cssPath);
}

// A book that was never closed is dropped with its archive, never left half-written.
ePublication::~ePublication() = default;

bool ePublication::addMember(const QString &name, const QByteArray &bytes)
{
    if (!eBook || !m_ok)
        return false;
    // Every member is stored: readers find the mimetype at a fixed offset, and the pages are small.
    if (!m_archive->addBytes(name, bytes, false)) {
        m_ok = false;
        m_error = m_archive->errorString();
        return false;
    }
    return true;
}

QString ePublication::chapterNumber(int index) const
{
    return getTextIndex(index, files.size());
}

QString ePublication::pageName(const QString &number) const
{
    // EPUB 3 wants the suffix of what the pages are; EPUB 2 keeps the names it always had.
    return number + (epub3() ? QStringLiteral(".xhtml") : QStringLiteral(".html"));
}

QString ePublication::chapterId(const QString &number)
{
    return QStringLiteral("chapter") + number;
}

QString ePublication::getTitle(const QString &filename)
{
    const QString own = QFileInfo(filename).fileName();
    const qsizetype start = own.indexOf(u' ') + 1;
    const qsizetype end = own.size() - 4;
    if (end <= start)
        return QString();
    return own.mid(start, end - start);
}

bool ePublication::create_mimetype()
{
    // First member, stored: readers find the type at a fixed offset.
    return addMember(STR_MIMETYPE_FILENAME, QByteArrayLiteral("application/epub+zip"));
}

bool ePublication::create_container()
{
    const QString xml = STR_META_INF_CONTAINER_FILE.arg(xmlDeclaration(true), STR_CONTENT_FILENAME);
    return addMember(STR_CONTAINER_FILENAME, xml.toUtf8());
}

QString ePublication::text(const QString &value) const
{
    if (!book.info.stored || book.info.convert.isEmpty())
        return value;
    // convertForBook keeps the paths of illustration lines.
    const std::optional<QString> converted = convertForBook(value, book.info);
    if (!converted) {
        m_conversionFailed = true;
        return value;
    }
    return *converted;
}

QString ePublication::chapterTitle(int index) const
{
    return text(getTitle(files.at(index - 1)));
}

QString ePublication::metadata(const QString &title, const QString &identifier) const
{
    const BookInfo &info = book.info;
    QString m = QStringLiteral("    <dc:title>%1</dc:title>\n").arg(title);
    const QString author = xmlCharacterData(text(info.author.trimmed()));
    // The program is who made the book, not who wrote it.
    const QString software = xmlCharacterData(STR_SOFTWARE_NAME);
    if (epub3()) {
        if (!author.isEmpty())
            m += QStringLiteral("    <dc:creator id=\"creator\">%1</dc:creator>\n"
                                "    <meta refines=\"#creator\" property=\"role\" scheme=\"marc:relators\">aut</meta>\n")
                     .arg(author);
        m += QStringLiteral("    <dc:contributor id=\"producer\">%1</dc:contributor>\n"
                            "    <meta refines=\"#producer\" property=\"role\" scheme=\"marc:relators\">bkp</meta>\n")
                 .arg(software);
    } else {
        if (!author.isEmpty())
            m += QStringLiteral("    <dc:creator opf:role=\"aut\">%1</dc:creator>\n").arg(author);
        m += QStringLiteral("    <dc:contributor opf:role=\"bkp\">%1</dc:contributor>\n").arg(software);
    }
    m += QStringLiteral("    <dc:language>zh</dc:language>\n");
    if (epub3())
        m += QStringLiteral("    <dc:identifier id=\"BookId\">%1</dc:identifier>\n").arg(identifier);
    else
        m += QStringLiteral("    <dc:identifier opf:scheme=\"UUID\" id=\"BookId\">%1</dc:identifier>\n").arg(identifier);
    if (!info.stored)
        return m;
    if (const QString d = xmlCharacterData(text(info.description.trimmed())); !d.isEmpty())
        m += QStringLiteral("    <dc:description>%1</dc:description>\n").arg(d);
    if (const QString c = xmlCharacterData(text(info.category.trimmed())); !c.isEmpty())
        m += QStringLiteral("    <dc:subject>%1</dc:subject>\n").arg(c);
    if (url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://")))
        m += QStringLiteral("    <dc:source>%1</dc:source>\n").arg(xmlCharacterData(url));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    m += QStringLiteral("    <dc:date>%1</dc:date>\n").arg(now.toString(QStringLiteral("yyyy-MM-dd")));
    if (epub3())
        m += QStringLiteral("    <meta property=\"dcterms:modified\">%1</meta>\n")
                 .arg(now.toString(QStringLiteral("yyyy-MM-ddThh:mm:ssZ")));
    if (!book.cover.isEmpty())
        m += QStringLiteral("    <meta name=\"cover\" content=\"cover-image\"/>\n");
    return m;
}

QString ePublication::navDocument(const QString &title) const
{
    QString entries;
    for (int i = 0; i < files.size(); ++i) {
        QString label = xmlCharacterData(chapterTitle(i + 1));
        if (label.trimmed().isEmpty())
            label = QStringLiteral("第%1章").arg(i + 1); // a link of a contents list needs a text
        entries += QStringLiteral("      <li><a href=\"text/%1\">%2</a></li>\n").arg(pageName(chapterNumber(i + 1)), label);
    }
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
                          "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" "
                          "xml:lang=\"zh\" lang=\"zh\">\n<head>\n<meta charset=\"UTF-8\"/>\n<title>%1</title>\n</head>\n"
                          "<body>\n  <nav epub:type=\"toc\" id=\"toc\">\n    <h1>%1</h1>\n    <ol>\n%2    </ol>\n"
                          "  </nav>\n</body>\n</html>\n")
        .arg(title, entries);
}

// A page of the book other than a chapter (the cover), in the form of the book's version.
QString ePublication::page(const QString &title, const QString &body) const
{
    if (epub3())
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
                              "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"zh\" lang=\"zh\">\n"
                              "<head>\n<meta charset=\"UTF-8\"/>\n<title>%1</title>\n%2</head>\n<body>\n%3\n</body>\n</html>\n")
            .arg(title,
                 hasStylesheet ? QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"../styles/stylesheet.css\"/>\n")
                               : QString(),
                 body);
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
                          "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n"
                          "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"zh-CN\">\n"
                          "<head>\n<title>%1</title>\n%2</head>\n<body>\n%3\n</body>\n</html>\n")
        .arg(title,
             hasStylesheet ? QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"../styles/stylesheet.css\" />\n")
                           : QString(),
             body);
}

bool ePublication::create_content()
{
    // A title of nothing but blanks or characters XML forbids would leave the book untitled.
    QString title = xmlCharacterData(text(bookName));
    if (title.trimmed().isEmpty())
        title = QStringLiteral("未命名书籍");
    const QString identifier = epubBookIdentifier(bookName, url);

    QString manifest;
    QString spine;
    QString navMap;
    if (hasStylesheet)
        manifest += QStringLiteral("    <item id=\"css\" href=\"styles/stylesheet.css\" media-type=\"text/css\"/>\n");
    if (epub3())
        manifest += QStringLiteral("    <item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
                                   "properties=\"nav\"/>\n");
    if (!book.cover.isEmpty()) {
        manifest += QStringLiteral("    <item id=\"cover-image\" href=\"images/cover.%1\" media-type=\"%2\"%3/>\n")
                        .arg(m_coverType.suffix, m_coverType.mediaType,
                             epub3() ? QStringLiteral(" properties=\"cover-image\"") : QString());
        manifest += QStringLiteral("    <item id=\"cover\" href=\"text/%1\" media-type=\"application/xhtml+xml\"/>\n")
                        .arg(pageName(QStringLiteral("cover")));
        spine += QStringLiteral("    <itemref idref=\"cover\"/>\n");
    }
    for (int i = 0; i < files.size(); ++i) {
        const QString n = chapterNumber(i + 1);
        const QString id = chapterId(n);
        manifest += STR_MANIFEST_TAGS.arg(id, pageName(n));
        spine += STR_TOC_NCX_TAGS.arg(id);
        navMap += STR_NAV_MAP_TAGS.arg(id, QString::number(i + 1), xmlCharacterData(chapterTitle(i + 1)), pageName(n));
    }
    for (const Image &image : std::as_const(m_images))
        manifest += QStringLiteral("    <item id=\"%1\" href=\"%2\" media-type=\"%3\"/>\n")
                        .arg(image.id, image.member.mid(QStringLiteral("OEBPS/").size()), image.mediaType);
    const QString guide = !book.cover.isEmpty() && !epub3()
                              ? QStringLiteral("  <guide>\n    <reference type=\"cover\" title=\"封面\" href=\"text/%1\"/>\n"
                                               "  </guide>\n")
                                    .arg(pageName(QStringLiteral("cover")))
                              : QString();
    const QString opf = STR_CONTENT_OPF_FILE.arg(xmlDeclaration(true), epub3() ? QStringLiteral("3.0") : QStringLiteral("2.0"),
                                                 metadata(title, identifier), manifest, spine, guide);
    if (m_conversionFailed) {
        m_ok = false;
        m_error = QStringLiteral("简繁转换失败");
        return false;
    }
    if (!addMember(STR_CONTENT_FILENAME, opf.toUtf8()))
        return false;

    QString ncx = STR_TOC_NCX_FILE.arg(xmlDeclaration(false), identifier, title, navMap);
    if (epub3()) {
        // EPUB 3 keeps the NCX for older readers but forbids its document type declaration.
        const qsizetype start = ncx.indexOf(QLatin1String("<!DOCTYPE"));
        const qsizetype end = start < 0 ? -1 : ncx.indexOf(u'>', start);
        if (end > start)
            ncx.remove(start, end - start + 2);
    }
    if (!addMember(STR_TOC_NCX_FILENAME, ncx.toUtf8()))
        return false;
    return !epub3() || addMember(QStringLiteral("OEBPS/nav.xhtml"), navDocument(title).toUtf8());
}

bool ePublication::create_cover()
{
    if (book.cover.isEmpty())
        return true;
    if (!addMember(QStringLiteral("OEBPS/images/cover.") + m_coverType.suffix, book.cover))
        return false;
    const QString body = QStringLiteral("<div style=\"text-align: center; padding: 0; margin: 0;\">"
                                        "<img src=\"../images/cover.%1\" alt=\"%2\" style=\"max-width: 100%; max-height: 100%;\"/></div>")
                             .arg(m_coverType.suffix, xmlCharacterData(text(bookName)));
    return addMember(QStringLiteral("OEBPS/text/") + pageName(QStringLiteral("cover")), page(QStringLiteral("封面"), body).toUtf8());
}

bool ePublication::create_images()
{
    for (const Image &image : std::as_const(m_images)) {
        QFile file(image.source);
        if (!file.open(QIODevice::ReadOnly)) {
            m_ok = false;
            m_error = image.source;
            return false;
        }
        if (!addMember(image.member, file.readAll()))
            return false;
    }
    return true;
}

// The illustration of a marker line: its image in the book when the file is there and is an
// image, otherwise the line as the reader's note.
QString ePublication::imageLine(const QString &path)
{
    const QString folder = files.isEmpty() ? QString() : QFileInfo(files.first()).absolutePath();
    const QString source = QDir::cleanPath(QDir(folder).filePath(path));
    // Only files inside the save folder: a chapter's text must not pull other files into a book.
    const bool inside = source.startsWith(QDir::cleanPath(folder) + u'/');
    QFile file(source);
    ImageType type;
    if (inside && file.size() <= INT_MAX_IMAGE_BYTES && file.open(QIODevice::ReadOnly))
        type = imageTypeOfBytes(file.read(16));
    if (type.mediaType.isEmpty())
        return QStringLiteral("<p>%1</p>").arg(xmlCharacterData(text(imageMarker(path))));
    QString member;
    for (const Image &image : std::as_const(m_images)) {
        if (image.source == source)
            member = image.member;
    }
    if (member.isEmpty()) {
        const int n = int(m_images.size()) + 1;
        member = QStringLiteral("OEBPS/images/img%1.%2").arg(n).arg(type.suffix);
        m_images.append({member, QStringLiteral("img%1").arg(n), type.mediaType, source});
    }
    return QStringLiteral("<div class=\"illustration\"><img src=\"../%1\" alt=\"插图\"/></div>")
        .arg(member.mid(QStringLiteral("OEBPS/").size()));
}

bool ePublication::create_stylesheet()
{
    if (!hasStylesheet)
        return true;
    return addMember(STR_DEFA_CSS_FILENAME, stylesheet.toUtf8());
}

QString ePublication::pageTemplate() const
{
    if (epub3())
        return builtinTemplate3(hasStylesheet);
    if (template_.isEmpty())
        return builtinTemplate(hasStylesheet);
    if (hasStylesheet)
        return template_;
    // The book carries no stylesheet then: a page linking one refers to a member that is not
    // there, and readers and checkers reject the book for it.
    thread_local const QRegularExpression stylesheetLink(
        QStringLiteral("<link\\b[^>]*\\brel\\s*=\\s*[\"']?[^\"'>]*\\bstylesheet\\b[^>]*>[ \\t]*(\\r?\\n)?"),
        QRegularExpression::CaseInsensitiveOption);
    QString page = template_;
    page.remove(stylesheetLink);
    return page;
}

QString ePublication::convertHtmlTemplate(const QString &file, int index)
{
    // Chapter files are written in the task's encoding, so they are read back in it.
    const QString content = text(getTextfileContent(file, code));
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = content.split(lineBreak);
    QString heading = text(getTitle(file));
    if (book.info.stored && book.info.headings && textBeginsWithTitle(content, heading)) {
        // The page's own title line becomes the heading, in its own words, and is not repeated.
        while (!lines.isEmpty() && lines.first().trimmed().isEmpty())
            lines.removeFirst();
        if (!lines.isEmpty())
            heading = lines.takeFirst().trimmed();
    }
    QString paragraphs;
    paragraphs.reserve(content.size() + lines.size() * 8);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i)
            paragraphs += u'\n';
        if (book.info.stored) {
            if (const std::optional<QString> image = imagePathOfLine(lines.at(i))) {
                paragraphs += imageLine(*image);
                continue;
            }
        }
        paragraphs += QLatin1String("<p>");
        paragraphs += xmlCharacterData(lines.at(i));
        paragraphs += QLatin1String("</p>");
    }
    if (heading.trimmed().isEmpty() && epub3())
        heading = QStringLiteral("第%1章").arg(index); // an HTML5 page needs a title
    return fillTemplate(pageTemplate(), {kMemberEncoding, xmlCharacterData(heading), paragraphs});
}

bool ePublication::create_html(const QString &html, const QString &path)
{
    return addMember(path, html.toUtf8());
}

bool ePublication::cradte_ePubBook(const QStringList &files_, int close, int delete_)
{
    if (!files_.isEmpty())
        files = files_;
    for (const QString &file : std::as_const(files)) {
        if (!QFileInfo(file).isFile()) {
            m_ok = false;
            m_error = file;
            break;
        }
    }
    if (!book.cover.isEmpty()) {
        m_coverType = imageTypeOfBytes(book.cover);
        if (m_coverType.mediaType.isEmpty())
            book.cover.clear();
    }
    // The pages first: the package document lists the images they show.
    m_pages.clear();
    m_images.clear();
    for (int i = 0; m_ok && i < files.size(); ++i)
        m_pages.append(convertHtmlTemplate(files.at(i), i + 1));
    if (m_conversionFailed) {
        m_ok = false;
        m_error = QStringLiteral("简繁转换失败");
    }
    bool ok = m_ok && create_mimetype() && create_container() && create_content() && create_stylesheet() &&
              create_cover();
    for (int i = 0; ok && i < m_pages.size(); ++i) {
        const QString n = chapterNumber(i + 1);
        ok = create_html(m_pages.at(i), QStringLiteral("OEBPS/text/") + pageName(n));
        if (ok && delete_)
            m_pendingDeletes.append(files.at(i));
    }
    m_pages.clear();
    ok = ok && create_images();
    if (close)
        ok = closeBook() && ok;
    return ok;
}

bool ePublication::closeBook()
{
    if (!eBook)
        return false;
    eBook = nullptr;
    if (!m_ok) {
        m_archive->discard();
        m_pendingDeletes.clear();
        return false;
    }
    if (!m_archive->writeTo(strBookPath)) {
        m_error = m_archive->errorString();
        m_ok = false;
        m_pendingDeletes.clear();
        return false;
    }
    // Chapter files are the only copy of the text until the book is safely on disk.
    for (const QString &file : std::as_const(m_pendingDeletes))
        QFile::remove(file);
    m_pendingDeletes.clear();
    return true;
}

} // namespace tess
