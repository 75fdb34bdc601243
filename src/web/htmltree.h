#pragma once
// The program's own small HTML tree, built from gumbo's parse.

#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <optional>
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
    int order = -1;                        // position in the document's nodes()
    qsizetype sourceOffset = -1;           // elements written in the text: the byte offset of the start
                                           // tag's "<" in the UTF-8 text the parser read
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
    // The plain text that deleteHtmlTag gives for html(), taken from the tree without writing the
    // markup and parsing it again: the text inside (no comments, no script, style or template
    // code), a line break for a br and at the end of every h1 to h6, p, tr, li, ul, div and span
    // (and of the elements whose names begin so), with the line breaks that parsing drops or joins
    // (after a pre, listing or textarea start tag; CR and CR LF) dropped and joined the same.
    // Nothing for the rare content whose round trip this cannot follow (raw text elements such as
    // xmp or iframe, plaintext, svg, math, frameset): use deleteHtmlTag(html()) then.
    std::optional<QString> plainText() const;
};

class HtmlDocument {
public:
    const HtmlNode *root() const { return m_root; }
    // Every node in document order (pre-order), the root first.
    const std::vector<HtmlNode *> &nodes() const { return m_order; }

    // True when the text was not parsed because it holds more elements than INT_MAX_HTML_ELEMENTS:
    // the document is then empty.
    bool refused() const { return m_refused; }
    void setRefused() { m_refused = true; }

    HtmlNode *newNode();
    void setRoot(HtmlNode *root) { m_root = root; }
    void appendToOrder(HtmlNode *node)
    {
        node->order = int(m_order.size());
        m_order.push_back(node);
    }

private:
    std::deque<HtmlNode> m_storage;
    std::vector<HtmlNode *> m_order;
    HtmlNode *m_root = nullptr;
    bool m_refused = false;
};

using HtmlDocumentPtr = std::shared_ptr<const HtmlDocument>;

// Start tags are kept up to this nesting depth; deeper ones are left out (their text stays, in
// the deepest element kept). Real pages nest a few dozen levels; without a bound the parser's
// scope checks make very deep input take quadratic time.
inline constexpr int INT_MAX_HTML_NESTING = 512;

// The most start tags a text may hold to be parsed. A parsed element costs some hundred bytes
// (gumbo's node and ours), so a page of nothing but "<br>" costs about 90 times its size; the
// contents page of a book of ten thousand chapters holds some 30,000 start tags.
inline constexpr qsizetype INT_MAX_HTML_ELEMENTS = 150000;
// The message for a page refused for its size.
extern const QString STR_HTML_TOO_MANY_ELEMENTS;

// Start tags in a text ("<" followed by a letter), counted as the element cap counts them.
qsizetype countStartTags(const QByteArray &utf8);

// Numeric character references too long for the parser ("&#" with dozens of digits loses the text
// after it) written as U+FFFD, the character such a reference stands for; references with many
// leading zeros are written short. Everything else stays as it is.
QByteArray rewriteLongNumericReferences(const QByteArray &utf8);

// Parses any text. Nesting deeper than a fixed bound is flattened; a text of more than
// INT_MAX_HTML_ELEMENTS start tags gives an empty document that is refused().
HtmlDocumentPtr parseHtml(const QString &html);

// parseHtml for reading a page's text: every "&nbsp;" is taken as the character it stands for
// before parsing, which gives the same tree except inside code, comments and raw text (script,
// style, xmp, ...), where the reference would have stayed as written.
HtmlDocumentPtr parseHtmlForText(const QString &html);

// Parses a piece of HTML as the content of an element, without the html, head and body that a
// whole document gets: `Body` as inside a body, `Template` as inside a template element (where
// also table parts such as td stand alone). The root's children are the fragment's nodes.
enum class FragmentContext { Body, Template };
HtmlDocumentPtr parseHtmlFragment(const QString &html, FragmentContext context = FragmentContext::Body);

} // namespace tess
