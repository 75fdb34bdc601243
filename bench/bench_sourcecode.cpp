// Prints how long the source viewer's commands take on a large contents page and a long chapter
// page, and whether any search gave up on its step bound.

#include "dialogs/sourcecode.h"

#include <QElapsedTimer>
#include <QString>
#include <cstdio>
#include <functional>

using namespace tess;

namespace {

QString contentsPage(int chapters)
{
    QString page = QStringLiteral("<!DOCTYPE html>\n<html><head><title>书名</title>\n<script>var a = 1;</script></head>\n"
                                  "<body>\n<div class=\"nav\"><a href=\"/\">首页</a> &gt; 书名</div>\n<div id=\"list\"><dl>\n");
    for (int i = 1; i <= chapters; ++i)
        page += QStringLiteral("    <dd><a href=\"/book/1/%1.html\" title=\"第%1章\">第%1章 山风吹过松林</a></dd>\n").arg(i);
    page += QStringLiteral("</dl></div>\n<div class=\"footer\"><a href=\"http://other.example.org/\">友情链接</a></div>\n"
                           "</body></html>\n");
    return page;
}

QString chapterPage(int lines)
{
    QString page = QStringLiteral("<html><body><div class=\"nav\"><a href=\"/\">首页</a></div>\n<div id=\"content\">");
    for (int i = 0; i < lines; ++i)
        page += QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;山道上的雾气还没有散尽，少年背着竹篓，一步一步往上走。<br>\n");
    page += QStringLiteral("</div></body></html>\n");
    return page;
}

void run(const char *name, const std::function<SourceCommand()> &command)
{
    QElapsedTimer t;
    t.start();
    const SourceCommand c = command();
    std::printf("%-34s %8.1f ms  %6lld marks  %s\n", name, double(t.nsecsElapsed()) / 1e6,
                static_cast<long long>(c.marks.size()), c.message.toUtf8().constData());
}

} // namespace

int main()
{
    const QString url = QStringLiteral("http://www.example.com/book/1/");
    for (int chapters : {200, 2000, 10000}) {
        const QString toc = contentsPage(chapters);
        std::printf("contents page, %d chapters, %lld characters\n", chapters, static_cast<long long>(toc.size()));
        run("locate (on-site links)", [&] { return analysisHtmlCode(toc, 0, url); });
        run("locate (text runs)", [&] { return analysisHtmlCode(toc, 1, url); });
        run("tag name dd", [&] { return onSelectedTagName(toc, QStringLiteral("dd")); });
        run("attribute title", [&] { return onSelectedAttributeName(toc, QStringLiteral("title")); });
        run("find (plain)", [&] { return onSearchText(toc, QStringLiteral("章"), false); });
        run("segment", [&] { return intellectPiecewise(toc); });
        run("trim", [&] { return trimHimlCode(toc); });
        run("indent", [&] { return deleteIndentHimlCode(toc); });
        run("simplify", [&] { return deleteUselessTags(toc); });
    }
    for (int lines : {100, 2000}) {
        const QString page = chapterPage(lines);
        std::printf("chapter page, %d lines, %lld characters\n", lines, static_cast<long long>(page.size()));
        run("locate (text runs)", [&] { return analysisHtmlCode(page, 1, url); });
        run("heading locator", [&] { return onSearchText(page, chapterTitleExpression(), true); });
    }
    return 0;
}
