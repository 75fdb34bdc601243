// CSS selectors: a small parser into compound parts, and matching from the right with one answer
// kept per element and part, so that no selector takes more than the elements times its parts.

#include "web/cssselector.h"

#include <QHash>
#include <algorithm>
#include <vector>

namespace tess {

namespace {

enum class AttrOp { Exists, Equals, Word, DashPrefix, Prefix, Suffix, Substring };

struct AttrTest {
    QString name; // lower case
    AttrOp op = AttrOp::Exists;
    QString value;
    bool caseBlind = false;
};

enum class PseudoKind {
    FirstChild,
    LastChild,
    OnlyChild,
    NthChild,
    NthLastChild,
    FirstOfType,
    LastOfType,
    OnlyOfType,
    NthOfType,
    NthLastOfType,
    Empty,
    Root,
    Not,
    Is, // :is() and :where()
};

struct PseudoTest {
    PseudoKind kind = PseudoKind::Empty;
    int a = 0; // an+b
    int b = 0;
    int list = -1; // :not() and :is(): the selector list it holds
};

// One compound part ("dd.chapter:nth-of-type(2)") and how it stands to the part on its left.
struct Compound {
    QString type; // lower case; "" for any element
    QStringList ids;
    QStringList classes;
    std::vector<AttrTest> attributes;
    std::vector<PseudoTest> pseudos;
    int left = -1;        // the part on the left, -1 for none
    char combinator = 0;  // ' ', '>', '+' or '~' between `left` and this part
    bool memoised = true; // false for the last part of a top-level selector: asked once per element
};

} // namespace

struct CssSelectorData {
    std::vector<Compound> parts;
    std::vector<std::vector<int>> lists; // the last part of each selector of a list
    int top = -1;                        // the list of the whole selector
    bool types = false;                  // some part asks for an element's place among those of its name
};

namespace {

bool isCssSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

int hexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    return (c.unicode() | 0x20) - u'a' + 10;
}

bool isNameStart(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c.unicode() >= 0x80;
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-';
}

class Parser {
public:
    Parser(const QString &text, CssSelectorData &data) : s(text), d(data) {}

    QString run()
    {
        if (s.size() > INT_MAX_CSS_SELECTOR_LENGTH)
            return QStringLiteral("CSS选择器过长（超过%1个字符）").arg(INT_MAX_CSS_SELECTOR_LENGTH);
        skipSpace();
        if (at >= s.size())
            return QStringLiteral("CSS选择器为空");
        d.top = parseList(true);
        if (m_error.isEmpty() && d.top >= 0) {
            for (int last : d.lists[size_t(d.top)])
                d.parts[size_t(last)].memoised = false;
        }
        return m_error;
    }

private:
    const QString &s;
    CssSelectorData &d;
    qsizetype at = 0;
    QString m_error;

    // Characters (not UTF-16 units) from the start up to `index`, counted from 1.
    qsizetype position(qsizetype index) const
    {
        qsizetype n = 1;
        for (qsizetype i = 0; i < index && i < s.size(); ++i) {
            if (!(s.at(i).isLowSurrogate() && i > 0 && s.at(i - 1).isHighSurrogate()))
                ++n;
        }
        return n;
    }

    bool fail(qsizetype index, const QString &what)
    {
        if (m_error.isEmpty())
            m_error = QStringLiteral("CSS选择器第%1个字符处%2").arg(position(index)).arg(what);
        return false;
    }

    int failPart(qsizetype index, const QString &what)
    {
        fail(index, what);
        return -1;
    }

    bool failHere()
    {
        if (at >= s.size())
            return fail(at, QStringLiteral("意外结束"));
        return fail(at, QStringLiteral("有无法识别的“%1”").arg(s.mid(at, s.at(at).isHighSurrogate() ? 2 : 1)));
    }

    QChar peek(qsizetype ahead = 0) const { return at + ahead < s.size() ? s.at(at + ahead) : QChar(); }

    bool skipSpace()
    {
        const qsizetype from = at;
        while (at < s.size() && isCssSpace(s.at(at)))
            ++at;
        return at > from;
    }

    bool startsEscape(qsizetype i) const
    {
        return i + 1 < s.size() && s.at(i) == u'\\' && s.at(i + 1) != u'\n' && s.at(i + 1) != u'\r' &&
               s.at(i + 1) != u'\f';
    }

    bool startsIdentifier(qsizetype i) const
    {
        if (i >= s.size())
            return false;
        const QChar c = s.at(i);
        if (c == u'-') {
            if (i + 1 >= s.size())
                return false;
            return isNameStart(s.at(i + 1)) || s.at(i + 1) == u'-' || startsEscape(i + 1);
        }
        return isNameStart(c) || startsEscape(i);
    }

    // One escape at `at` (the backslash), appended to `out`.
    void readEscape(QString &out)
    {
        ++at; // the backslash
        if (isHexDigit(peek())) {
            uint code = 0;
            int digits = 0;
            while (digits < 6 && isHexDigit(peek())) {
                code = code * 16 + uint(hexValue(peek()));
                ++at;
                ++digits;
            }
            if (at < s.size() && isCssSpace(s.at(at))) {
                if (s.at(at) == u'\r' && peek(1) == u'\n')
                    ++at;
                ++at;
            }
            if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                code = 0xFFFD;
            out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
            return;
        }
        out += s.at(at);
        if (s.at(at).isHighSurrogate() && at + 1 < s.size())
            out += s.at(++at);
        ++at;
    }

    // Name characters and escapes from `at`, with no check of how they begin.
    QString readName()
    {
        QString out;
        while (at < s.size()) {
            if (startsEscape(at))
                readEscape(out);
            else if (isNameChar(s.at(at)))
                out += s.at(at++);
            else
                break;
        }
        return out;
    }

    bool readIdentifier(QString &out)
    {
        if (!startsIdentifier(at))
            return failHere();
        out = readName();
        return true;
    }

    bool readString(QString &out)
    {
        const qsizetype start = at;
        const QChar quote = s.at(at++);
        while (at < s.size()) {
            const QChar c = s.at(at);
            if (c == quote) {
                ++at;
                return true;
            }
            if (c == u'\n' || c == u'\r' || c == u'\f')
                break;
            if (c == u'\\') {
                if (at + 1 >= s.size()) {
                    ++at;
                    continue;
                }
                if (s.at(at + 1) == u'\n' || s.at(at + 1) == u'\f') {
                    at += 2;
                    continue;
                }
                readEscape(out);
                continue;
            }
            out += c;
            ++at;
        }
        return fail(start, QStringLiteral("的引号没有结束"));
    }

    int newPart()
    {
        if (int(d.parts.size()) >= INT_MAX_CSS_SELECTOR_PARTS) {
            m_error = QStringLiteral("CSS选择器的组成部分过多（超过%1个）").arg(INT_MAX_CSS_SELECTOR_PARTS);
            return -1;
        }
        d.parts.emplace_back();
        return int(d.parts.size()) - 1;
    }

    // A selector list up to the end of the text (top) or to a ")" (inside a pseudo-class).
    int parseList(bool top)
    {
        std::vector<int> lasts;
        for (;;) {
            skipSpace();
            const int last = parseComplex();
            if (last < 0)
                return -1;
            lasts.push_back(last);
            skipSpace();
            if (peek() == u',') {
                ++at;
                continue;
            }
            if (top ? at >= s.size() : peek() == u')')
                break;
            failHere();
            return -1;
        }
        d.lists.push_back(std::move(lasts));
        return int(d.lists.size()) - 1;
    }

    int parseComplex()
    {
        int last = parseCompound();
        if (last < 0)
            return -1;
        for (;;) {
            const bool spaced = skipSpace();
            const QChar c = peek();
            char combinator = 0;
            if (at >= s.size() || c == u',' || c == u')')
                return last;
            if (c == u'>' || c == u'+' || c == u'~') {
                combinator = char(c.unicode());
                ++at;
                skipSpace();
            } else if (spaced) {
                combinator = ' ';
            } else {
                failHere();
                return -1;
            }
            const int next = parseCompound();
            if (next < 0)
                return -1;
            d.parts[size_t(next)].left = last;
            d.parts[size_t(next)].combinator = combinator;
            last = next;
        }
    }

    int parseCompound()
    {
        Compound part;
        const qsizetype start = at;
        if (peek() == u'*') {
            ++at;
        } else if (startsIdentifier(at)) {
            part.type = readName().toLower();
        }
        if (peek() == u'|')
            return failPart(at, QStringLiteral("的命名空间“|”不受支持"));
        for (;;) {
            const QChar c = peek();
            if (c == u'#') {
                ++at;
                const QString id = readName();
                if (id.isEmpty()) {
                    failHere();
                    return -1;
                }
                part.ids.append(id);
            } else if (c == u'.') {
                ++at;
                QString name;
                if (!readIdentifier(name))
                    return -1;
                part.classes.append(name);
            } else if (c == u'[') {
                if (!parseAttribute(part))
                    return -1;
            } else if (c == u':') {
                if (!parsePseudo(part))
                    return -1;
            } else {
                break;
            }
        }
        if (at == start) {
            if (at >= s.size() || peek() == u',' || peek() == u')' || peek() == u'>' || peek() == u'+' ||
                peek() == u'~')
                return failPart(at, QStringLiteral("缺少选择器"));
            failHere();
            return -1;
        }
        const int index = newPart();
        if (index < 0)
            return -1;
        d.parts[size_t(index)] = std::move(part);
        return index;
    }

    bool parseAttribute(Compound &part)
    {
        const qsizetype start = at;
        if (s.indexOf(u']', at) < 0)
            return fail(start, QStringLiteral("的“[”没有对应的“]”"));
        ++at; // [
        skipSpace();
        AttrTest test;
        if (peek() == u'|' || (peek() == u'*' && peek(1) == u'|'))
            return fail(at, QStringLiteral("的命名空间“|”不受支持"));
        if (!readIdentifier(test.name))
            return false;
        test.name = test.name.toLower();
        skipSpace();
        if (peek() == u'|' && peek(1) != u'=')
            return fail(at, QStringLiteral("的命名空间“|”不受支持"));
        if (peek() != u']') {
            const QChar c = peek();
            if (c == u'=') {
                test.op = AttrOp::Equals;
                ++at;
            } else if (peek(1) == u'=' && (c == u'~' || c == u'|' || c == u'^' || c == u'$' || c == u'*')) {
                test.op = c == u'~'   ? AttrOp::Word
                          : c == u'|' ? AttrOp::DashPrefix
                          : c == u'^' ? AttrOp::Prefix
                          : c == u'$' ? AttrOp::Suffix
                                      : AttrOp::Substring;
                at += 2;
            } else {
                return failHere();
            }
            skipSpace();
            if (peek() == u'"' || peek() == u'\'') {
                if (!readString(test.value))
                    return false;
            } else if (!readIdentifier(test.value)) {
                return false;
            }
            skipSpace();
            if (peek() != u']') {
                const qsizetype flagAt = at;
                QString flag;
                if (!readIdentifier(flag))
                    return false;
                if (flag.compare(QLatin1String("i"), Qt::CaseInsensitive) == 0)
                    test.caseBlind = true;
                else if (flag.compare(QLatin1String("s"), Qt::CaseInsensitive) != 0)
                    return fail(flagAt, QStringLiteral("的属性标志“%1”无法识别（只能是 i 或 s）").arg(flag));
                skipSpace();
            }
        }
        if (peek() != u']') {
            if (at >= s.size())
                return fail(start, QStringLiteral("的“[”没有对应的“]”"));
            return failHere();
        }
        ++at;
        part.attributes.push_back(std::move(test));
        return true;
    }

    // "odd", "even", "b", "an", "an+b" with blanks around the sign of b.
    bool parseNth(PseudoTest &test)
    {
        skipSpace();
        const qsizetype start = at;
        qsizetype close = s.indexOf(u')', at);
        if (close < 0)
            return fail(start, QStringLiteral("的“(”没有对应的“)”"));
        const QString text = s.mid(at, close - at).trimmed().toLower();
        auto bad = [&] { return fail(start, QStringLiteral("的“%1”不是有效的 an+b 写法").arg(text)); };
        if (text == QLatin1String("odd")) {
            test.a = 2;
            test.b = 1;
        } else if (text == QLatin1String("even")) {
            test.a = 2;
            test.b = 0;
        } else {
            qsizetype i = 0;
            auto number = [&](int &out) {
                const qsizetype from = i;
                qint64 v = 0;
                while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 0x80) {
                    v = qMin<qint64>(v * 10 + (text.at(i).unicode() - u'0'), 1000000000);
                    ++i;
                }
                out = int(v);
                return i > from;
            };
            int sign = 1;
            if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
                sign = text.at(i++) == u'-' ? -1 : 1;
            int first = 0;
            const bool digits = number(first);
            if (i < text.size() && text.at(i) == u'n') {
                ++i;
                test.a = sign * (digits ? first : 1);
                while (i < text.size() && isCssSpace(text.at(i)))
                    ++i;
                if (i < text.size()) {
                    if (text.at(i) != u'+' && text.at(i) != u'-')
                        return bad();
                    const int bSign = text.at(i++) == u'-' ? -1 : 1;
                    while (i < text.size() && isCssSpace(text.at(i)))
                        ++i;
                    int b = 0;
                    if (!number(b))
                        return bad();
                    test.b = bSign * b;
                }
            } else {
                if (!digits)
                    return bad();
                test.b = sign * first;
            }
            if (i != text.size())
                return bad();
        }
        at = close;
        return true;
    }

    bool parsePseudo(Compound &part)
    {
        const qsizetype start = at;
        ++at; // :
        if (peek() == u':') {
            ++at;
            const QString name = startsIdentifier(at) ? readName() : QString();
            return fail(start, QStringLiteral("的伪元素“::%1”不受支持").arg(name));
        }
        QString name;
        if (!readIdentifier(name))
            return false;
        name = name.toLower();
        PseudoTest test;
        const bool call = peek() == u'(';
        static const QHash<QString, PseudoKind> plain = {
            {QStringLiteral("first-child"), PseudoKind::FirstChild},
            {QStringLiteral("last-child"), PseudoKind::LastChild},
            {QStringLiteral("only-child"), PseudoKind::OnlyChild},
            {QStringLiteral("first-of-type"), PseudoKind::FirstOfType},
            {QStringLiteral("last-of-type"), PseudoKind::LastOfType},
            {QStringLiteral("only-of-type"), PseudoKind::OnlyOfType},
            {QStringLiteral("empty"), PseudoKind::Empty},
            {QStringLiteral("root"), PseudoKind::Root},
        };
        static const QHash<QString, PseudoKind> nth = {
            {QStringLiteral("nth-child"), PseudoKind::NthChild},
            {QStringLiteral("nth-last-child"), PseudoKind::NthLastChild},
            {QStringLiteral("nth-of-type"), PseudoKind::NthOfType},
            {QStringLiteral("nth-last-of-type"), PseudoKind::NthLastOfType},
        };
        static const QStringList elementsOfOld = {QStringLiteral("before"), QStringLiteral("after"),
                                                  QStringLiteral("first-line"), QStringLiteral("first-letter")};
        if (!call && plain.contains(name)) {
            test.kind = plain.value(name);
        } else if (call && nth.contains(name)) {
            test.kind = nth.value(name);
            ++at; // (
            if (!parseNth(test))
                return false;
            ++at; // )
        } else if (call && (name == QLatin1String("not") || name == QLatin1String("is") ||
                            name == QLatin1String("where"))) {
            test.kind = name == QLatin1String("not") ? PseudoKind::Not : PseudoKind::Is;
            ++at; // (
            skipSpace();
            if (peek() == u')')
                return fail(at, QStringLiteral("缺少选择器"));
            test.list = parseList(false);
            if (test.list < 0)
                return false;
            ++at; // )
        } else if (!call && elementsOfOld.contains(name)) {
            return fail(start, QStringLiteral("的伪元素“:%1”不受支持").arg(name));
        } else if (plain.contains(name) || nth.contains(name) || name == QLatin1String("not") ||
                   name == QLatin1String("is") || name == QLatin1String("where")) {
            return call ? fail(at, QStringLiteral("的“:%1”后面不能有括号").arg(name))
                        : fail(at, QStringLiteral("的“:%1”后面缺少括号").arg(name));
        } else {
            return fail(start, QStringLiteral("的“:%1”不受支持").arg(name));
        }
        if (test.kind >= PseudoKind::FirstOfType && test.kind <= PseudoKind::NthLastOfType)
            d.types = true;
        part.pseudos.push_back(test);
        return true;
    }
};

bool nthMatches(int a, int b, int position)
{
    if (a == 0)
        return position == b;
    const int diff = position - b;
    return diff % a == 0 && diff / a >= 0;
}

// True when `word` is one of the blank-separated words of `text`.
bool hasWord(const QString &text, const QString &word, Qt::CaseSensitivity cs)
{
    if (word.isEmpty())
        return false;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && isCssSpace(text.at(i)))
            ++i;
        const qsizetype start = i;
        while (i < n && !isCssSpace(text.at(i)))
            ++i;
        if (i > start && QStringView(text).mid(start, i - start).compare(word, cs) == 0)
            return true;
    }
    return false;
}

bool attributeMatches(const HtmlNode *n, const AttrTest &t)
{
    const HtmlAttribute *a = n->attribute(t.name);
    if (!a)
        return false;
    const Qt::CaseSensitivity cs = t.caseBlind ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QString &v = a->value;
    switch (t.op) {
    case AttrOp::Exists: return true;
    case AttrOp::Equals: return v.compare(t.value, cs) == 0;
    case AttrOp::Word:
        if (t.value.isEmpty() || std::any_of(t.value.begin(), t.value.end(), isCssSpace))
            return false;
        if (a->multiValued) {
            for (const QString &w : a->words) {
                if (w.compare(t.value, cs) == 0)
                    return true;
            }
            return false;
        }
        return hasWord(v, t.value, cs);
    case AttrOp::DashPrefix:
        return v.compare(t.value, cs) == 0 ||
               (v.startsWith(t.value, cs) && v.size() > t.value.size() && v.at(t.value.size()) == u'-');
    case AttrOp::Prefix: return !t.value.isEmpty() && v.startsWith(t.value, cs);
    case AttrOp::Suffix: return !t.value.isEmpty() && v.endsWith(t.value, cs);
    case AttrOp::Substring: return !t.value.isEmpty() && v.contains(t.value, cs);
    }
    return false;
}

// Where an element stands among its parent's element children.
struct Place {
    int index;     // from 1
    int fromEnd;   // from 1
    int ofType;    // among those of its name, from 1 (when the selector asks)
    int ofTypeEnd; // the same from the end
    const HtmlNode *previous; // the element before it
};

const Place kNoPlace{};

class Matcher {
public:
    Matcher(const CssSelectorData &data, const HtmlDocument &doc) : d(data), m_doc(doc)
    {
        m_memo.resize(d.parts.size());
    }

    bool matchesList(int list, const HtmlNode *n)
    {
        for (int last : d.lists[size_t(list)]) {
            if (matches(last, n))
                return true;
        }
        return false;
    }

private:
    const CssSelectorData &d;
    const HtmlDocument &m_doc;
    // By node order, written for the children of a parent when one of them is first asked about.
    std::unique_ptr<Place[]> m_places;
    std::vector<char> m_placed; // by the parent's node order
    // Per part, by node order: bits 0-1 the part matches the element, 2-3 an ancestor does, 4-5 an
    // earlier sibling does (each 0 unknown, 1 yes, 2 no).
    std::vector<std::vector<quint8>> m_memo;

    // Every element has a parent (the root element the document).
    const Place &placeOf(const HtmlNode *n)
    {
        if (!m_places) {
            m_places = std::make_unique_for_overwrite<Place[]>(m_doc.nodes().size());
            m_placed.resize(m_doc.nodes().size());
        }
        const HtmlNode *parent = n->parent;
        if (!m_placed[size_t(parent->order)]) {
            m_placed[size_t(parent->order)] = 1;
            placeChildren(parent);
        }
        return m_places[size_t(n->order)];
    }

    void placeChildren(const HtmlNode *parent)
    {
        int total = 0;
        const HtmlNode *previous = nullptr;
        for (const HtmlNode *child : parent->children) {
            if (!child->isElement())
                continue;
            m_places[size_t(child->order)] = Place{++total, 0, 0, 0, previous};
            previous = child;
        }
        for (const HtmlNode *child : parent->children) {
            if (child->isElement())
                m_places[size_t(child->order)].fromEnd = total - m_places[size_t(child->order)].index + 1;
        }
        if (!d.types)
            return;
        // Counted by name: a short list for the few names children have, a table for many.
        std::vector<std::pair<const QString *, int>> few;
        QHash<QString, int> many;
        auto count = [&](const QString &name) -> int & {
            if (many.isEmpty()) {
                for (auto &[known, n] : few) {
                    if (known->constData() == name.constData() || *known == name)
                        return n;
                }
                if (few.size() < 16)
                    return few.emplace_back(&name, 0).second;
                for (const auto &[known, n] : few)
                    many.insert(*known, n);
            }
            return many[name];
        };
        for (const HtmlNode *child : parent->children) {
            if (child->isElement())
                m_places[size_t(child->order)].ofType = ++count(child->name);
        }
        for (const HtmlNode *child : parent->children) {
            if (child->isElement()) {
                Place &p = m_places[size_t(child->order)];
                p.ofTypeEnd = count(child->name) - p.ofType + 1;
            }
        }
    }

    quint8 memo(int part, const HtmlNode *n, int shift)
    {
        std::vector<quint8> &m = m_memo[size_t(part)];
        if (m.empty())
            return 0;
        return (m[size_t(n->order)] >> shift) & 3;
    }

    bool remember(int part, const HtmlNode *n, int shift, bool value)
    {
        std::vector<quint8> &m = m_memo[size_t(part)];
        if (m.empty())
            m.resize(m_doc.nodes().size());
        m[size_t(n->order)] |= quint8((value ? 1 : 2) << shift);
        return value;
    }

    static const HtmlNode *parentElement(const HtmlNode *n)
    {
        return n->parent && n->parent->isElement() ? n->parent : nullptr;
    }

    bool matches(int part, const HtmlNode *n)
    {
        const Compound &c = d.parts[size_t(part)];
        if (!c.memoised)
            return evaluate(c, n);
        if (const quint8 known = memo(part, n, 0))
            return known == 1;
        return remember(part, n, 0, evaluate(c, n));
    }

    // True when `n` or one of its ancestors matches `part`.
    bool selfOrAncestor(int part, const HtmlNode *n)
    {
        std::vector<const HtmlNode *> open;
        bool found = false;
        for (; n; n = parentElement(n)) {
            if (const quint8 known = memo(part, n, 2)) {
                found = known == 1;
                break;
            }
            if (matches(part, n)) {
                remember(part, n, 2, true);
                found = true;
                break;
            }
            open.push_back(n);
        }
        for (const HtmlNode *m : open)
            remember(part, m, 2, found);
        return found;
    }

    // True when `n` or one of the elements before it among its siblings matches `part`.
    bool selfOrEarlier(int part, const HtmlNode *n)
    {
        std::vector<const HtmlNode *> open;
        bool found = false;
        for (; n; n = placeOf(n).previous) {
            if (const quint8 known = memo(part, n, 4)) {
                found = known == 1;
                break;
            }
            if (matches(part, n)) {
                remember(part, n, 4, true);
                found = true;
                break;
            }
            open.push_back(n);
        }
        for (const HtmlNode *m : open)
            remember(part, m, 4, found);
        return found;
    }

    bool evaluate(const Compound &c, const HtmlNode *n)
    {
        if (!n->isElement())
            return false;
        if (!c.type.isEmpty() && n->name != c.type)
            return false;
        if (!c.ids.isEmpty()) {
            const QString id = n->attributeValue(QStringLiteral("id"));
            for (const QString &want : c.ids) {
                if (id != want)
                    return false;
            }
        }
        if (!c.classes.isEmpty()) {
            const HtmlAttribute *a = n->attribute(QStringLiteral("class"));
            if (!a)
                return false;
            for (const QString &want : c.classes) {
                if (!(a->multiValued ? a->words.contains(want) : hasWord(a->value, want, Qt::CaseSensitive)))
                    return false;
            }
        }
        for (const AttrTest &t : c.attributes) {
            if (!attributeMatches(n, t))
                return false;
        }
        for (const PseudoTest &p : c.pseudos) {
            if (!pseudoMatches(p, n))
                return false;
        }
        if (c.left < 0)
            return true;
        switch (c.combinator) {
        case '>': {
            const HtmlNode *up = parentElement(n);
            return up && matches(c.left, up);
        }
        case ' ': {
            const HtmlNode *up = parentElement(n);
            return up && selfOrAncestor(c.left, up);
        }
        case '+': {
            const HtmlNode *before = placeOf(n).previous;
            return before && matches(c.left, before);
        }
        case '~': {
            const HtmlNode *before = placeOf(n).previous;
            return before && selfOrEarlier(c.left, before);
        }
        }
        return false;
    }

    bool pseudoMatches(const PseudoTest &p, const HtmlNode *n)
    {
        const Place &place = p.kind == PseudoKind::Empty || p.kind == PseudoKind::Root || p.kind == PseudoKind::Not ||
                                     p.kind == PseudoKind::Is
                                 ? kNoPlace
                                 : placeOf(n);
        switch (p.kind) {
        case PseudoKind::FirstChild: return place.index == 1;
        case PseudoKind::LastChild: return place.fromEnd == 1;
        case PseudoKind::OnlyChild: return place.index == 1 && place.fromEnd == 1;
        case PseudoKind::NthChild: return nthMatches(p.a, p.b, place.index);
        case PseudoKind::NthLastChild: return nthMatches(p.a, p.b, place.fromEnd);
        case PseudoKind::FirstOfType: return place.ofType == 1;
        case PseudoKind::LastOfType: return place.ofTypeEnd == 1;
        case PseudoKind::OnlyOfType: return place.ofType == 1 && place.ofTypeEnd == 1;
        case PseudoKind::NthOfType: return nthMatches(p.a, p.b, place.ofType);
        case PseudoKind::NthLastOfType: return nthMatches(p.a, p.b, place.ofTypeEnd);
        case PseudoKind::Empty:
            for (const HtmlNode *k : n->children) {
                if (k->isElement() || (!k->comment && !k->text.isEmpty()))
                    return false;
            }
            return true;
        case PseudoKind::Root: return n->parent && n->parent->kind == HtmlNode::Kind::Document;
        case PseudoKind::Not: return !matchesList(p.list, n);
        case PseudoKind::Is: return matchesList(p.list, n);
        }
        return false;
    }
};

} // namespace

CssSelector::CssSelector(const QString &text) : m_data(std::make_unique<CssSelectorData>())
{
    m_error = Parser(text, *m_data).run();
    if (!m_error.isEmpty())
        m_data.reset();
}

CssSelector::~CssSelector() = default;
CssSelector::CssSelector(CssSelector &&) noexcept = default;
CssSelector &CssSelector::operator=(CssSelector &&) noexcept = default;

QList<const HtmlNode *> CssSelector::select(const HtmlDocument &doc) const
{
    QList<const HtmlNode *> out;
    if (!m_data)
        return out;
    Matcher matcher(*m_data, doc);
    for (const HtmlNode *n : doc.nodes()) {
        if (n->isElement() && matcher.matchesList(m_data->top, n))
            out.append(n);
    }
    return out;
}

const HtmlNode *CssSelector::first(const HtmlDocument &doc) const
{
    if (!m_data)
        return nullptr;
    Matcher matcher(*m_data, doc);
    for (const HtmlNode *n : doc.nodes()) {
        if (n->isElement() && matcher.matchesList(m_data->top, n))
            return n;
    }
    return nullptr;
}

QString cssSelectorError(const QString &text)
{
    return CssSelector(text).error();
}

QString cssIdentifier(const QString &text)
{
    QString out;
    auto hexEscape = [&out](uint code) { out += u'\\' + QString::number(code, 16) + u' '; };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const ushort u = c.unicode();
        if (u == 0) {
            out += QChar(0xFFFD);
        } else if (u < 0x20 || u == 0x7F) {
            hexEscape(u);
        } else if (c.isDigit() && u < 0x80 && (i == 0 || (i == 1 && text.at(0) == u'-'))) {
            hexEscape(u);
        } else if (i == 0 && c == u'-' && text.size() == 1) {
            out += QStringLiteral("\\-");
        } else if (u >= 0x80 || c == u'-' || c == u'_' || (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') ||
                   (u >= u'A' && u <= u'Z')) {
            out += c;
        } else {
            out += u'\\';
            out += c;
        }
    }
    return out;
}

namespace {

bool hasAllClasses(const HtmlNode *n, const QStringList &classes)
{
    const HtmlAttribute *a = n->attribute(QStringLiteral("class"));
    if (!a)
        return false;
    for (const QString &c : classes) {
        if (!a->words.contains(c))
            return false;
    }
    return true;
}

// The step of `n` below its parent: its name, made unique among its siblings by its classes or
// else by its place among those of its name.
QString siblingStep(const HtmlNode *n)
{
    const QString name = cssIdentifier(n->name);
    std::vector<const HtmlNode *> same;
    int ofType = 0;
    if (n->parent) {
        for (const HtmlNode *k : n->parent->children) {
            if (k == n)
                ofType = int(same.size()) + 1;
            else if (k->isElement() && k->name == n->name)
                same.push_back(k);
        }
    }
    if (same.empty())
        return name;
    const HtmlAttribute *a = n->attribute(QStringLiteral("class"));
    const QStringList classes = a ? a->words : QStringList();
    auto shared = [&same](const QStringList &wanted) {
        for (const HtmlNode *k : same) {
            if (hasAllClasses(k, wanted))
                return true;
        }
        return false;
    };
    for (const QString &c : classes) {
        if (!shared({c}))
            return name + u'.' + cssIdentifier(c);
    }
    if (classes.size() > 1 && !shared(classes)) {
        QString step = name;
        for (const QString &c : classes)
            step += u'.' + cssIdentifier(c);
        return step;
    }
    return QStringLiteral("%1:nth-of-type(%2)").arg(name).arg(ofType);
}

} // namespace

QString uniqueSelector(const HtmlDocument &doc, const HtmlNode *element)
{
    if (!element || !element->isElement())
        return QString();
    QHash<QString, int> ids;
    for (const HtmlNode *n : doc.nodes()) {
        if (n->isElement()) {
            if (const HtmlAttribute *a = n->attribute(QStringLiteral("id")); a && !a->value.isEmpty())
                ++ids[a->value];
        }
    }
    QStringList steps;
    for (const HtmlNode *n = element; n && n->isElement(); n = n->parent) {
        const QString id = n->attributeValue(QStringLiteral("id"));
        if (!id.isEmpty() && ids.value(id) == 1) {
            // Every step below is unique among its siblings: the path from a unique element is unique.
            steps.prepend(u'#' + cssIdentifier(id));
            break;
        }
        steps.prepend(siblingStep(n));
        const QList<const HtmlNode *> found = CssSelector(steps.join(QStringLiteral(" > "))).select(doc);
        if (found.size() == 1 && found.first() == element)
            break;
    }
    return steps.join(QStringLiteral(" > "));
}

} // namespace tess
