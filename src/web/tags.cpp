// Selecting the nodes of a page by a rule's TagModel.

#include "web/tags.h"

#include "web/cssselector.h"
#include "web/ruleregex.h"

namespace tess {

const QStringList STRS_COMBOBOX_MODEL = {QStringLiteral("按标签名称"),   QStringLiteral("按属性名称"),
                                         QStringLiteral("按属性及值"),   QStringLiteral("标签名+属性+值"),
                                         QStringLiteral("按链接关键字"), QStringLiteral("按文本关键字"),
                                         QStringLiteral("CSS选择器")};

namespace {

// After this many matches that gave up, an expression is taken as matching nothing more on the
// page: each such match costs its whole step limit.
constexpr int INT_REGEX_ERRORS_PER_SELECTION = 8;

// How a rule's value is compared: exactly, or as an expression searched for.
class ValueMatcher {
public:
    ValueMatcher(const QString &value, int regular) : m_value(value), m_regular(regular != 0)
    {
        if (m_regular)
            m_re = ruleRegex(value);
    }
    // An invalid expression selects nothing.
    bool usable() const { return !m_regular || m_re.isValid(); }

    bool matches(const QString &text)
    {
        if (!m_regular)
            return text == m_value;
        if (m_errors >= INT_REGEX_ERRORS_PER_SELECTION)
            return false;
        switch (regexFind(m_re, text)) {
        case RegexFind::Match:
            return true;
        case RegexFind::NoMatch:
            return false;
        case RegexFind::Error:
            ++m_errors;
            return false;
        }
        return false;
    }

    // A word-list attribute matches when one of its words does, or else all its words joined.
    bool matches(const HtmlAttribute &a)
    {
        if (a.multiValued) {
            for (const QString &w : a.words) {
                if (matches(w))
                    return true;
            }
        }
        return matches(a.value);
    }

private:
    QString m_value;
    bool m_regular;
    QRegularExpression m_re;
    int m_errors = 0;
};

bool hasAttributeValue(const HtmlNode *n, const QString &attrs, ValueMatcher &matcher)
{
    const HtmlAttribute *a = n->attribute(attrs);
    return a && matcher.matches(*a);
}

} // namespace

QList<const HtmlNode *> selectTags(const HtmlDocument &doc, int model, const QString &name,
                                   const QString &attrs, const QString &value, int regular)
{
    if (model == INT_TAG_MODEL_CSS)
        return CssSelector(value).select(doc);
    QList<const HtmlNode *> out;
    if (model < 0 || model > 5)
        return out;
    ValueMatcher matcher(value, regular);
    if ((model >= 2) && !matcher.usable())
        return out;
    static const QString href = QStringLiteral("href");
    for (const HtmlNode *n : doc.nodes()) {
        if (model == 5) {
            if (n->isText() && !n->text.isEmpty() && matcher.matches(n->text))
                out.append(n);
            continue;
        }
        if (!n->isElement())
            continue;
        bool selected = false;
        switch (model) {
        case 0:
            selected = n->name == name;
            break;
        case 1:
            selected = n->hasAttribute(attrs);
            break;
        case 2:
            selected = hasAttributeValue(n, attrs, matcher);
            break;
        case 3:
            selected = n->name == name && hasAttributeValue(n, attrs, matcher);
            break;
        case 4:
            selected = hasAttributeValue(n, href, matcher);
            break;
        }
        if (selected)
            out.append(n);
    }
    return out;
}

QString ruleExpressionError(int model, const QString &value, int regular)
{
    if (model == INT_TAG_MODEL_CSS)
        return cssSelectorError(value);
    if (!regular || model < 2 || model > 5)
        return QString();
    const QRegularExpression re = ruleRegex(value);
    if (re.isValid())
        return QString();
    return QStringLiteral("表达式“%1”无法编译（错在第 %2 个字符处），请检查其写法。").arg(value).arg(re.patternErrorOffset() + 1);
}

TagSelection getTagsFromHTML(const QString &html, int model, const QString &name, const QString &attrs,
                             const QString &value, int regular)
{
    TagSelection selection;
    selection.document = parseHtml(html);
    selection.nodes = selectTags(*selection.document, model, name, attrs, value, regular);
    return selection;
}

const HtmlNode *firstTag(const HtmlDocument &doc, const QString &name, const QString &attrs, const QString &value)
{
    ValueMatcher equals(value, 0);
    for (const HtmlNode *n : doc.nodes()) {
        if (!n->isElement())
            continue;
        bool found = false;
        if (!name.isEmpty() && !attrs.isEmpty() && !value.isEmpty()) {
            found = n->name == name && hasAttributeValue(n, attrs, equals);
        } else if (name.isEmpty() && !attrs.isEmpty() && !value.isEmpty()) {
            found = hasAttributeValue(n, attrs, equals);
        } else if (name.isEmpty() && !attrs.isEmpty()) {
            found = n->hasAttribute(attrs);
        } else if (name.isEmpty()) {
            for (const HtmlAttribute &a : n->attributes) {
                if (equals.matches(a)) {
                    found = true;
                    break;
                }
            }
        } else {
            found = n->name == name;
        }
        if (found)
            return n;
    }
    return nullptr;
}

TagRef getFirstTagFromHTML(const QString &html, const QString &name, const QString &attrs,
                           const QString &value)
{
    TagRef ref;
    ref.document = parseHtml(html);
    ref.node = firstTag(*ref.document, name, attrs, value);
    return ref;
}

QString getDownSubtagContent(const HtmlNode *tag, const QString &name, const QString &attribute, int level)
{
    const HtmlNode *n = tag;
    while (n && !n->isText()) {
        if (n->isElement() && n->name == name) {
            if (const HtmlAttribute *a = n->attribute(attribute))
                return a->value;
        }
        if (level < 0 || n->children.empty())
            break;
        n = n->children.front();
        --level;
    }
    return QString();
}

QString getUpSubtagContent(const HtmlNode *tag, const QString &name, const QString &attribute, int level)
{
    for (const HtmlNode *n = tag; n && level >= 0 && !n->isText(); n = n->parent, --level) {
        if (n->isElement() && n->name == name) {
            if (const HtmlAttribute *a = n->attribute(attribute))
                return a->value;
        }
    }
    return QString();
}

TagInfos getTagInfos(const QString &tag)
{
    TagInfos infos;
    const QString text = tag.trimmed();
    if (text.isEmpty())
        return infos;
    // As the content of a template element, a tag such as td stands alone.
    HtmlDocumentPtr doc = parseHtmlFragment(text, FragmentContext::Template);
    const HtmlNode *first = doc->root()->children.empty() ? nullptr : doc->root()->children.front();
    if (!first) {
        // html, head and body tags merge into the document's own elements: look for one written.
        doc = parseHtml(text);
        for (const HtmlNode *n : doc->nodes()) {
            if (n->isElement() && !n->implied) {
                first = n;
                break;
            }
        }
    }
    if (!first || !first->isElement())
        return infos;
    infos.name = first->name;
    for (const HtmlAttribute &a : first->attributes) {
        infos.attributeNames.append(a.name);
        if (a.multiValued)
            infos.attributeValues.append(QVariant(a.words));
        else
            infos.attributeValues.append(QVariant(a.value));
    }
    return infos;
}

} // namespace tess
