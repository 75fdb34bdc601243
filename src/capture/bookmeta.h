#pragma once
// What a contents page says about its book besides the name and the chapters: the author, a
// description, the cover image, the category and whether the book is finished.

#include <QString>

namespace tess {

class HtmlDocument;

struct BookMeta {
    QString author;
    QString description;
    QString coverUrl; // absolute
    QString category;
    QString status;

    bool operator==(const BookMeta &) const = default;
};

// Longest values kept (in characters); a page's text beyond them is cut.
inline constexpr qsizetype INT_BOOK_AUTHOR_MAX = 100;
inline constexpr qsizetype INT_BOOK_FIELD_MAX = 200;
inline constexpr qsizetype INT_BOOK_DESCRIPTION_MAX = 5000;

// The book's fields of the page `doc` read from `pageUrl`: the meta tags og:novel:author,
// og:novel:category, og:novel:status, og:image and og:description first; an author missing
// there from a text "作者：…" (or "作者:…") on the page; fields the page does not give stay "".
// A page's meta name="author" names the site more often than the book's author and is not read.
BookMeta readBookMeta(const HtmlDocument &doc, const QString &pageUrl);

} // namespace tess
