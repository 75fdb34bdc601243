// The resolve, domain and fetch subcommands of the built tessarine-cli.

#include "samples.h"
#include "support/clirun.h"
#include "support/testserver.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tess::test;

namespace {

CliRun cli(const QStringList &arguments)
{
    // A temporary program folder, so nothing is written beside the built executable.
    static QTemporaryDir home;
    return runCli(home.path(), arguments, 30000);
}

TEST(CliWeb, ResolveAndDomain)
{
    CliRun r = cli({QStringLiteral("resolve"), QStringLiteral("456.html"),
                    QStringLiteral("https://H/book/123/index.html")});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, QStringLiteral("https://H/book/123/456.html\n"));
    r = cli({QStringLiteral("resolve"), QStringLiteral("/"), QStringLiteral("https://H/book/123/")});
    EXPECT_EQ(r.out, QStringLiteral("https://H\n"));
    r = cli({QStringLiteral("domain"), QStringLiteral("HTTP://H:8080/x")});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, QStringLiteral("HTTP://H:8080\n"));
    r = cli({QStringLiteral("domain"), QStringLiteral("HTTP://H:8080/x"), QStringLiteral("--host-only")});
    EXPECT_EQ(r.out, QStringLiteral("H:8080\n"));
}

TEST(CliWeb, UsageErrorsExitWithTwoAndOneLine)
{
    const QList<QStringList> wrong = {
        {QStringLiteral("resolve"), QStringLiteral("only-one")},
        {QStringLiteral("domain")},
        {QStringLiteral("domain"), QStringLiteral("a"), QStringLiteral("--no-such-option")},
        {QStringLiteral("fetch"), QStringLiteral("http://127.0.0.1/"), QStringLiteral("--timeout"),
         QStringLiteral("soon")},
        {QStringLiteral("fetch"), QStringLiteral("http://127.0.0.1/"), QStringLiteral("--try"),
         QStringLiteral("-1")},
    };
    for (const QStringList &args : wrong) {
        const CliRun r = cli(args);
        EXPECT_EQ(r.code, 2) << args.join(u' ').toStdString();
        EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST(CliWeb, FetchPrintsTheDecodedPage)
{
    TestServer server;
    ASSERT_TRUE(server.start());
    const QString page = chinesePage();
    server.setRoute(QStringLiteral("/gbk"), 200, encoded(page, "GBK"));
    server.setRoute(QStringLiteral("/missing"), 404, "<p>gone</p>");

    CliRun r = cli({QStringLiteral("fetch"), server.url(QStringLiteral("/gbk"))});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, page);
    EXPECT_TRUE(r.err.contains(QLatin1String("GB18030"))) << r.err.toStdString();

    r = cli({QStringLiteral("fetch"), server.url(QStringLiteral("/gbk")), QStringLiteral("--code"),
             QStringLiteral("UTF-8")});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.contains(QChar(0xFFFD)));

    r = cli({QStringLiteral("fetch"), server.url(QStringLiteral("/missing"))});
    EXPECT_EQ(r.code, 1); // the body still goes to stdout, the status to stderr
    EXPECT_EQ(r.out, QStringLiteral("<p>gone</p>"));
    EXPECT_TRUE(r.err.contains(QLatin1String("HTTP 404"))) << r.err.toStdString();

    // libcurl's failures in Chinese, its own words kept in parentheses.
    server.setRedirect(QStringLiteral("/loop"), QStringLiteral("/loop"));
    r = cli({QStringLiteral("fetch"), server.url(QStringLiteral("/loop")), QStringLiteral("--try"), QStringLiteral("0")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("重定向次数过多（"))) << r.err.toStdString();

    const QString gone = server.url(QStringLiteral("/x"));
    server.stop();
    r = cli({QStringLiteral("fetch"), gone, QStringLiteral("--timeout"), QStringLiteral("1"),
             QStringLiteral("--try"), QStringLiteral("1")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(r.err.count(u'\n'), 3) << r.err.toStdString(); // two attempts and the reason
    EXPECT_TRUE(r.err.contains(QStringLiteral("无法连接到服务器（"))) << r.err.toStdString();
}

} // namespace
