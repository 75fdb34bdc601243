// Figures for the capture engine: one chapter page from GBK bytes to treated text, and the final
// outputs (EPUB book, merged text) of a long book.
#include "base/programfolder.h"
#include "capture/chapter.h"
#include "capture/nextpage.h"
#include "capture/output.h"
#include "capture/texttools.h"
#include "web/fetch.h"
#include "web/tags.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

using namespace tess;

namespace {

QByteArray toGbk(const QString &text)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("page.html"));
    if (!saveTextFile(file, text, QStringLiteral("GBK")))
        return {};
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A chapter page as novel sites serve it: navigation, the text in div#content with &nbsp;
// indentation and br line breaks, advert lines, and a footer.
QString chapterPage(int targetBytes)
{
    QString html = QStringLiteral(
        "<!DOCTYPE html>\n<html><head><meta charset=\"gbk\"><title>第一百二十章 "
        "风雪夜归人_雪中悍刀行</title>\n"
        "<link rel=\"stylesheet\" href=\"/s.css\"><script>var a = 1;</script></head>\n<body>\n"
        "<div class=\"header\"><a href=\"/\">首页</a> &gt; <a href=\"/b/1/\">雪中悍刀行</a></div>\n"
        "<div class=\"bookname\"><h1>第一百二十章 风雪夜归人</h1></div>\n<div id=\"content\">\n");
    int i = 0;
    while (i % 10 != 0 || toGbk(html).size() < targetBytes - 200) {
        html += QStringLiteral(
                    "&nbsp;&nbsp;&nbsp;&nbsp;第%"
                    "1段：北凉王府外大雪纷飞，徐凤年披着狐裘站在城头，望着远方连绵的群山。<br /><br />\n")
                    .arg(++i);
        if (i % 25 == 0)
            html += QStringLiteral(
                "&nbsp;&nbsp;&nbsp;&nbsp;本站网址：www.example.com，请记住本书首发域名。<br /><br />\n");
    }
    html += QStringLiteral("</div>\n<div class=\"footer\"><a href=\"/b/1/119.html\">上一章</a> <a "
                           "href=\"/b/1/121.html\">下一章</a></div>\n</body></html>\n");
    return html;
}

template <typename F> double microseconds(int rounds, F &&f)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < rounds; ++i)
        f();
    return double(t.nsecsElapsed()) / 1e3 / rounds;
}

void pageFigures()
{
    const QByteArray gbk = toGbk(chapterPage(30 * 1024));
    HttpResponse res;
    res.status = 200;
    res.body = gbk;
    const int rounds = 300;
    std::printf("chapter page: %lld bytes of GBK\n", static_cast<long long>(gbk.size()));

    QString html;
    const double decode = microseconds(rounds, [&] { html = getHtmlContent(res, 1, QStringLiteral("GBK")); });
    TagSelection sel;
    const double select = microseconds(rounds, [&] {
        sel = getTagsFromHTML(html, 2, QString(), QStringLiteral("id"), QStringLiteral("content"), 0);
    });
    TagSelection textSel;
    const double selectText = microseconds(rounds, [&] {
        textSel.document = parseHtmlForText(html);
        textSel.nodes = selectTags(*textSel.document, 2, QString(), QStringLiteral("id"), QStringLiteral("content"), 0);
    });
    QString raw;
    const double roundTrip = microseconds(rounds, [&] {
        raw.clear();
        for (const HtmlNode *node : sel.nodes)
            raw += u'\n' + deleteHtmlTag(node->html());
    });
    const QString written = raw;
    const double plain = microseconds(rounds, [&] {
        raw.clear();
        for (const HtmlNode *node : textSel.nodes)
            raw += u'\n' + node->plainText().value_or(QString());
    });
    if (raw != written)
        std::printf("  (the plain text differs from the round trip through the markup!)\n");
    QString treated;
    const double treat = microseconds(rounds, [&] {
        treated = getHandleText(raw, 3, 0, 0, QStringLiteral("本站网址.*首发域名。"), QString(), 1);
    });
    // As a capture treats a page: treatChapterPage, which also looks for a next-page link.
    const double whole = microseconds(rounds, [&] {
        const QString h = getHtmlContent(res, 1, QStringLiteral("GBK"));
        treated = treatChapterPage(h, 2, QString(), QStringLiteral("id"), QStringLiteral("content"), 3, 0, 0,
                                   QStringLiteral("本站网址.*首发域名。"), QString(), 1, STRS_NEXT_PAGE_TEXTS,
                                   QStringLiteral("https://example.com/b/1/120.html"))
                      .text;
    });
    std::printf("  decode + squeeze    %9.1f us\n", decode);
    std::printf("  parse + select      %9.1f us  (for text, &nbsp; read as the character: %.1f us)\n", select,
                selectText);
    std::printf("  plain text          %9.1f us  (markup written and parsed again: %.1f us)\n", plain, roundTrip);
    std::printf("  treatment           %9.1f us\n", treat);
    std::printf("  whole page          %9.1f us  (%lld characters of text)\n", whole,
                static_cast<long long>(characterCount(treated)));
}

void outputFigures()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/雪中悍刀行");
    QDir().mkpath(folder);
    const int chapters = 2000;
    QString text = QStringLiteral("\n");
    for (int i = 0; i < 60; ++i)
        text += QStringLiteral(
                    "　　北凉王府外大雪纷飞，徐凤年披着狐裘站在城头，望着远方连绵的群山 <%1> & 风雪。\n")
                    .arg(i);
    QStringList files;
    QElapsedTimer t;
    t.start();
    for (int i = 1; i <= chapters; ++i) {
        const QString file =
            folder + u'/' + getChapterFilename(i, chapters, QStringLiteral("第%1章 风雪夜归人").arg(i));
        saveTextFile(file, text, QStringLiteral("UTF-8"));
        files.append(file);
    }
    std::printf("%d chapter files of %lld characters written in %.0f ms\n", chapters,
                static_cast<long long>(text.size()), double(t.nsecsElapsed()) / 1e6);

    t.restart();
    OutputResult r = OutputFinalFile(6, files, QStringLiteral("雪中悍刀行"), QString(),
                                     QStringLiteral("UTF-8"), QStringLiteral("https://example.com/b/1/"));
    std::printf("  EPUB of %d chapters   %8.1f ms  %s (%lld bytes)\n", chapters,
                double(t.nsecsElapsed()) / 1e6, r.ok ? "ok" : "FAILED",
                static_cast<long long>(QFileInfo(r.path).size()));
    t.restart();
    r = OutputFinalFile(2, files, QStringLiteral("雪中悍刀行"), QString(), QStringLiteral("UTF-8"));
    std::printf("  merged text            %8.1f ms  %s (%lld bytes)\n", double(t.nsecsElapsed()) / 1e6,
                r.ok ? "ok" : "FAILED", static_cast<long long>(QFileInfo(r.path).size()));
    t.restart();
    r = OutputFinalFile(3, files, QStringLiteral("雪中悍刀行"), QString(), QStringLiteral("UTF-8"));
    std::printf("  ZIP archive            %8.1f ms  %s (%lld bytes)\n", double(t.nsecsElapsed()) / 1e6,
                r.ok ? "ok" : "FAILED", static_cast<long long>(QFileInfo(r.path).size()));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    initSelfPath(argv[0]);
    // The templates beside the built program (read only); the built-in page stands in without them.
    setSelfPath(QDir(selfPath()).absoluteFilePath(QStringLiteral("../bin")));
    // "page" prints the chapter page figures alone (quick, and what a profiler wants to see).
    const bool pageOnly = argc > 1 && qstrcmp(argv[1], "page") == 0;
    pageFigures();
    if (!pageOnly)
        outputFigures();
    return 0;
}
