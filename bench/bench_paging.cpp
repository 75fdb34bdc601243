// Figures for paging by the site's own next-page links, against pages served on 127.0.0.1: a
// chapter of 5 pages beside 5 single pages, and contents of 20 pages of 250 chapters each beside
// 20 single contents pages.
#include "capture/chapter.h"
#include "capture/contentspage.h"
#include "web/fetch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <cstdio>
#include <httplib.h>
#include <thread>

using namespace tess;

namespace {

// A chapter page of about 30 KB: indented paragraphs with br line breaks, navigation around.
std::string chapterPage(int page, const QString &next)
{
    QString html =
        QStringLiteral(
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>第一百二十章</title></head><body>"
            "<div class=\"bookname\"><h1>第一百二十章 风雪夜归人（%1）</h1></div><div id=\"content\">")
            .arg(page);
    for (int i = 1; i <= 110; ++i)
        html += QStringLiteral(
                    "&nbsp;&nbsp;&nbsp;&nbsp;第%"
                    "1段：北凉王府外大雪纷飞，徐凤年披着狐裘站在城头，望着远方连绵的群山。<br /><br />")
                    .arg(i);
    html += QStringLiteral("</div><div class=\"bottem\"><a href=\"/b/\">目录</a>");
    if (!next.isEmpty())
        html += QStringLiteral("<a href=\"%1\">下一页</a>").arg(next);
    html += QStringLiteral("</div></body></html>");
    return html.toStdString();
}

// A contents page of 250 chapters with the latest 12 above them and a next link below.
std::string contentsPage(int page, int pages)
{
    QString html =
        QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><h1>雪中悍刀行</h1>"
                       "<div id=\"list\"><dl><dt>最新章节</dt>");
    for (int n = pages * 250; n > pages * 250 - 12; --n)
        html += QStringLiteral("<dd><a href=\"/b/%1.html\">第%1章 风雪</a></dd>").arg(n);
    html += QStringLiteral("<dt>正文</dt>");
    for (int n = (page - 1) * 250 + 1; n <= page * 250; ++n)
        html += QStringLiteral("<dd><a href=\"/b/%1.html\">第%1章 风雪</a></dd>").arg(n);
    html += QStringLiteral("</dl></div><div class=\"page\">");
    if (page < pages)
        html += QStringLiteral("<a href=\"/toc/%1.html\">下一页</a>").arg(page + 1);
    html += QStringLiteral("</div></body></html>");
    return html.toStdString();
}

template <typename F> double milliseconds(int rounds, F &&f)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < rounds; ++i)
        f();
    return double(t.nsecsElapsed()) / 1e6 / rounds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    initHttpClient();
    constexpr int kChapterPages = 5;
    constexpr int kContentsPages = 20;

    httplib::Server server;
    server.Get(R"(/c/(\d+)\.html)", [&](const httplib::Request &req, httplib::Response &res) {
        const int k = std::stoi(req.matches[1]);
        res.set_content(chapterPage(k, k < kChapterPages ? QStringLiteral("%1.html").arg(k + 1) : QString()),
                        "text/html; charset=utf-8");
    });
    server.Get(R"(/single/(\d+)\.html)", [&](const httplib::Request &req, httplib::Response &res) {
        res.set_content(chapterPage(std::stoi(req.matches[1]), QString()), "text/html; charset=utf-8");
    });
    server.Get(R"(/toc/(\d+)\.html)", [&](const httplib::Request &req, httplib::Response &res) {
        res.set_content(contentsPage(std::stoi(req.matches[1]), kContentsPages), "text/html; charset=utf-8");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);

    auto chapter = [&](const QString &url, int pages) {
        return getChapterTexts(
            url, QStringLiteral("UTF-8"), 2, QString(), QStringLiteral("id"), QStringLiteral("content"),
            pages, INT_PAGE_MODEL_NEXT_LINK, pages, QString(), 3, 0, 0, QStringLiteral("本站网址.*"),
            QString(), 1, FetchLimits{15, 0},
            PageFollow{QString(), base + QStringLiteral("/b/"), base + QStringLiteral("/c/99.html")});
    };
    const int rounds = 40;
    int pagesSeen = 0;
    const double one = milliseconds(
        rounds, [&] { pagesSeen = int(chapter(base + QStringLiteral("/single/1.html"), 1).texts.size()); });
    const double five = milliseconds(
        rounds, [&] { pagesSeen = int(chapter(base + QStringLiteral("/c/1.html"), 50).texts.size()); });
    std::printf("chapter by next-page links (fetched from 127.0.0.1):\n");
    std::printf("  one page                 %8.2f ms\n", one);
    std::printf("  %d pages (%d read)         %8.2f ms  = %.2f x one page (at most %.2f allowed)\n",
                kChapterPages, pagesSeen, five, five / one, kChapterPages * 1.1);

    ContentsRule rule;
    rule.name = QStringLiteral("dd");
    rule.bookTag = QStringLiteral("h1");
    int chapters = 0;
    const int tocRounds = 10;
    const double single = milliseconds(tocRounds, [&] {
        chapters =
            int(readContentsPage(base + QStringLiteral("/toc/1.html"), QStringLiteral("UTF-8"), rule, 15, 0)
                    .chapters.links.size());
    });
    rule.nextText = QStringLiteral("下一页");
    int joined = 0, read = 0;
    const double paged = milliseconds(tocRounds, [&] {
        const ContentsPage page =
            readContentsPage(base + QStringLiteral("/toc/1.html"), QStringLiteral("UTF-8"), rule, 15, 0);
        joined = int(page.chapters.links.size());
        read = page.pages;
    });
    std::printf("contents over several pages (fetched from 127.0.0.1):\n");
    std::printf("  one page (%d links)       %8.2f ms\n", chapters, single);
    std::printf(
        "  %d pages joined (%d read, %d chapters) %8.2f ms  = %.2f x one page (at most %.2f allowed)\n",
        kContentsPages, read, joined, paged, paged / single, kContentsPages * 1.1);

    server.stop();
    serving.join();
    return 0;
}
