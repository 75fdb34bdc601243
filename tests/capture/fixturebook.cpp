#include "fixturebook.h"

#include "ziptesting.h"

namespace tess::test {

QByteArray chapterPage(const QString &title, const QString &body)
{
    const QString html =
        QStringLiteral(
            "<!DOCTYPE html>\n<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
            "charset=gbk\" />\n"
            "<title>%1_雪中悍刀行</title>\n</head>\n<body>\n"
            "<div class=\"nav\"><a href=\"/\">首页</a> &gt; <a href=\"/book/12/\">雪中悍刀行</a></div>\n"
            "<div class=\"bookname\">\n  <h1>%1</h1>\n</div>\n"
            "<div id=\"content\">%2</div>\n"
            "<div class=\"footer\"><a href=\"/book/12/\">目录</a></div>\n</body>\n</html>\n")
            .arg(title, body);
    return encodeAs(html, "GBK");
}

FixtureBook::FixtureBook()
{
    const QString contents = QStringLiteral(
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"gbk\" "
        "/>\n<title>雪中悍刀行最新章节列表</title>\n</head>\n<body>\n"
        "<div id=\"info\">\n  <h1>雪中悍刀行</h1>\n  <p>作&nbsp;&nbsp;者：烽火戏诸侯</p>\n</div>\n"
        "<div id=\"list\">\n<dl>\n"
        "  <dt>《雪中悍刀行》最新章节</dt>\n"
        "  <dd><a href=\"3.html\">第三章 白狐儿脸</a></dd>\n"
        "  <dd><a href=\"2.html\">第二章 老黄</a></dd>\n"
        "  <dt>《雪中悍刀行》正文</dt>\n"
        "  <dd><a href=\"1.html\">第一章 小二上酒</a></dd>\n"
        "  <dd><a href=\"2.html\">第二章 老黄</a></dd>\n"
        "  <dd><a href=\"3.html\">第三章 白狐儿脸</a></dd>\n"
        "  <dd><a href=\"/book/12/9.html\">第四章 此页不存在</a></dd>\n"
        "</dl>\n</div>\n</body>\n</html>\n");
    server.setRoute(QStringLiteral("/book/12/"), 200, encodeAs(contents, "GBK"), "text/html");

    const QString nb = QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;");
    // Chapter 1: one page, an advert line in the middle.
    server.setRoute(QStringLiteral("/book/12/1.html"), 200,
                    chapterPage(QStringLiteral("第一章 小二上酒"),
                                nb + QStringLiteral("春秋八国，硝烟散尽。<br />\n<br />\n") + nb +
                                    QStringLiteral("本站网址：www.example.com，最快更新！<br />\n<br />\n") +
                                    nb + QStringLiteral("徐凤年骑马回城。")));
    // Chapter 2: three pages, _2 and _3.
    server.setRoute(QStringLiteral("/book/12/2.html"), 200,
                    chapterPage(QStringLiteral("第二章 老黄"),
                                nb + QStringLiteral("老黄牵马，第一页正文。<br /><br />")));
    server.setRoute(
        QStringLiteral("/book/12/2_2.html"), 200,
        chapterPage(QStringLiteral("第二章 老黄"), nb + QStringLiteral("第二页：剑匣背在身后。")));
    server.setRoute(
        QStringLiteral("/book/12/2_3.html"), 200,
        chapterPage(QStringLiteral("第二章 老黄"), nb + QStringLiteral("第三页，&lt;完&gt; &amp; 续。")));
    // Chapter 3: two pages only; its third page does not exist.
    server.setRoute(
        QStringLiteral("/book/12/3.html"), 200,
        chapterPage(QStringLiteral("第三章 白狐儿脸"), nb + QStringLiteral("白狐儿脸，第一页。")));
    server.setRoute(QStringLiteral("/book/12/3_2.html"), 200,
                    chapterPage(QStringLiteral("第三章 白狐儿脸"), nb + QStringLiteral("第二页。")));
    server.setFallback([](const TestRequest &) {
        TestRoute r;
        r.status = 404;
        r.body = "<html><head><title>404 Not Found</title></head><body><h1>404 Not Found</h1></body></html>";
        return r;
    });
}

} // namespace tess::test
