// A CSS selector (the first line) on a page (the rest): parsing never fails without a message,
// matching gives elements in document order, each once, the first of them as first(); and the
// selector copied for an element of the page matches that element alone.

#include "web/cssselector.h"
#include "web/htmltree.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype cut = input.indexOf(u'\n');
    const QString selectorText = cut < 0 ? input : input.left(cut);
    const QString page = cut < 0 ? QString() : input.mid(cut + 1);
    const tess::HtmlDocumentPtr doc = tess::parseHtml(page);

    const tess::CssSelector selector(selectorText);
    if (!selector.isValid()) {
        if (selector.error().isEmpty() || !selector.error().startsWith(QStringLiteral("CSS选择器")))
            std::abort();
    } else {
        const QList<const tess::HtmlNode *> found = selector.select(*doc);
        int last = -1;
        for (const tess::HtmlNode *n : found) {
            if (!n->isElement() || n->order <= last)
                std::abort(); // not an element, or out of document order, or twice
            last = n->order;
        }
        if (selector.first(*doc) != (found.isEmpty() ? nullptr : found.first()))
            std::abort();
    }

    int copied = 0;
    for (const tess::HtmlNode *n : doc->nodes()) {
        if (!n->isElement() || ++copied > 64)
            continue;
        const QList<const tess::HtmlNode *> alone = tess::CssSelector(tess::uniqueSelector(*doc, n)).select(*doc);
        if (alone.size() != 1 || alone.first() != n)
            std::abort();
    }
    return 0;
}
