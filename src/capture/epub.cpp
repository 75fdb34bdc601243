#include "capture/epub.h"

#include "base/programfolder.h"
#include "capture/texttools.h"
#include "capture/zipfile.h"
#include "web/fetch.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <zip.h>

#include <cstdlib>
#include <cstring>

namespace tess {

const QStringList STRS_SIGN_REPLACE_TEXT = {
    QStringLiteral("[!code]"),
    QStringLiteral("[!chapter]"),
    QStringLiteral("[!content]"),
};

// The book's XML documents. Fill-ins: container %1 declaration, %2 package path; package %1
// declaration, %2 title, %3 creator, %4 identifier, %5 stylesheet item, %6 chapter items, %7 spine
// entries; navigation %1 declaration, %2 identifier, %3 title, %4 navigation points.
const QString STR_META_INF_CONTAINER_FILE = QStringLiteral(
    "%1<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
    "  <rootfiles>\n"
    "    <rootfile full-path=\"%2\" media-type=\"application/oebps-package+xml\"/>\n"
    "  </rootfiles>\n"
    "</container>\n");
const QString STR_CONTENT_OPF_FILE = QStringLiteral(
    "%1<package xmlns=\"http://www.idpf.org/2007/opf\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
    "xmlns:opf=\"http://www.idpf.org/2007/opf\" unique-identifier=\"BookId\" version=\"2.0\">\n"
    "  <metadata>\n"
    "    <dc:title>%2</dc:title>\n"
    "    <dc:creator>%3</dc:creator>\n"
    "    <dc:language>zh</dc:language>\n"
    "    <dc:identifier opf:scheme=\"UUID\" id=\"BookId\">%4</dc:identifier>\n"
    "  </metadata>\n"
    "  <manifest>\n"
    "    <item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n"
    "%5%6"
    "  </manifest>\n"
    "  <spine toc=\"ncx\">\n"
    "%7"
    "  </spine>\n"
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
// Per chapter: manifest item (%1 id, %2 number), spine entry (%1 id), navigation point (%1 id,
// %2 play order, %3 title, %4 number).
const QString STR_MANIFEST_TAGS =
    QStringLiteral("    <item id=\"%1\" href=\"text/%2.html\" media-type=\"application/xhtml+xml\"/>\n");
const QString STR_TOC_NCX_TAGS = QStringLiteral("    <itemref idref=\"%1\"/>\n");
const QString STR_NAV_MAP_TAGS = QStringLiteral("    <navPoint id=\"%1\" playOrder=\"%2\">\n"
                                                "      <navLabel><text>%3</text></navLabel>\n"
                                                "      <content src=\"text/%4.html\"/>\n"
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
    void *data = nullptr;
    if (!bytes.isEmpty()) {
        data = std::malloc(size_t(bytes.size()));
        if (!data) {
            m_ok = false;
            m_error = QStringLiteral("内存不足");
            return false;
        }
        std::memcpy(data, bytes.constData(), size_t(bytes.size()));
    }
    zip_source_t *src = zip_source_buffer(eBook, data, zip_uint64_t(bytes.size()), 1);
    if (!src) {
        std::free(data);
        m_ok = false;
        m_error = zipErrorText(eBook);
        return false;
    }
    const zip_int64_t index =
        zip_file_add(eBook, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(src);
        m_ok = false;
        m_error = zipErrorText(eBook);
        return false;
    }
    if (zip_set_file_compression(eBook, zip_uint64_t(index), ZIP_CM_STORE, 0) != 0) {
        m_ok = false;
        m_error = zipErrorText(eBook);
        return false;
    }
    return true;
}

QString ePublication::chapterNumber(int index) const
{
    return getTextIndex(index, files.size());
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

bool ePublication::create_content()
{
    // A title of nothing but blanks or characters XML forbids would leave the book untitled.
    QString title = xmlCharacterData(bookName);
    if (title.trimmed().isEmpty())
        title = QStringLiteral("未命名书籍");
    const QString identifier = epubBookIdentifier(bookName, url);

    QString manifest;
    QString spine;
    QString navMap;
    for (int i = 0; i < files.size(); ++i) {
        const QString n = chapterNumber(i + 1);
        const QString id = chapterId(n);
        manifest += STR_MANIFEST_TAGS.arg(id, n);
        spine += STR_TOC_NCX_TAGS.arg(id);
        navMap += STR_NAV_MAP_TAGS.arg(id, QString::number(i + 1), xmlCharacterData(getTitle(files.at(i))), n);
    }

    const QString css =
        hasStylesheet
            ? QStringLiteral("    <item id=\"css\" href=\"styles/stylesheet.css\" media-type=\"text/css\"/>\n")
            : QString();
    const QString opf = STR_CONTENT_OPF_FILE.arg(xmlDeclaration(true), title, xmlCharacterData(STR_SOFTWARE_NAME),
                                                 identifier, css, manifest, spine);
    if (!addMember(STR_CONTENT_FILENAME, opf.toUtf8()))
        return false;

    const QString ncx = STR_TOC_NCX_FILE.arg(xmlDeclaration(false), identifier, title, navMap);
    return addMember(STR_TOC_NCX_FILENAME, ncx.toUtf8());
}

bool ePublication::create_stylesheet()
{
    if (!hasStylesheet)
        return true;
    return addMember(STR_DEFA_CSS_FILENAME, stylesheet.toUtf8());
}

QString ePublication::pageTemplate() const
{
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

QString ePublication::convertHtmlTemplate(const QString &file, int index) const
{
    Q_UNUSED(index);
    // Chapter files are written in the task's encoding, so they are read back in it.
    const QString text = getTextfileContent(file, code);
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = text.split(lineBreak);
    QString paragraphs;
    paragraphs.reserve(text.size() + lines.size() * 8);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i)
            paragraphs += u'\n';
        paragraphs += QLatin1String("<p>");
        paragraphs += xmlCharacterData(lines.at(i));
        paragraphs += QLatin1String("</p>");
    }
    return fillTemplate(pageTemplate(), {kMemberEncoding, xmlCharacterData(getTitle(file)), paragraphs});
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
    bool ok = m_ok && create_mimetype() && create_container() && create_content() && create_stylesheet();
    for (int i = 0; ok && i < files.size(); ++i) {
        const QString n = chapterNumber(i + 1);
        ok = create_html(convertHtmlTemplate(files.at(i), i + 1),
                         QString(STR_HTML_FILENAME).replace(QLatin1String("{}"), n));
        if (ok && delete_)
            m_pendingDeletes.append(files.at(i));
    }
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
