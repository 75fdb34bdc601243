#pragma once
// A small GBK novel site on the test server: a contents page whose book name sits in an h1, four
// chapter links (the last one missing), a chapter of three pages, and a chapter whose second page
// of three cannot be fetched.

#include "support/testserver.h"

#include <QString>

namespace tess::test {

class FixtureSite {
public:
    FixtureSite();
    bool start() { return server.start(); }
    QString contentsUrl() const { return server.url(QStringLiteral("/book/7/")); }
    QString chapterUrl(const QString &page) const { return server.url(QStringLiteral("/book/7/") + page); }

    TestServer server;
};

QByteArray gbk(const QString &text);

} // namespace tess::test
