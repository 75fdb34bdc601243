#include "web/url.h"

#include <gtest/gtest.h>

using namespace tess;

namespace {

struct Resolution {
    const char *base;
    const char *link;
    const char *result;
};

// H and G stand for host names.
const Resolution kResolutions[] = {
    {"https://H/book/123/", "456.html", "https://H/book/123/456.html"},
    {"https://H/book/123/index.html", "456.html", "https://H/book/123/456.html"},
    {"https://H/book/123", "456.html", "https://H/book/123/456.html"},
    {"http://H/b/5.php", "a/b.htm", "http://H/b/a/b.htm"},
    // A page with a query or a suffix in capitals is a page: its folder is the base.
    {"https://H/read.aspx?id=5", "456.html", "https://H/456.html"},
    {"https://H/a/b.HTML", "c.html", "https://H/a/c.html"},
    {"https://H/book/123/", "/book/9/1.html", "https://H/book/9/1.html"},
    {"https://H/book/123/", "/", "https://H"},
    {"https://H/book/123/", "//G/x/1.html", "https://G/x/1.html"},
    {"H/book/", "//G/x/1.html", "http://G/x/1.html"},
    {"https://H/book/", "m.G.com/b/1.html", "https://m.G.com/b/1.html"},
    // Dot segments are resolved as a browser does.
    {"https://H/book/123/", "../1.html", "https://H/book/1.html"},
    {"https://H/book/123/", "./1.html", "https://H/book/123/1.html"},
    {"https://H/book/", "HTTP://G/a", "HTTP://G/a"},
    // Further cases of the same rules.
    {"https://H/book/", "", ""},
    {"https://H/x//", "1.html", "https://H/x//1.html"},    // one of the two slashes stays
    {"HTTPS://H/book/", "//G/1.html", "HTTPS://G/1.html"}, // the base's scheme as written
    {"HTTPS://H/book/", "w.G.com/1.html", "HTTPS://w.G.com/1.html"},
    {"HTTP://H/book/", "/a/1.html", "HTTP://H/a/1.html"},
    {"https://H/book/", "ch.1.html", "https://H/book/ch.1.html"}, // a page name, not a host
    {"https://H/book/", "w.G.com/a.b.html", "https://w.G.com/a.b.html"},
    {"https://H/b/index.shtml", "2.html", "https://H/b/2.html"},
    {"https://H/b/Index.JSP", "2.html", "https://H/b/2.html"},
    {"https://H/b/list.php#top", "2.html", "https://H/b/2.html"},
    {"https://H/b/", "../../../1.html", "https://H/1.html"}, // never above the root
    {"https://H/a/b/c/", "../x/./1.html?p=../2", "https://H/a/b/x/1.html?p=../2"},
    {"https://H/a/b/", "/x/../y/1.html", "https://H/y/1.html"},
    {"https://H/a/b.html?id=1", "?id=2", "https://H/a/b.html?id=2"},
    {"https://H/a/b.html", "#n", "https://H/a/b.html#n"},
    {"https://H/a/b.html", "..", "https://H/"},
    {"H/book/", "/a.html", "http://H/a.html"},             // no scheme in the base
    {"H/book/", "w.G.com/1.html", "http://w.G.com/1.html"},
    {"H/book/", "1.html", "H/book/1.html"}, // rule 6 keeps the base as it is
    {"https://H/book/1.html", "?page=2", "https://H/book/1.html?page=2"},
    {"https://H:8080/b/", "/c", "https://H:8080/c"},
    {"https://H/b/", "https://G/x", "https://G/x"},
    {"https://H/b/", "Https://G/x", "Https://G/x"},
};

TEST(Url, ResolvesLinksByTheTextualRules)
{
    for (const Resolution &r : kResolutions) {
        EXPECT_EQ(getWholeURL(QString::fromUtf8(r.link), QString::fromUtf8(r.base)),
                  QString::fromUtf8(r.result))
            << "base " << r.base << " link " << r.link;
    }
}

struct Domain {
    const char *url;
    const char *withScheme;
    const char *hostOnly;
};

const Domain kDomains[] = {
    {"https://H/book/1.html", "https://H", "H"},
    {"HTTP://H:8080/x", "HTTP://H:8080", "H:8080"},
    {"H/a/b", "http://H", "H"},
    {"https://H?x=1/y", "https://H?x=1", "H?x=1"},
    {"https://user@H:81", "https://user@H:81", "user@H:81"},
    {"https://H^x/y", "https://H", "H"},
    {"H", "http://H", "H"},
    {"", "http://", ""},
    {"http:H/x", "", ""}, // "http:" without the two slashes names no host
};

TEST(Url, CutsSchemeAndHost)
{
    for (const Domain &d : kDomains) {
        EXPECT_EQ(getDomainFromeUrl(QString::fromUtf8(d.url), 1), QString::fromUtf8(d.withScheme)) << d.url;
        EXPECT_EQ(getDomainFromeUrl(QString::fromUtf8(d.url), 0), QString::fromUtf8(d.hostOnly)) << d.url;
    }
}

TEST(Url, JoinsBaseAndPath)
{
    const struct {
        const char *base, *path, *result;
    } cases[] = {
        {"https://H/a/", "b", "https://H/a/b"},
        {"https://H/a//", "b", "https://H/a//b"},
        {"https://H/a/i.htm", "b", "https://H/a/b"},
        {"https://H/a/i.asp", "", "https://H/a"},
        {"https://H/a/i.ASP", "b", "https://H/a/i.ASP/b"},
        {"https://H", "", "https://H"},
        {"https://H/a/", "", "https://H/a"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(joinURL(QString::fromUtf8(c.base), QString::fromUtf8(c.path)), QString::fromUtf8(c.result))
            << c.base;
}

TEST(Url, SiteDomainOfAHost)
{
    const struct {
        const char *host, *domain;
    } domains[] = {
        {"www.x.com", "x.com"},
        {"m.x.com", "x.com"},
        {"x.com", "x.com"},
        {"WWW.X.Com.", "x.com"},
        {"a.b.com.cn", "b.com.cn"},
        {"b.com.cn", "b.com.cn"},
        {"www.x.co.uk", "x.co.uk"},
        {"m.book.net.cn", "book.net.cn"},
        {"a.b.c.cn", "c.cn"}, // "b" is no second level: the name is c.cn
        {"a.b.c.io", "c.io"},
        {"localhost", "localhost"},
        {"127.0.0.1", "127.0.0.1"},
        {"10.0.0.1", "10.0.0.1"},
        {"::1", "::1"},
    };
    for (const auto &d : domains)
        EXPECT_EQ(siteDomain(QString::fromUtf8(d.host)), QString::fromUtf8(d.domain)) << d.host;

    const struct {
        const char *a, *b;
        bool same;
    } pairs[] = {
        {"https://www.x.com/b/1.html", "https://m.x.com/b/1_2.html", true},
        {"https://www.x.com/b/1.html", "http://x.com:8080/b/2.html", true},
        {"https://a.b.com.cn/1.html", "https://c.b.com.cn/2.html", true},
        {"https://a.b.com.cn/1.html", "https://a.c.com.cn/2.html", false},
        {"https://www.x.com/b/1.html", "https://www.y.com/b/1.html", false},
        {"http://127.0.0.1:1/a", "http://localhost:1/a", false},
        {"http://127.0.0.1:1/a", "http://127.0.0.2:1/a", false},
        {"https://www.x.com/", "ftp://www.x.com/", false},
        {"https://www.x.com/", "x.com/1.html", false},
    };
    for (const auto &p : pairs) {
        EXPECT_EQ(sameSite(QString::fromUtf8(p.a), QString::fromUtf8(p.b)), p.same) << p.a << " " << p.b;
        EXPECT_EQ(sameSite(QString::fromUtf8(p.b), QString::fromUtf8(p.a)), p.same) << p.b << " " << p.a;
    }
}

} // namespace
