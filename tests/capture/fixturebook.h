#pragma once
// A small novel site on the test web server: a GBK contents page and chapter pages with paging,
// adverts, &nbsp; indentation and br line breaks; pages that do not exist answer 404.

#include "support/testserver.h"

#include <QString>

namespace tess::test {

class FixtureBook {
public:
    FixtureBook();
    bool start() { return server.start(); }
    QString contentsUrl() const { return server.url(QStringLiteral("/book/12/")); }
    QString chapterUrl(int n) const { return server.url(QStringLiteral("/book/12/%1.html").arg(n)); }

    TestServer server;
};

// A chapter page (GBK) whose div#content holds `body` (HTML) between navigation and footer.
QByteArray chapterPage(const QString &title, const QString &body);

} // namespace tess::test
