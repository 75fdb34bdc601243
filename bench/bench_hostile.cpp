// Peak memory of hostile chapter pages: each page of the set is treated by as many workers at
// once as a run has threads (the Thread setting, default 10; give another count as the first
// argument). Prints the process's peak resident size after each page.
#include "capture/chapter.h"
#include "web/fetch.h"
#include "web/htmltree.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace tess;

namespace {

long peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Plain ASCII text is the most characters a body of the cap can decode to.
QString fillTo(QString html, qsizetype bytes, const QString &tail)
{
    const QString line = QStringLiteral("Some text of the chapter, long enough. ");
    while (html.size() + tail.size() < bytes)
        html += line;
    return html + tail;
}

struct Page {
    const char *name;
    std::function<QString()> make;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int workers = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const qsizetype cap = INT_MAX_PAGE_BYTES;
    const std::vector<Page> pages = {
        {"512 nested matching divs around 1 MB of text",
         [] {
             QString html = QStringLiteral("<html><body>");
             for (int i = 0; i < 512; ++i)
                 html += QStringLiteral("<div id=\"content\">");
             return fillTo(html, qsizetype(1) << 20, QStringLiteral("</div>").repeated(512));
         }},
        {"<br> pages up to the byte cap (refused over the element cap)",
         [cap] { return QStringLiteral("<div id=\"content\">") + QStringLiteral("<br>").repeated(cap / 4 - 8); }},
        {"just under the element cap, the rest text up to the byte cap",
         [cap] {
             QString html = QStringLiteral("<div id=\"content\">") +
                            QStringLiteral("<br>").repeated(INT_MAX_HTML_ELEMENTS - 2);
             return fillTo(html, cap, QStringLiteral("</div>"));
         }},
        {"100,000 levels of nesting",
         [] { return QStringLiteral("<div id=\"content\">") + QStringLiteral("<span>x").repeated(100000); }},
        {"20,000 overlong numeric references",
         [] {
             return QStringLiteral("<div id=\"content\">") +
                    (QStringLiteral("文&#") + QStringLiteral("9").repeated(40) + u';').repeated(20000) +
                    QStringLiteral("</div>");
         }},
    };
    std::printf("%d workers at once; page cap %lld MiB, element cap %lld\n", workers,
                static_cast<long long>(cap >> 20), static_cast<long long>(INT_MAX_HTML_ELEMENTS));
    std::printf("peak before: %ld MiB\n", peakMiB());
    for (const Page &page : pages) {
        const QString html = page.make();
        QElapsedTimer clock;
        clock.start();
        std::vector<std::thread> threads;
        std::vector<qsizetype> sizes(size_t(workers), 0);
        for (int w = 0; w < workers; ++w) {
            threads.emplace_back([&html, &sizes, w] {
                // As a capture worker treats a page it has fetched and decoded.
                const TreatedPage treated =
                    treatChapterPage(html, 2, {}, QStringLiteral("id"), QStringLiteral("content"), 3);
                sizes[size_t(w)] = treated.refused ? -1 : treated.text.size();
            });
        }
        for (std::thread &t : threads)
            t.join();
        std::printf("%-62s %6.2f MiB page: %5lld ms, text %lld chars%s, peak so far %ld MiB\n", page.name,
                    double(html.toUtf8().size()) / (1 << 20), static_cast<long long>(clock.elapsed()),
                    static_cast<long long>(sizes[0] < 0 ? 0 : sizes[0]), sizes[0] < 0 ? " (refused)" : "",
                    peakMiB());
    }
    return 0;
}
