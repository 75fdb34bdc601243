#include "fixturesite.h"

#include "web/fetch.h"

namespace tess::test {

QByteArray gbk(const QString &text) { return encodeText(text, QStringLiteral("GBK")).value_or(QByteArray()); }

namespace {

QByteArray page(const QString &title, const QString &body)
{
    return gbk(QStringLiteral("<html><head><title>%1-青云书馆_在线阅读</title></head><body>"
                              "<h1>%1</h1><div id=\"content\">%2</div><div class=\"ad\">广告</div></body></html>")
                   .arg(title, body));
}

} // namespace

FixtureSite::FixtureSite()
{
    server.setRoute(QStringLiteral("/book/7/"), 200,
                    gbk(QStringLiteral("<html><head><title>山河录-青云书馆_在线阅读</title></head><body>"
                                       "<div id=\"info\"><h1>山河录</h1></div><dl>"
                                       "<dd><a href=\"1.html\"> 第一章 出山 </a></dd>"
                                       "<dd><a href=\"2.html\">第二章 下山</a></dd>"
                                       "<dd><a href=\"3.html\">第三章 入城</a></dd>"
                                       "<dd><a href=\"9.html\">第四章 不存在</a></dd>"
                                       "</dl></body></html>")));
    server.setRoute(QStringLiteral("/book/7/1.html"), 200,
                    page(QStringLiteral("第一章 出山"),
                         QStringLiteral("本站首发 www.qingyun.example/ad/123.html<br>少年背剑出山。<br>一路向东。")));
    server.setRoute(QStringLiteral("/book/7/2.html"), 200, page(QStringLiteral("第二章 下山"),
                         QStringLiteral("第一页正文。<br>本站首发 www.qingyun.example/ad/456.html")));
    server.setRoute(QStringLiteral("/book/7/2_2.html"), 200, page(QStringLiteral("第二章 下山"), QStringLiteral("第二页正文。")));
    server.setRoute(QStringLiteral("/book/7/2_3.html"), 200, page(QStringLiteral("第二章 下山"), QStringLiteral("第三页正文。")));
    // Chapter 3: its second page cannot be fetched (the connection breaks off mid-body).
    TestRoute broken;
    broken.body = page(QStringLiteral("第三章 入城"), QStringLiteral("断开的第二页。"));
    broken.closeAfterBytes = 10;
    server.setRoute(QStringLiteral("/book/7/3_2.html"), broken);
    server.setRoute(QStringLiteral("/book/7/3.html"), 200, page(QStringLiteral("第三章 入城"), QStringLiteral("入城第一页。")));
    server.setRoute(QStringLiteral("/book/7/3_3.html"), 200, page(QStringLiteral("第三章 入城"), QStringLiteral("入城第三页。")));
    // Another book of the same site.
    server.setRoute(QStringLiteral("/book/8/"), 200,
                    gbk(QStringLiteral("<html><head><title>长夜-青云书馆</title></head><body><h1>长夜</h1><dl>"
                                       "<dd><a href=\"/book/7/1.html\">第一章 夜</a></dd></dl></body></html>")));
    // A page without a title element.
    server.setRoute(QStringLiteral("/notitle/"), 200, gbk(QStringLiteral("<html><body><dd><a href=\"1.html\">一</a></dd></body></html>")));
    server.setFallback([](const TestRequest &) {
        TestRoute r;
        r.status = 404;
        r.body = "<html><body>404</body></html>";
        return r;
    });
}

} // namespace tess::test
