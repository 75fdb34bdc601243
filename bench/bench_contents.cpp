// Time of reading a large contents page: decoding, parsing, selecting the chapter elements and
// finding their links, beside gumbo's own parse of the same text (the floor). Also decoding a
// 1 MB chapter page.

#include "capture/contents.h"
#include "web/cssselector.h"
#include "web/fetch.h"
#include "web/htmltree.h"
#include "web/tags.h"
#include "web/url.h"

#include <gumbo.h>

#include <QElapsedTimer>
#include <QStringEncoder>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace tess;

namespace {

const char *const kDigits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};

QString chineseNumber(int n)
{
    QString s;
    const QString digits = QString::number(n);
    for (const QChar c : digits)
        s += QString::fromUtf8(kDigits[c.digitValue()]);
    return s;
}

QString contentsPage(int chapters)
{
    const QStringList words = {QStringLiteral("风起"), QStringLiteral("云涌"), QStringLiteral("少年"),
                               QStringLiteral("归来"), QStringLiteral("山河"), QStringLiteral("夜雨"),
                               QStringLiteral("长歌"), QStringLiteral("故人")};
    QString html =
        QStringLiteral("<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" content=\"text/html\">"
                       "<title>山河长歌最新章节列表</title><link rel=\"stylesheet\" "
                       "href=\"/css/style.css\"></head>\n<body>\n"
                       "<div class=\"header\"><div class=\"nav\"><ul><li><a href=\"/\">首页</a></li><li><a "
                       "href=\"/sort/\">分类</a>"
                       "</li></ul></div></div>\n<div id=\"maininfo\"><div id=\"info\"><h1>山河长歌</h1>"
                       "<p>作者：无名氏</p></div></div>\n<div class=\"box_con\"><div "
                       "id=\"list\"><dl>\n<dt>《山河长歌》正文</dt>\n");
    for (int i = 1; i <= chapters; ++i) {
        const QString title =
            QStringLiteral("第%1章 %2%3%4")
                .arg(chineseNumber(i), words[i % 8], words[(i * 3) % 8], words[(i * 5) % 8]);
        html += QStringLiteral("<dd class=\"chapter\"><a href=\"/book/52013/%1.html\" title=\"%2\" "
                               "target=\"_blank\">%2</a></dd>\n")
                    .arg(7000000 + i)
                    .arg(title);
    }
    html +=
        QStringLiteral("</dl></div></div>\n<div class=\"footer\"><p>本站所有小说均来自网友上传。</p></div>\n"
                       "</body></html>\n");
    return html;
}

QString chapterPage(qsizetype bytes)
{
    QString html = QStringLiteral("<html><head><title>第一章</title></head><body><div id=\"content\">");
    const QString line =
        QString::fromUtf8("　　清晨的雾气还没有散去，村口的老槐树下已经聚了不少人。少年背着竹篓，"
                          "沿着小路往山上走。<br />\n<br />\n");
    while (html.size() * 17 / 10 < bytes) // about 1.7 GBK bytes per character of this text
        html += line;
    html += QStringLiteral("</div></body></html>");
    return html;
}

// Best of `rounds` runs, in milliseconds.
double bestMs(int rounds, const std::function<void()> &work)
{
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

void report(const char *what, double ms, qsizetype bytes)
{
    std::printf("%-46s %8.2f ms  %7.1f MB/s\n", what, ms, double(bytes) / 1e6 / (ms / 1e3));
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    const QString page = contentsPage(5000);
    QStringEncoder toGbk("GBK");
    HttpResponse res;
    res.status = 200;
    res.body = toGbk.encode(page);
    const QByteArray utf8 = page.toUtf8();
    std::printf("contents page: 5000 chapters, %.0f KB in GBK, %.0f KB in UTF-8\n", res.body.size() / 1024.0,
                utf8.size() / 1024.0);

    volatile qsizetype sink = 0;
    const double gumboParse = bestMs(rounds, [&] {
        GumboOutput *out =
            gumbo_parse_with_options(&kGumboDefaultOptions, utf8.constData(), size_t(utf8.size()));
        sink = qsizetype(out->root->v.element.children.length);
        gumbo_destroy_output(&kGumboDefaultOptions, out);
    });

    QString text;
    const double decode = bestMs(rounds, [&] { text = getHtmlContent(res, 1, QStringLiteral("GB18030")); });
    HtmlDocumentPtr doc;
    const double parse = bestMs(rounds, [&] { doc = parseHtml(text); });
    QList<const HtmlNode *> nodes;
    const double select =
        bestMs(rounds, [&] { nodes = selectTags(*doc, 0, QStringLiteral("dd"), {}, {}, 0); });
    QStringList links, names;
    const QString base = QStringLiteral("https://www.example.com/book/52013/");
    const double linkSearch = bestMs(rounds, [&] {
        links.clear();
        names.clear();
        for (const HtmlNode *n : nodes) {
            QString link = n->attributeValue(QStringLiteral("href"));
            if (link.isEmpty())
                link = getDownSubtagContent(n);
            if (link.isEmpty())
                link = getUpSubtagContent(n->parent);
            if (link.isEmpty())
                continue;
            links.append(getWholeURL(link, base));
            QString name = n->textContent();
            name.remove(u'\r');
            name.remove(u'\n');
            names.append(name);
        }
    });
    const double whole = bestMs(rounds, [&] {
        const QString t = getHtmlContent(res, 1, getSiteCode(res));
        const TagSelection s = getTagsFromHTML(t, 0, QStringLiteral("dd"));
        qsizetype found = 0;
        for (const HtmlNode *n : s.nodes)
            found += getWholeURL(getDownSubtagContent(n), base).size() + n->textContent().size();
        sink = found;
    });
    const double detect = bestMs(rounds, [&] { sink = getSiteCode(res).size(); });

    // The same chapters by CSS selectors, as users copy them from a browser, beside the model rule.
    struct Css {
        const char *what;
        const char *selector;
    };
    const Css selectors[] = {
        {"selector dd", "dd"},
        {"selector #list dd a", "#list dd a"},
        {"selector div#list > dl > dd.chapter > a", "div#list > dl > dd.chapter > a"},
        {"selector dt ~ dd:nth-of-type(n+1) a[href$=.html]", "dt ~ dd:nth-of-type(n+1) a[href$='.html']"},
        {"selector dd:not(:first-child, .x) > a", "dd:not(:first-child, .x) > a"},
        // Written to cost: every element tried against long chains of descendants and siblings.
        {"selector * * * * * * * * a (costly)", "* * * * * * * * a"},
        {"selector :is(*, dd) ~ * ~ *:nth-last-of-type(n) (costly)", ":is(*, dd) ~ * ~ *:nth-last-of-type(n)"},
    };
    const double byModel = bestMs(rounds, [&] {
        sink = getChapterHyperlinks(*doc, base, 0, QStringLiteral("dd"), {}, {}, 0).links.size();
    });
    struct CssFigure {
        const char *what;
        double select;
        double chapters;
        qsizetype found;
    };
    std::vector<CssFigure> cssFigures;
    for (const Css &c : selectors) {
        const QString text = QString::fromUtf8(c.selector);
        qsizetype found = 0;
        const double selectMs = bestMs(rounds, [&] { found = CssSelector(text).select(*doc).size(); });
        qsizetype chapters = 0;
        const double chaptersMs =
            bestMs(rounds, [&] { chapters = getChapterHyperlinks(*doc, base, 6, {}, {}, text, 0).links.size(); });
        (void)found;
        cssFigures.push_back({c.what, selectMs, chaptersMs, chapters});
    }

    std::printf("chapters found: %lld, first %s -> %s\n", (long long)links.size(),
                names.value(0).toUtf8().constData(), links.value(0).toUtf8().constData());
    report("gumbo parse alone (UTF-8 text, the floor)", gumboParse, res.body.size());
    report("decode GBK + squeeze blanks", decode, res.body.size());
    report("parse into our tree (gumbo included)", parse, res.body.size());
    report("model-0 selection of dd", select, res.body.size());
    report("link search + resolution + names", linkSearch, res.body.size());
    report("decode + parse + select + links (sum)", decode + parse + select + linkSearch, res.body.size());
    report("whole pipeline incl. encoding guess", whole, res.body.size());
    report("encoding guess (uchardet) alone", detect, res.body.size());
    std::printf("tree + selection + links over the gumbo floor: %+.0f %%\n",
                100.0 * (parse + select + linkSearch - gumboParse) / gumboParse);
    report("chapters by model 0 (dd), on the parsed page", byModel, res.body.size());
    for (const CssFigure &f : cssFigures) {
        std::printf("%-46s %8.2f ms  (%.1f %% of the parse); chapters %8.2f ms, %lld found\n", f.what, f.select,
                    100.0 * f.select / parse, f.chapters, (long long)f.found);
    }

    // A page nested as deep as the tree keeps, each level with links: descendant chains on it would
    // cost the depth to every step without the answers kept per element.
    QString deep = QStringLiteral("<html><body>");
    for (int i = 0; i < 500; ++i)
        deep += QStringLiteral("<div class=\"d%1\"><a href=\"%1.html\">%1</a><a href=\"%1b.html\">b</a>").arg(i % 7);
    const HtmlDocumentPtr deepDoc = parseHtml(deep);
    const double deepParse = bestMs(rounds, [&] { sink = parseHtml(deep)->nodes().size(); });
    qsizetype deepFound = 0;
    const QString chain = QStringLiteral("div div div div div div div div :is(.d1, .d3) a ~ div > a + a");
    const double deepSelect = bestMs(rounds, [&] { deepFound = CssSelector(chain).select(*deepDoc).size(); });
    std::printf("deep page (500 nested div, 1000 links): parse %.2f ms; \"%s\" %.2f ms (%.1f %% of the parse), %lld found\n",
                deepParse, chain.toUtf8().constData(), deepSelect, 100.0 * deepSelect / deepParse, (long long)deepFound);

    HttpResponse chapter;
    chapter.status = 200;
    chapter.body = toGbk.encode(chapterPage(1 << 20));
    const double chapterDecode =
        bestMs(rounds, [&] { sink = getHtmlContent(chapter, 1, QStringLiteral("GBK")).size(); });
    std::printf("chapter page: %.0f KB in GBK\n", chapter.body.size() / 1024.0);
    report("getHtmlContent (GBK, squeeze) on 1 MB", chapterDecode, chapter.body.size());
    const double chapterText = bestMs(5, [&] {
        const TagSelection s = getTagsFromHTML(getHtmlContent(chapter, 1, QStringLiteral("GBK")), 2, {},
                                               QStringLiteral("id"), QStringLiteral("content"));
        sink = s.nodes.isEmpty() ? 0 : deleteHtmlTag(s.nodes.front()->html()).size();
    });
    report("chapter text: decode + select + plain text", chapterText, chapter.body.size());
    return 0;
}
