#pragma once
// A generated serial novel as small Chinese novel sites serve it: a GBK contents page without a
// charset declaration, a "latest chapters" block that repeats the newest links above the full
// list, the book name in h1, and chapter pages split over two pages ("N.html" and "N_2.html")
// with advert lines in the text. Used by the demo site and by the end-to-end tests.

#include <QByteArray>
#include <QString>

namespace tess::demo {

struct DemoBook {
    int chapters = 60;
    int latest = 9; // links repeated in the latest-chapters block
    QString name = QStringLiteral("青云山异闻录");
    QString author = QStringLiteral("松间客");
};

struct DemoPage {
    int status = 404;
    QByteArray body;
    QByteArray contentType = "text/html";
};

// The path of the contents page ("/book/1/").
QString demoContentsPath();
// The title of chapter n (1-based), e.g. "第十二章 夜渡寒江".
QString demoChapterTitle(int n);
// What the site answers for `path` (without query); 404 for every path it does not have.
DemoPage demoPage(const DemoBook &book, const QString &path);

// The advert lines put into every chapter page; a rule that removes them makes the text clean.
extern const char *const DEMO_ADVERT_PAGE1;
extern const char *const DEMO_ADVERT_PAGE2;

} // namespace tess::demo
