#pragma once
// Writing the chapter files of a task as one EPUB book (EPUB 2, or EPUB 3 with the NCX kept for
// older readers).

#include "base/constants.h"
#include "capture/bookoutput.h"
#include "capture/cover.h"

#include <QString>
#include <QStringList>
#include <memory>

struct zip; // libzip's archive handle

namespace tess {

class MemoryZip;

inline const QString STR_MIMETYPE_FILENAME = QStringLiteral("mimetype");
inline const QString STR_CONTAINER_FILENAME = QStringLiteral("META-INF/container.xml");
inline const QString STR_CONTENT_FILENAME = QStringLiteral("OEBPS/content.opf");
inline const QString STR_TOC_NCX_FILENAME = QStringLiteral("OEBPS/toc.ncx");
inline const QString STR_DEFA_CSS_FILENAME = QStringLiteral("OEBPS/styles/stylesheet.css");
inline const QString STR_HTML_FILENAME = QStringLiteral("OEBPS/text/{}.html");
// Placeholders of the chapter page template: encoding, chapter title, paragraphs.
extern const QStringList STRS_SIGN_REPLACE_TEXT;
// The container, package and navigation documents, and their per-chapter entries.
extern const QString STR_META_INF_CONTAINER_FILE;
extern const QString STR_CONTENT_OPF_FILE;
extern const QString STR_TOC_NCX_FILE;
extern const QString STR_MANIFEST_TAGS;
extern const QString STR_TOC_NCX_TAGS;
extern const QString STR_NAV_MAP_TAGS;

// The book's identifier: "urn:uuid:" and a name-based UUID of the book name and its contents
// address, so the same book written again keeps it and different books differ.
QString epubBookIdentifier(const QString &bookName, const QString &url);

// Text made fit for XML character data: characters XML forbids removed, & < > escaped.
QString xmlCharacterData(const QString &text);

class ePublication final {
public:
    // Prepares the book `name` at `filename`. With `model` "w" the file is created anew (an earlier
    // file is replaced only when the book is closed successfully) and the templates are read.
    ePublication(const QString &name, const QString &filename, const QString &model = QStringLiteral("a"),
                 const QString &code = SRE_CONVER_CODE, const QStringList &files = {},
                 const QString &url = {});
    ~ePublication();
    ePublication(const ePublication &) = delete;
    ePublication &operator=(const ePublication &) = delete;

    // Writes every member in order; `files` replaces the constructor's list when not empty. With
    // `delete_` the chapter files are deleted, but only once the book has been closed successfully.
    // True when every member was written (and, with `close`, the book closed).
    bool cradte_ePubBook(const QStringList &files = {}, int close = 1, int delete_ = 0);

    // The book information and options; before it is set (or with `book.info.stored` false) the
    // book is written as before book options: EPUB 2, no cover, the template's heading.
    void setBook(const BookOutput &book_) { book = book_; }

    bool create_mimetype();
    bool create_container();
    bool create_content();
    bool create_stylesheet();
    // The chapter page of `file`, the chapter at position `index` (from 1). Illustrations it shows
    // are added to the book's images.
    QString convertHtmlTemplate(const QString &file, int index);
    bool create_html(const QString &html, const QString &path);
    bool closeBook();

    // The chapter title of a chapter file: its own name after the first blank, without ".txt".
    static QString getTitle(const QString &filename);

    // The chapter number of position `index` ("007" of 250) and the XML id built from it.
    QString chapterNumber(int index) const;
    static QString chapterId(const QString &number);
    // The file name of a page in the text folder: "7.html" (EPUB 3: "7.xhtml").
    QString pageName(const QString &number) const;

    bool ok() const { return m_ok; }
    QString errorString() const { return m_error; }

    // Fields of the book.
    QString code;
    QString bookName;
    QString strBookPath;
    struct zip *eBook = nullptr;
    QStringList files;
    QString template_;
    QString stylesheet;
    bool hasStylesheet = false;
    QString url;
    BookOutput book;

private:
    struct Image {
        QString member; // "OEBPS/images/…"
        QString id;
        QString mediaType;
        QString source; // the file in the save folder
    };
    bool epub3() const { return book.info.stored && book.info.epubVersion == 3; }
    QString text(const QString &value) const; // converted as the book asks
    QString chapterTitle(int index) const;    // position from 1
    QString metadata(const QString &title, const QString &identifier) const;
    QString page(const QString &title, const QString &body) const;
    QString navDocument(const QString &title) const;
    QString imageLine(const QString &path);
    bool create_cover();
    bool create_images();

    bool addMember(const QString &name, const QByteArray &bytes);
    QString pageTemplate() const;

    std::unique_ptr<MemoryZip> m_archive;
    bool m_ok = true;
    QString m_error;
    QStringList m_pendingDeletes;
    QList<Image> m_images;
    ImageType m_coverType;
    QStringList m_pages; // made before the package document, which lists their images
    mutable bool m_conversionFailed = false;
};

} // namespace tess
