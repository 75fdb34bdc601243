#pragma once
// CSS selectors on the program's own HTML tree: the rules users copy from a browser's developer
// tools. The language is that of browsers' querySelectorAll without pseudo-elements, the
// pseudo-classes of state (:hover, :checked, ...), namespaces and :has(); see the README.

#include "web/htmltree.h"

#include <QList>
#include <QString>
#include <memory>

namespace tess {

// A selector longer than this, or with more compound parts (nested ones counted), is refused:
// matching keeps one answer per element and part, so the parts bound the memory of a match.
inline constexpr int INT_MAX_CSS_SELECTOR_LENGTH = 4000;
inline constexpr int INT_MAX_CSS_SELECTOR_PARTS = 64;

struct CssSelectorData;

class CssSelector {
public:
    // Parses `text`. When it does not parse, isValid() is false and error() says where and why
    // ("CSS选择器第N个字符处…", N counting characters from 1).
    explicit CssSelector(const QString &text);
    ~CssSelector();
    CssSelector(CssSelector &&) noexcept;
    CssSelector &operator=(CssSelector &&) noexcept;

    bool isValid() const { return m_error.isEmpty(); }
    const QString &error() const { return m_error; }

    // The elements of `doc` that match, in document order, each once. None when not valid.
    // Linear in the elements of the page times the parts of the selector.
    QList<const HtmlNode *> select(const HtmlDocument &doc) const;
    // The first element that matches, or none.
    const HtmlNode *first(const HtmlDocument &doc) const;

private:
    std::unique_ptr<CssSelectorData> m_data;
    QString m_error;
};

// "" when `text` parses as a selector, else the message of CssSelector::error().
QString cssSelectorError(const QString &text);

// `text` written as a CSS identifier (escaped where needed), as browsers write an id or class.
QString cssIdentifier(const QString &text);

// A short selector that matches `element` of `doc` and nothing else: its id when that is unique,
// else steps of tag names with classes or :nth-of-type from the nearest ancestor with a unique id
// (or from the root), as a browser's "Copy selector" gives it. "" for a node that is no element.
QString uniqueSelector(const HtmlDocument &doc, const HtmlNode *element);

} // namespace tess
