// tessarine-selector-check PAGE: reads CSS selectors from standard input, one a line, and prints
// for each the elements of the page it matches, as their places among the page's elements in
// document order (from 0, separated by blanks), or "error: " and the message.

#include "web/cssselector.h"
#include "web/htmltree.h"

#include <QFile>
#include <QHash>
#include <QTextStream>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tessarine-selector-check PAGE < SELECTORS\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const tess::HtmlDocumentPtr doc = tess::parseHtml(QString::fromUtf8(file.readAll()));
    QHash<const tess::HtmlNode *, int> place;
    for (const tess::HtmlNode *n : doc->nodes()) {
        if (n->isElement())
            place.insert(n, int(place.size()));
    }
    QTextStream in(stdin);
    QTextStream out(stdout);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const tess::CssSelector selector(line);
        if (!selector.isValid()) {
            out << "error: " << selector.error() << '\n';
            continue;
        }
        QStringList found;
        for (const tess::HtmlNode *n : selector.select(*doc))
            found << QString::number(place.value(n));
        out << found.join(u' ') << '\n';
    }
    return 0;
}
