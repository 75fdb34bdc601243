#include "demobook.h"

#include "web/fetch.h"

#include <QRegularExpression>
#include <QStringList>

namespace tess::demo {

const char *const DEMO_ADVERT_PAGE1 = "本站网址：www.qingyun-demo.com，手机请访问 m.qingyun-demo.com，最快更新！";
const char *const DEMO_ADVERT_PAGE2 = "（请记住本站：青云书屋，无弹窗免费阅读）";

namespace {

QString chineseNumber(int n)
{
    static const QString digits = QStringLiteral("零一二三四五六七八九");
    if (n < 10)
        return digits.at(n);
    if (n < 20)
        return QStringLiteral("十") + (n % 10 ? QString(digits.at(n % 10)) : QString());
    if (n < 100)
        return QString(digits.at(n / 10)) + QStringLiteral("十") + (n % 10 ? QString(digits.at(n % 10)) : QString());
    const QString hundreds = QString(digits.at(n / 100)) + QStringLiteral("百");
    const int rest = n % 100;
    if (rest == 0)
        return hundreds;
    if (rest < 10)
        return hundreds + QStringLiteral("零") + digits.at(rest);
    if (rest < 20)
        return hundreds + QStringLiteral("一") + chineseNumber(rest);
    return hundreds + chineseNumber(rest);
}

const QStringList &titleWords()
{
    static const QStringList words = {
        QStringLiteral("初入山门"), QStringLiteral("夜渡寒江"), QStringLiteral("古井藏剑"), QStringLiteral("雨打芭蕉"),
        QStringLiteral("山下来客"), QStringLiteral("灯下抄经"), QStringLiteral("一剑西来"), QStringLiteral("旧事重提"),
        QStringLiteral("松风明月"), QStringLiteral("雪落青石"), QStringLiteral("渡口相逢"), QStringLiteral("长夜将尽"),
    };
    return words;
}

const QStringList &sentences()
{
    static const QStringList list = {
        QStringLiteral("山道上的雾气还没有散尽，少年背着竹篓，一步一步往上走。"),
        QStringLiteral("远处传来钟声，一声比一声沉，仿佛从很久以前一直敲到了今天。"),
        QStringLiteral("老道士坐在门槛上，眯着眼睛看他，半晌才说了一句：“来了就好。”"),
        QStringLiteral("江面上起了风，渡船摇摇晃晃，船夫却唱起了一支谁也听不懂的歌。"),
        QStringLiteral("他把那柄旧剑擦了又擦，剑身上的锈迹却像是长在了骨头里。"),
        QStringLiteral("夜里下起了雨，檐下的灯笼被打湿了半边，光也暗了下去。"),
        QStringLiteral("“你可知道，这座山上，为何只有一口井？”师兄忽然问道。"),
        QStringLiteral("石阶尽头站着一个穿青衣的女子，手里提着一盏没有点亮的灯。"),
    };
    return list;
}

// Paragraphs of one page of chapter n: indented with four no-break spaces, ended with <br />.
QString paragraphs(int n, int page, const char *advert)
{
    const QString indent = QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;");
    QString html;
    const int count = 6;
    for (int i = 0; i < count; ++i) {
        const QString &s = sentences().at((n * 3 + page * 5 + i) % sentences().size());
        html += indent + s + QStringLiteral("<br />\n<br />\n");
        if (i == 2)
            html += indent + QString::fromUtf8(advert) + QStringLiteral("<br />\n<br />\n");
    }
    html += indent + QStringLiteral("（第%1章第%2页完）").arg(n).arg(page);
    return html;
}

QByteArray gbk(const QString &html)
{
    return encodeText(html, QStringLiteral("GBK")).value_or(QByteArray());
}

QString head(const QString &title)
{
    // No charset declaration: the reader has to guess GBK from the bytes, as with many real sites.
    return QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<title>%1</title>\n"
                          "<style>body{font-family:serif;max-width:46em;margin:auto;line-height:1.8}</style>\n"
                          "</head>\n<body>\n")
        .arg(title);
}

QString contentsPage(const DemoBook &book)
{
    QString html = head(book.name + QStringLiteral("最新章节列表_青云书屋"));
    html += QStringLiteral("<div class=\"nav\"><a href=\"/\">青云书屋</a> &gt; %1</div>\n").arg(book.name);
    html += QStringLiteral("<div id=\"info\">\n  <h1>%1</h1>\n  <p>作&nbsp;&nbsp;者：%2</p>\n  "
                           "<p>最后更新：2026-12-20 21:30</p>\n</div>\n")
                .arg(book.name, book.author);
    html += QStringLiteral("<div id=\"list\">\n<dl>\n  <dt>《%1》最新章节</dt>\n").arg(book.name);
    for (int n = book.chapters; n > book.chapters - book.latest && n >= 1; --n)
        html += QStringLiteral("  <dd><a href=\"%1.html\">%2</a></dd>\n").arg(n).arg(demoChapterTitle(n));
    html += QStringLiteral("  <dt>《%1》正文</dt>\n").arg(book.name);
    for (int n = 1; n <= book.chapters; ++n)
        html += QStringLiteral("  <dd><a href=\"%1.html\">%2</a></dd>\n").arg(n).arg(demoChapterTitle(n));
    html += QStringLiteral("</dl>\n</div>\n<div class=\"footer\">青云书屋 · 演示站点</div>\n</body>\n</html>\n");
    return html;
}

QString chapterPage(const DemoBook &book, int n, int page)
{
    const QString title = demoChapterTitle(n);
    QString html = head(QStringLiteral("%1_%2_青云书屋").arg(title, book.name));
    html += QStringLiteral("<div class=\"nav\"><a href=\"/\">青云书屋</a> &gt; <a href=\"/book/1/\">%1</a></div>\n")
                .arg(book.name);
    html += QStringLiteral("<div class=\"bookname\">\n  <h1>%1</h1>\n</div>\n").arg(title);
    html += QStringLiteral("<div id=\"content\">\n%1\n</div>\n")
                .arg(paragraphs(n, page, page == 1 ? DEMO_ADVERT_PAGE1 : DEMO_ADVERT_PAGE2));
    html += QStringLiteral("<div class=\"bottem\">");
    html += n > 1 || page > 1 ? QStringLiteral("<a href=\"%1\">上一页</a> ").arg(page == 2 ? QStringLiteral("%1.html").arg(n)
                                                                                           : QStringLiteral("%1.html").arg(n - 1))
                              : QString();
    html += QStringLiteral("<a href=\"/book/1/\">目录</a> ");
    if (page == 1)
        html += QStringLiteral("<a href=\"%1_2.html\">下一页</a>").arg(n);
    else if (n < book.chapters)
        html += QStringLiteral("<a href=\"%1.html\">下一章</a>").arg(n + 1);
    html += QStringLiteral("</div>\n</body>\n</html>\n");
    return html;
}

} // namespace

QString demoContentsPath() { return QStringLiteral("/book/1/"); }

QString demoChapterTitle(int n)
{
    return QStringLiteral("第%1章 %2").arg(chineseNumber(n), titleWords().at((n - 1) % titleWords().size()));
}

DemoPage demoPage(const DemoBook &book, const QString &path)
{
    DemoPage page;
    if (path == QLatin1String("/") || path == QLatin1String("/index.html")) {
        page.status = 200;
        page.body = gbk(head(QStringLiteral("青云书屋")) +
                        QStringLiteral("<h1>青云书屋</h1>\n<p><a href=\"/book/1/\">%1</a> 作者：%2</p>\n</body>\n</html>\n")
                            .arg(book.name, book.author));
        return page;
    }
    if (path == demoContentsPath()) {
        page.status = 200;
        page.body = gbk(contentsPage(book));
        return page;
    }
    static const QRegularExpression chapter(QStringLiteral("^/book/1/(\\d{1,6})(_2)?\\.html$"));
    const QRegularExpressionMatch m = chapter.match(path);
    if (m.hasMatch()) {
        const int n = m.captured(1).toInt();
        if (n >= 1 && n <= book.chapters) {
            page.status = 200;
            page.body = gbk(chapterPage(book, n, m.capturedLength(2) > 0 ? 2 : 1));
            return page;
        }
    }
    page.body = "<html><head><title>404 Not Found</title></head><body><h1>404 Not Found</h1></body></html>";
    return page;
}

} // namespace tess::demo
