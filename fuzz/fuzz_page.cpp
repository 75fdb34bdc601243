// Bytes of a page through the whole road of a captured page: encoding guess, decoding, parsing,
// selection by every tag model, plain text (taken from the tree, checked against the markup written
// and parsed again), chapter links, the next-page link and the book name.

#include "capture/chapter.h"
#include "capture/contents.h"
#include "capture/nextpage.h"
#include "web/fetch.h"
#include "web/htmltree.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Markup written back reads as the same tree only when no tag or attribute name holds a character
// that ends or starts markup (the parser keeps "<" and quotes in names) and no comment or code
// holds "<" (the line-break patterns cut "<!--</h1-->" open): elsewhere the round trip is the one that goes
// wrong, and the tree's plain text is the text of the page.
bool writesBackFaithfully(const tess::HtmlNode *node)
{
    auto plainName = [](const QString &name) {
        if (name.isEmpty())
            return false;
        for (const QChar c : name) {
            if (c == u'<' || c == u'>' || c == u'"' || c == u'\'' || c == u'=' || c == u'/' || c.isSpace())
                return false;
        }
        return true;
    };
    std::vector<const tess::HtmlNode *> stack{node};
    while (!stack.empty()) {
        const tess::HtmlNode *n = stack.back();
        stack.pop_back();
        // Comments and script or style code are written as they stand: a "<" in them can start a
        // line-break pattern that runs on into the markup after them.
        if (n->isText() && (n->comment || (n->parent && n->parent->isElement() &&
                                           (n->parent->name == QLatin1String("script") ||
                                            n->parent->name == QLatin1String("style")))) &&
            n->text.contains(u'<'))
            return false;
        if (n->isElement()) {
            if (!plainName(n->name))
                return false;
            for (const tess::HtmlAttribute &a : n->attributes) {
                if (!plainName(a.name))
                    return false;
            }
        }
        stack.insert(stack.end(), n->children.begin(), n->children.end());
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tess;
    if (size < 1)
        return 0;
    const int model = data[0] % 6;
    HttpResponse response;
    response.status = 200;
    response.body = QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const OptionalResponse optional = response;
    const QString code = getSiteCode(optional, QStringLiteral("UTF-8"));
    const QString html = getHtmlContent(response, 1, code);

    static const char *const names[] = {"div", "p", "a", "dd"};
    static const char *const values[] = {"content", "list", "chapter", "第.*章"};
    const QString name = QString::fromLatin1(names[data[0] % 4]);
    const QString value = QString::fromUtf8(values[(data[0] >> 2) % 4]);
    getPageText(html, model % 4, name, QStringLiteral("id"), value, (data[0] >> 4) % 7, 1, 1,
                QStringLiteral("广告"), QString(), 0);
    getChapterHyperlinks(html, QStringLiteral("https://h.example/book/1/"), model, name, QStringLiteral("class"),
                         value, (data[0] >> 3) & 1);
    getBookName(html, QStringLiteral("h1"), QString(), QString());
    const HtmlDocumentPtr doc = parseHtml(html);
    nextPageLink(*doc, QStringLiteral("https://h.example/book/1/2.html"), STRS_NEXT_PAGE_TEXTS);
    for (const HtmlNode *node : doc->nodes()) {
        if (node == doc->root())
            continue;
        const std::optional<QString> plain = node->plainText();
        if (plain && writesBackFaithfully(node) && *plain != deleteHtmlTag(node->html()))
            __builtin_trap(); // the tree's plain text must be the round trip's
    }
    return 0;
}
