#pragma once
// The program's own small HTML tree, built from gumbo's parse.

#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <vector>

namespace tess {

struct HtmlAttribute {
    QString name;        // lower case
    QString value;       // as written (a multi-valued attribute: its words joined by one blank)
    QStringList words;   // the words of class, rel and the other list attributes; empty otherwise
    bool multiValued = false;
};

struct HtmlNode {
    enum class Kind { Document, Element, Text };
    Kind kind = Kind::Element;
    QString name;                       // elements: lower-case tag name
    std::vector<HtmlAttribute> attributes; // elements: in written order
    QString text;                       // text nodes (comments included)
    HtmlNode *parent = nullptr;
    std::vector<HtmlNode *> children;

    bool isElement() const { return kind == Kind::Element; }
    bool isText() const { return kind == Kind::Text; }
    const HtmlAttribute *attribute(const QString &attrName) const;
    bool hasAttribute(const QString &attrName) const { return attribute(attrName) != nullptr; }
    QString attributeValue(const QString &attrName) const; // "" when absent
    // All text below this node in document order (iterative).
    QString textContent() const;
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

// Parses any text (never fails). Nesting deeper than a fixed bound is flattened.
HtmlDocumentPtr parseHtml(const QString &html);

} // namespace tess
