#pragma once
// The program's own small HTML tree, built from gumbo's parse.

#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <vector>

namespace tess {

struct HtmlAttribute {
    QString name;      // lower case
    QString value;     // as written (a multi-valued attribute: its words joined by one blank)
    QStringList words; // the words of class, rel and the other list attributes; empty otherwise
    bool multiValued = false;
};

struct HtmlNode {
    enum class Kind { Document, Element, Text };
    Kind kind = Kind::Element;
    QString name;                          // elements: lower-case tag name
    std::vector<HtmlAttribute> attributes; // elements: in written order
    QString text;                          // text nodes (comments included)
    bool comment = false;                  // a text node that was a comment
    bool implied = false;                  // an element the parser added (not written in the text)
    HtmlNode *parent = nullptr;
    std::vector<HtmlNode *> children;

    bool isElement() const { return kind == Kind::Element; }
    bool isText() const { return kind == Kind::Text; }
    const HtmlAttribute *attribute(const QString &attrName) const;
    bool hasAttribute(const QString &attrName) const { return attribute(attrName) != nullptr; }
    QString attributeValue(const QString &attrName) const; // "" when absent
    // All text below this node in document order (iterative). Comments and the code inside
    // script, style and template elements are not text.
    QString textContent() const;
    // The node written back as HTML markup (text escaped, void elements without end tag), as
    // deleteHtmlTag wants it for the plain text of a selected node.
    QString html() const;
};

class HtmlDocument {
public:
    const HtmlNode *root() const { return m_root; }
    // Every node in document order (pre-order), the root first.
    const std::vector<HtmlNode *> &nodes() const { return m_order; }

    HtmlNode *newNode();
    void setRoot(HtmlNode *root) { m_root = root; }
    void appendToOrder(HtmlNode *node) { m_order.push_back(node); }

private:
    std::deque<HtmlNode> m_storage;
    std::vector<HtmlNode *> m_order;
    HtmlNode *m_root = nullptr;
};

using HtmlDocumentPtr = std::shared_ptr<const HtmlDocument>;

// Start tags are kept up to this nesting depth; deeper ones are left out (their text stays, in
// the deepest element kept). Real pages nest a few dozen levels; without a bound the parser's
// scope checks make very deep input take quadratic time.
inline constexpr int INT_MAX_HTML_NESTING = 512;

// Parses any text (never fails). Nesting deeper than a fixed bound is flattened.
HtmlDocumentPtr parseHtml(const QString &html);

// Parses a piece of HTML as the content of an element, without the html, head and body that a
// whole document gets: `Body` as inside a body, `Template` as inside a template element (where
// also table parts such as td stand alone). The root's children are the fragment's nodes.
enum class FragmentContext { Body, Template };
HtmlDocumentPtr parseHtmlFragment(const QString &html, FragmentContext context = FragmentContext::Body);

} // namespace tess
