// The program's own HTML tree, built from gumbo's parse. Every walk here is iterative: pages can
// nest deeply, and worker threads have no stack to spare.

#include "web/htmltree.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace tess {

// ---------------------------------------------------------------------------------------------
// Nodes

const HtmlAttribute *HtmlNode::attribute(const QString &attrName) const
{
    for (const HtmlAttribute &a : attributes) {
        if (a.name == attrName)
            return &a;
    }
    return nullptr;
}

QString HtmlNode::attributeValue(const QString &attrName) const
{
    const HtmlAttribute *a = attribute(attrName);
    return a ? a->value : QString();
}

namespace {

bool isCodeElement(const HtmlNode *n)
{
    return n->isElement() && (n->name == QLatin1String("script") || n->name == QLatin1String("style") ||
                              n->name == QLatin1String("template"));
}

bool isVoidElement(const QString &name)
{
    static const QStringList names = {
        QStringLiteral("area"),    QStringLiteral("base"),   QStringLiteral("basefont"),
        QStringLiteral("bgsound"), QStringLiteral("br"),     QStringLiteral("col"),
        QStringLiteral("embed"),   QStringLiteral("frame"),  QStringLiteral("hr"),
        QStringLiteral("image"),   QStringLiteral("img"),    QStringLiteral("input"),
        QStringLiteral("keygen"),  QStringLiteral("link"),   QStringLiteral("meta"),
        QStringLiteral("param"),   QStringLiteral("source"), QStringLiteral("track"),
        QStringLiteral("wbr")};
    return names.contains(name);
}

bool isRawTextElement(const QString &name)
{
    static const QStringList names = {QStringLiteral("script"),   QStringLiteral("style"),
                                      QStringLiteral("xmp"),      QStringLiteral("iframe"),
                                      QStringLiteral("noembed"),  QStringLiteral("noframes"),
                                      QStringLiteral("plaintext")};
    return names.contains(name);
}

void appendEscaped(QString &out, const QString &text, bool attribute)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case 0xA0:
            out += QLatin1String("&nbsp;");
            break;
        // Also inside attribute values: the plain-text step replaces end tags by text patterns
        // and would otherwise cut an attribute that holds one, swallowing the rest of the node.
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            if (attribute)
                out += QLatin1String("&quot;");
            else
                out += c;
            break;
        default:
            out += c;
        }
    }
}

} // namespace

QString HtmlNode::textContent() const
{
    if (isText())
        return comment ? QString() : text;
    QString out;
    std::vector<const HtmlNode *> stack(children.rbegin(), children.rend());
    while (!stack.empty()) {
        const HtmlNode *n = stack.back();
        stack.pop_back();
        if (n->isText()) {
            if (!n->comment)
                out += n->text;
        } else if (!isCodeElement(n)) {
            stack.insert(stack.end(), n->children.rbegin(), n->children.rend());
        }
    }
    return out;
}

QString HtmlNode::html() const
{
    QString out;
    // (node, closing): a second visit writes the end tag.
    std::vector<std::pair<const HtmlNode *, bool>> stack;
    stack.emplace_back(this, false);
    while (!stack.empty()) {
        auto [n, closing] = stack.back();
        stack.pop_back();
        if (closing) {
            out += QLatin1String("</") + n->name + u'>';
            continue;
        }
        if (n->isText()) {
            if (n->comment) {
                out += QLatin1String("<!--") + n->text + QLatin1String("-->");
            } else if (n->parent && n->parent->isElement() && isRawTextElement(n->parent->name)) {
                out += n->text;
            } else {
                appendEscaped(out, n->text, false);
            }
            continue;
        }
        if (n->isElement()) {
            out += u'<' + n->name;
            for (const HtmlAttribute &a : n->attributes) {
                out += u' ' + a.name + QLatin1String("=\"");
                appendEscaped(out, a.value, true);
                out += u'"';
            }
            out += u'>';
            if (isVoidElement(n->name))
                continue;
            stack.emplace_back(n, true);
        }
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            stack.emplace_back(*it, false);
    }
    return out;
}

namespace {

bool startsWith(const QString &name, const char *prefix)
{
    return name.startsWith(QLatin1String(prefix));
}

// deleteHtmlTag turns "<br...>" and "</br...>" into line breaks, and the end tags of these names.
bool breakAtStart(const QString &name)
{
    return startsWith(name, "br");
}

bool breakAtEnd(const QString &name)
{
    if (name.size() >= 2 && name.at(0) == u'h' && name.at(1) >= u'0' && name.at(1) <= u'9')
        return true;
    return startsWith(name, "p") || startsWith(name, "br") || startsWith(name, "tr") || startsWith(name, "li") ||
           startsWith(name, "ul") || startsWith(name, "div") || startsWith(name, "span");
}

// Elements whose written markup parses back into something other than text in order.
bool needsRoundTrip(const QString &name)
{
    return (isRawTextElement(name) && name != QLatin1String("script") && name != QLatin1String("style")) ||
           name == QLatin1String("svg") || name == QLatin1String("math") || name == QLatin1String("frameset");
}

// Characters that stand for themselves in the written stream and need no look at their neighbours.
inline bool isOrdinary(char16_t c)
{
    if (c >= 0xA0 && c < 0xD800)
        return c < 0xFDD0 || c > 0xFDEF;
    if (c >= 0x20 && c < 0x7F)
        return true;
    return c >= 0xE000 && c < 0xFFFE && (c < 0xFDD0 || c > 0xFDEF);
}

// What the parser reads as U+FFFD when it stands in the written stream.
bool readsBackAsReplacement(char16_t c)
{
    return (c >= 0x1 && c <= 0x8) || c == 0xB || (c >= 0xE && c <= 0x1F) || (c >= 0x7F && c <= 0x9F) ||
           (c >= 0xFDD0 && c <= 0xFDEF) || c == 0xFFFE || c == 0xFFFF;
}

// The text a parser makes of the written stream: CR and CR LF become LF, and the LF right after
// a pre, listing or textarea start tag is dropped.
class PlainTextWriter {
public:
    QString out;
    void text(const QString &t)
    {
        const QChar *data = t.constData();
        const qsizetype size = t.size();
        for (qsizetype i = 0; i < size; ++i) {
            // Runs of ordinary characters (nearly all of a chapter) go in whole.
            qsizetype run = i;
            while (run < size && isOrdinary(data[run].unicode()))
                ++run;
            if (run > i) {
                out.append(data + i, run - i);
                m_afterCr = false;
                m_dropLf = false;
                i = run;
                if (i == size)
                    break;
            }
            const QChar c = data[i];
            // Control characters and non-characters (which the tree holds only from references
            // such as "&#6;") are read back as U+FFFD.
            if (c.isHighSurrogate() && i + 1 < t.size() && t.at(i + 1).isLowSurrogate()) {
                const char32_t code = QChar::surrogateToUcs4(c, t.at(i + 1));
                m_afterCr = false;
                m_dropLf = false;
                if ((code & 0xFFFF) >= 0xFFFE) {
                    out += QChar(0xFFFD);
                } else {
                    out += c;
                    out += t.at(i + 1);
                }
                ++i;
                continue;
            }
            if (readsBackAsReplacement(c.unicode())) {
                m_afterCr = false;
                m_dropLf = false;
                out += QChar(0xFFFD);
                continue;
            }
            if (c == u'\r') {
                lf(true);
                continue;
            }
            if (c == u'\n') {
                if (m_afterCr) {
                    m_afterCr = false;
                    m_dropLf = false;
                    continue;
                }
                lf(false);
                continue;
            }
            m_afterCr = false;
            m_dropLf = false;
            out += c;
        }
    }
    void lineBreak() { text(QStringLiteral("\n")); } // written as text, it joins a CR before it
    void markup(bool dropNextLf = false)
    {
        m_afterCr = false;
        m_dropLf = dropNextLf;
    }

private:
    void lf(bool fromCr)
    {
        if (!m_dropLf)
            out += u'\n';
        m_dropLf = false;
        m_afterCr = fromCr;
    }
    bool m_afterCr = false;
    bool m_dropLf = false;
};

} // namespace

std::optional<QString> HtmlNode::plainText() const
{
    PlainTextWriter w;
    if (isText()) {
        if (comment || (parent && parent->isElement() && isRawTextElement(parent->name)))
            return std::nullopt;
        w.text(text);
        return w.out;
    }
    // (node, closing): a second visit stands for the end tag.
    std::vector<std::pair<const HtmlNode *, bool>> stack;
    stack.emplace_back(this, false);
    while (!stack.empty()) {
        auto [n, closing] = stack.back();
        stack.pop_back();
        if (closing) {
            if (breakAtEnd(n->name))
                w.lineBreak();
            else
                w.markup();
            continue;
        }
        if (n->isText()) {
            if (n->comment)
                w.markup();
            else
                w.text(n->text);
            continue;
        }
        if (!n->isElement()) {
            for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
                stack.emplace_back(*it, false);
            continue;
        }
        if (needsRoundTrip(n->name))
            return std::nullopt;
        if (breakAtStart(n->name))
            w.lineBreak();
        else
            w.markup(n->name == QLatin1String("pre") || n->name == QLatin1String("listing") ||
                     n->name == QLatin1String("textarea"));
        if (isVoidElement(n->name))
            continue;
        if (isCodeElement(n)) {
            // Its code is in the written stream but not in the text; what follows is its end tag.
            w.markup();
            stack.emplace_back(n, true);
            continue;
        }
        stack.emplace_back(n, true);
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            stack.emplace_back(*it, false);
    }
    return w.out;
}

HtmlNode *HtmlDocument::newNode()
{
    m_storage.emplace_back();
    return &m_storage.back();
}

// ---------------------------------------------------------------------------------------------
// Bounding the nesting before gumbo sees the text

namespace {

inline bool isHtmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}
inline bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

// Elements that never nest in themselves when left open (the parser closes them, or they hold
// nothing): they need no count.
bool closesItself(std::string_view name)
{
    static constexpr std::string_view names[] = {
        "a",        "area",  "base",   "basefont", "bgsound", "body", "br",       "caption",  "col",
        "colgroup", "dd",    "dt",     "embed",    "frame",   "head", "hr",       "html",     "image",
        "img",      "input", "keygen", "li",       "link",    "meta", "menuitem", "optgroup", "option",
        "p",        "param", "rb",     "rp",       "rt",      "rtc",  "source",   "tbody",    "td",
        "tfoot",    "th",    "thead",  "tr",       "track",   "wbr"};
    for (std::string_view n : names) {
        if (n == name)
            return true;
    }
    return false;
}

// Elements whose content is text up to their own end tag.
bool holdsRawText(std::string_view name)
{
    return name == "script" || name == "style" || name == "textarea" || name == "title" || name == "xmp" ||
           name == "iframe" || name == "noembed" || name == "noframes";
}

// Finds "</name" (any case) followed by a blank, "/" or ">" from `from`; n when absent.
size_t findEndTag(const char *s, size_t n, size_t from, std::string_view name)
{
    for (size_t i = from; i + 2 + name.size() <= n; ++i) {
        const void *hit = std::memchr(s + i, '<', n - i);
        if (!hit)
            return n;
        i = size_t(static_cast<const char *>(hit) - s);
        if (i + 2 + name.size() > n)
            return n;
        if (s[i + 1] != '/')
            continue;
        bool same = true;
        for (size_t k = 0; k < name.size() && same; ++k)
            same = lowerAscii(s[i + 2 + k]) == name[k];
        if (!same)
            continue;
        const size_t after = i + 2 + name.size();
        if (after == n || isHtmlSpace(s[after]) || s[after] == '/' || s[after] == '>')
            return i;
    }
    return n;
}

// More attributes than this on one tag are left out: gumbo checks every new attribute against
// all earlier ones of its tag, so 100,000 of them would take minutes. Real tags have a handful.
constexpr int INT_MAX_TAG_ATTRIBUTES = 256;

struct TagScan {
    size_t end = 0;                         // after the ">" (n when the text ends first)
    size_t close = 0;                       // the ">" (n when absent)
    size_t excess = std::string_view::npos; // where the attributes beyond the limit begin
    bool selfClosing = false;               // ended with "/>"
};

// Skips the attributes of a tag from `j` (just after its name).
TagScan skipTag(const char *s, size_t n, size_t j)
{
    TagScan scan;
    bool slash = false;
    int attributes = 0;
    while (j < n) {
        const char c = s[j];
        if (c == '>') {
            scan.selfClosing = slash;
            scan.close = j;
            scan.end = j + 1;
            return scan;
        }
        if (c == '/') {
            slash = true;
            ++j;
            continue;
        }
        slash = false;
        if (isHtmlSpace(c)) {
            ++j;
            continue;
        }
        // An attribute name (it may begin with "=").
        if (++attributes > INT_MAX_TAG_ATTRIBUTES && scan.excess == std::string_view::npos)
            scan.excess = j;
        ++j;
        while (j < n && !isHtmlSpace(s[j]) && s[j] != '/' && s[j] != '>' && s[j] != '=')
            ++j;
        size_t k = j;
        while (k < n && isHtmlSpace(s[k]))
            ++k;
        if (k < n && s[k] == '=') {
            j = k + 1;
            while (j < n && isHtmlSpace(s[j]))
                ++j;
            if (j < n && (s[j] == '"' || s[j] == '\'')) {
                const void *close = std::memchr(s + j + 1, s[j], n - j - 1);
                j = close ? size_t(static_cast<const char *>(close) - s) + 1 : n;
            } else {
                while (j < n && !isHtmlSpace(s[j]) && s[j] != '>')
                    ++j;
            }
        }
    }
    scan.close = scan.end = n;
    return scan;
}

// Leaves out the start tags that would open elements deeper than `bound`, with their end tags,
// and the attributes of a tag beyond INT_MAX_TAG_ATTRIBUTES.
// It follows the tags approximately as a browser would (end tags close up to the nearest open
// element of their name; elements that close themselves are not counted) and needs one pass.
QByteArray boundNesting(const QByteArray &text, int bound)
{
    const char *s = text.constData();
    const size_t n = size_t(text.size());
    struct Open {
        std::string name;
        bool dropped;
    };
    std::vector<Open> open;
    std::unordered_map<std::string, int> openCount;
    int foreign = 0; // open svg and math elements, where "/>" closes
    std::vector<std::pair<size_t, size_t>> cuts;

    size_t pos = 0;
    std::string name;
    while (pos < n) {
        const void *hit = std::memchr(s + pos, '<', n - pos);
        if (!hit)
            break;
        const size_t lt = size_t(static_cast<const char *>(hit) - s);
        size_t i = lt + 1;
        if (i >= n)
            break;
        if (s[i] == '!') {
            if (n - i >= 3 && s[i + 1] == '-' && s[i + 2] == '-') {
                size_t from = i + 3;
                if (from < n && s[from] == '>') {
                    pos = from + 1;
                } else if (from + 1 < n && s[from] == '-' && s[from + 1] == '>') {
                    pos = from + 2;
                } else {
                    const std::string_view rest(s + from, n - from);
                    const size_t end = rest.find("-->");
                    pos = end == std::string_view::npos ? n : from + end + 3;
                }
            } else {
                const void *gt = std::memchr(s + i, '>', n - i);
                pos = gt ? size_t(static_cast<const char *>(gt) - s) + 1 : n;
            }
            continue;
        }
        if (s[i] == '?' || (s[i] == '/' && !(i + 1 < n && isAsciiLetter(s[i + 1])))) {
            const void *gt = std::memchr(s + i, '>', n - i);
            pos = gt ? size_t(static_cast<const char *>(gt) - s) + 1 : n;
            continue;
        }
        const bool endTag = s[i] == '/';
        if (endTag)
            ++i;
        if (!isAsciiLetter(s[i])) {
            pos = i;
            continue;
        }
        name.clear();
        while (i < n && !isHtmlSpace(s[i]) && s[i] != '/' && s[i] != '>')
            name += lowerAscii(s[i++]);
        const TagScan scan = skipTag(s, n, i);
        const size_t tagEnd = scan.end;
        const bool selfClosing = scan.selfClosing;
        pos = tagEnd;
        // Cuts the excess attributes now; a tag left out as a whole replaces this cut.
        const bool excessCut = scan.excess != std::string_view::npos;
        if (excessCut)
            cuts.emplace_back(scan.excess, scan.close);
        auto cutWholeTag = [&] {
            if (excessCut)
                cuts.pop_back();
            cuts.emplace_back(lt, tagEnd);
        };

        if (endTag) {
            auto count = openCount.find(name);
            if (count == openCount.end() || count->second == 0)
                continue;
            // Close up to and including the nearest open element of that name.
            while (!open.empty()) {
                Open top = std::move(open.back());
                open.pop_back();
                --openCount[top.name];
                if (top.name == "svg" || top.name == "math")
                    --foreign;
                if (top.name == name) {
                    if (top.dropped)
                        cutWholeTag();
                    break;
                }
            }
            continue;
        }
        if (holdsRawText(name)) {
            pos = findEndTag(s, n, tagEnd, name);
            continue;
        }
        if (name == "plaintext")
            break;
        if (closesItself(name) || (selfClosing && foreign > 0))
            continue;
        const bool drop = open.size() >= size_t(bound);
        if (drop)
            cutWholeTag();
        else if (name == "svg" || name == "math")
            ++foreign;
        ++openCount[name];
        open.push_back({name, drop});
    }
    if (cuts.empty())
        return text;
    QByteArray out;
    out.reserve(text.size());
    size_t from = 0;
    for (const auto &[a, b] : cuts) {
        out.append(s + from, qsizetype(a - from));
        from = b;
    }
    out.append(s + from, qsizetype(n - from));
    return out;
}

// ---------------------------------------------------------------------------------------------
// gumbo with a bump allocator: its many small blocks come from a few large ones that are freed
// together at the end. That is faster than gumbo's malloc and free for every token, costs little
// memory (gumbo frees little before the end of a parse), and avoids gumbo's own clean-up, which
// recurses once per level of the tree.

class Arena {
public:
    ~Arena()
    {
        for (void *b : m_blocks)
            std::free(b);
    }
    void *allocate(size_t size)
    {
        size = (size + 15) & ~size_t(15); // the alignment malloc would give
        if (size > m_left) {
            if (size > m_next / 4)
                return own(size);
            char *block = static_cast<char *>(own(m_next));
            m_current = block;
            m_left = m_next;
            m_next = std::min(m_next * 2, size_t(4) << 20);
        }
        void *p = m_current;
        m_current += size;
        m_left -= size;
        return p;
    }

private:
    void *own(size_t size)
    {
        void *b = std::malloc(size);
        if (!b)
            std::abort(); // gumbo has no way to report a failed allocation
        m_blocks.push_back(b);
        return b;
    }
    std::vector<void *> m_blocks;
    char *m_current = nullptr;
    size_t m_left = 0;
    size_t m_next = size_t(16) << 10;
};

void *arenaAlloc(void *user, size_t size)
{
    return static_cast<Arena *>(user)->allocate(size);
}
void arenaFree(void *, void *) {}

// A name shared by every parse without reference counting: its characters are static.
QString staticName(const char *latin1)
{
    static std::mutex guard;
    static std::deque<std::u16string> storage; // never shrinks: the names point into it
    const std::lock_guard lock(guard);
    std::u16string s;
    for (const char *c = latin1; *c; ++c)
        s += char16_t(static_cast<unsigned char>(*c));
    storage.push_back(std::move(s));
    return QString::fromRawData(reinterpret_cast<const QChar *>(storage.back().data()),
                                qsizetype(storage.back().size()));
}

// Attribute names that pages use all the time.
QString attributeName(const char *name)
{
    static const auto common = [] {
        std::vector<std::pair<std::string_view, QString>> list;
        for (const char *n : {"href",    "class",    "id",      "title",      "src",     "style", "name",
                              "type",    "rel",      "alt",     "target",     "content", "value", "width",
                              "height",  "lang",     "charset", "http-equiv", "onclick", "align", "border",
                              "data-id", "property", "async",   "action",     "method"})
            list.emplace_back(n, staticName(n));
        return list;
    }();
    const std::string_view n(name);
    for (const auto &[k, v] : common) {
        if (k == n)
            return v;
    }
    // The parser gives a few attributes of svg and math their mixed-case spelling (viewBox);
    // rules compare lower-case names.
    return QString::fromUtf8(name).toLower();
}

// Lower-case names of gumbo's known tags, shared by every parse.
const QString &knownTagName(GumboTag tag)
{
    static const auto names = [] {
        std::array<QString, GUMBO_TAG_LAST + 1> a;
        for (int t = 0; t < GUMBO_TAG_LAST; ++t)
            a[size_t(t)] = staticName(gumbo_normalized_tagname(GumboTag(t)));
        return a;
    }();
    return names[size_t(tag)];
}

QString elementName(const GumboElement &e)
{
    if (e.tag != GUMBO_TAG_UNKNOWN)
        return knownTagName(e.tag);
    GumboStringPiece piece = e.original_tag;
    gumbo_tag_from_original_text(&piece);
    // The name as written; a NUL in it is U+FFFD in HTML's tag name, as in its text.
    return QString::fromUtf8(piece.data, qsizetype(piece.length)).toLower().replace(QChar(0), QChar(0xFFFD));
}

// Attributes that HTML defines as lists of words separated by blanks.
bool isWordListAttribute(const QString &element, const QString &attribute)
{
    if (attribute == QLatin1String("class") || attribute == QLatin1String("accesskey") ||
        attribute == QLatin1String("dropzone"))
        return true;
    if (attribute == QLatin1String("rel") || attribute == QLatin1String("rev"))
        return element == QLatin1String("a") || element == QLatin1String("link") ||
               element == QLatin1String("area");
    if (attribute == QLatin1String("headers"))
        return element == QLatin1String("td") || element == QLatin1String("th");
    if (attribute == QLatin1String("accept-charset"))
        return element == QLatin1String("form");
    if (attribute == QLatin1String("archive"))
        return element == QLatin1String("object");
    if (attribute == QLatin1String("sizes"))
        return element == QLatin1String("link");
    if (attribute == QLatin1String("sandbox"))
        return element == QLatin1String("iframe");
    if (attribute == QLatin1String("for"))
        return element == QLatin1String("output");
    return false;
}

QStringList splitWords(const QString &value)
{
    QStringList words;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= value.size(); ++i) {
        const bool blank = i == value.size() || value[i] == u' ' || value[i] == u'\t' || value[i] == u'\n' ||
                           value[i] == u'\f' || value[i] == u'\r';
        if (blank) {
            if (start >= 0)
                words.append(value.mid(start, i - start));
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    return words;
}

const GumboVector *childrenOf(const GumboNode *g)
{
    switch (g->type) {
    case GUMBO_NODE_DOCUMENT:
        return &g->v.document.children;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE:
        return &g->v.element.children;
    default:
        return nullptr;
    }
}

// Copies the children of `from` below `root` (pre-order, iteratively).
void build(HtmlDocument &doc, HtmlNode *root, const GumboNode *from)
{
    struct Item {
        const GumboNode *g;
        HtmlNode *parent;
    };
    std::vector<Item> stack;
    auto pushChildren = [&stack](const GumboNode *g, HtmlNode *parent) {
        const GumboVector *kids = childrenOf(g);
        if (!kids)
            return;
        for (unsigned i = kids->length; i-- > 0;)
            stack.push_back({static_cast<const GumboNode *>(kids->data[i]), parent});
    };
    pushChildren(from, root);
    while (!stack.empty()) {
        const Item item = stack.back();
        stack.pop_back();
        const GumboNode *g = item.g;
        HtmlNode *node = doc.newNode();
        node->parent = item.parent;
        switch (g->type) {
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            const GumboElement &e = g->v.element;
            node->kind = HtmlNode::Kind::Element;
            node->name = elementName(e);
            node->implied = (g->parse_flags & GUMBO_INSERTION_IMPLIED) || e.original_tag.length == 0;
            if (!node->implied)
                node->sourceOffset = qsizetype(e.start_pos.offset);
            node->attributes.reserve(e.attributes.length);
            for (unsigned i = 0; i < e.attributes.length; ++i) {
                const auto *ga = static_cast<const GumboAttribute *>(e.attributes.data[i]);
                HtmlAttribute a;
                a.name = attributeName(ga->name);
                a.value = QString::fromUtf8(ga->value);
                if (isWordListAttribute(node->name, a.name)) {
                    a.multiValued = true;
                    a.words = splitWords(a.value);
                    a.value = a.words.join(u' ');
                }
                node->attributes.push_back(std::move(a));
            }
            break;
        }
        case GUMBO_NODE_COMMENT:
            node->kind = HtmlNode::Kind::Text;
            node->comment = true;
            node->text = QString::fromUtf8(g->v.text.text);
            break;
        default: // text, white space, CDATA
            node->kind = HtmlNode::Kind::Text;
            node->text = QString::fromUtf8(g->v.text.text);
            break;
        }
        item.parent->children.push_back(node);
        doc.appendToOrder(node);
        if (const GumboVector *kids = childrenOf(g))
            node->children.reserve(kids->length);
        pushChildren(g, node);
    }
}

HtmlDocumentPtr parse(const QString &html, GumboTag context, bool nbspAsCharacter = false)
{
    QByteArray utf8 = html.toUtf8();
    if (countStartTags(utf8) > INT_MAX_HTML_ELEMENTS) {
        auto refused = std::make_shared<HtmlDocument>();
        HtmlNode *root = refused->newNode();
        root->kind = HtmlNode::Kind::Document;
        refused->setRoot(root);
        refused->appendToOrder(root);
        refused->setRefused();
        return refused;
    }
    utf8 = boundNesting(rewriteLongNumericReferences(utf8), INT_MAX_HTML_NESTING);
    if (nbspAsCharacter)
        utf8.replace("&nbsp;", "\xC2\xA0"); // a tenth of the parser's time on indented chapter text
    Arena arena;
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = arenaAlloc;
    options.deallocator = arenaFree;
    options.userdata = &arena;
    options.max_errors = 0; // we never read the parse errors
    options.fragment_context = context;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    GumboOutput *output = gumbo_parse_with_options(&options, utf8.constData(), size_t(utf8.size()));

    auto doc = std::make_shared<HtmlDocument>();
    HtmlNode *root = doc->newNode();
    root->kind = HtmlNode::Kind::Document;
    doc->setRoot(root);
    doc->appendToOrder(root);
    if (output) {
        // A fragment's nodes hang below a synthetic html element; the document keeps its own.
        build(*doc, root, context == GUMBO_TAG_LAST ? output->document : output->root);
    }
    // No gumbo_destroy_output: the arena frees every block when it goes out of scope.
    return doc;
}

} // namespace

const QString STR_HTML_TOO_MANY_ELEMENTS =
    QStringLiteral("网页元素过多（超过%1个），无法解析").arg(INT_MAX_HTML_ELEMENTS);

qsizetype countStartTags(const QByteArray &utf8)
{
    qsizetype count = 0;
    const char *s = utf8.constData();
    const qsizetype n = utf8.size();
    // memchr runs far ahead of a loop over every byte; most of a page is text.
    for (const char *p = s; p + 1 < s + n;) {
        p = static_cast<const char *>(std::memchr(p, '<', size_t(s + n - 1 - p)));
        if (!p)
            break;
        if (isAsciiLetter(p[1]))
            ++count;
        ++p;
    }
    return count;
}

QByteArray rewriteLongNumericReferences(const QByteArray &utf8)
{
    // Up to this many digits gumbo reads a reference correctly; U+10FFFF has 7 decimal digits.
    constexpr qsizetype kShortDigits = 7;
    const char *s = utf8.constData();
    const qsizetype n = utf8.size();
    QByteArray out;
    qsizetype copied = 0;
    for (qsizetype i = 0; i + 2 < n; ++i) {
        const void *amp = std::memchr(s + i, '&', size_t(n - 2 - i));
        if (!amp)
            break;
        i = static_cast<const char *>(amp) - s;
        if (s[i + 1] != '#')
            continue;
        qsizetype j = i + 2;
        const bool hex = s[j] == 'x' || s[j] == 'X';
        if (hex)
            ++j;
        const qsizetype digitsStart = j;
        auto isDigit = [hex](char c) {
            return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        };
        while (j < n && isDigit(s[j]))
            ++j;
        const qsizetype digits = j - digitsStart;
        if (digits <= kShortDigits)
            continue;
        qsizetype first = digitsStart;
        while (first < j - 1 && s[first] == '0')
            ++first;
        quint64 value = 0;
        bool tooLarge = j - first > kShortDigits;
        for (qsizetype k = first; k < j && !tooLarge; ++k) {
            const char c = s[k];
            const int d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
            value = value * (hex ? 16 : 10) + quint64(d);
            tooLarge = value > 0x10FFFF;
        }
        const qsizetype end = j < n && s[j] == ';' ? j + 1 : j;
        if (out.isEmpty())
            out.reserve(n);
        out.append(s + copied, i - copied);
        if (tooLarge)
            out.append("\xEF\xBF\xBD");
        else
            out.append("&#").append(QByteArray::number(value)).append(';');
        copied = end;
        i = end - 1;
    }
    if (copied == 0)
        return utf8;
    out.append(s + copied, n - copied);
    return out;
}

HtmlDocumentPtr parseHtml(const QString &html)
{
    return parse(html, GUMBO_TAG_LAST);
}

HtmlDocumentPtr parseHtmlForText(const QString &html)
{
    return parse(html, GUMBO_TAG_LAST, true);
}

HtmlDocumentPtr parseHtmlFragment(const QString &html, FragmentContext context)
{
    return parse(html, context == FragmentContext::Template ? GUMBO_TAG_TEMPLATE : GUMBO_TAG_BODY);
}

} // namespace tess
