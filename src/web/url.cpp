// Making links absolute by textual rules. Callers depend on these results, also where they differ
// from the standard resolution of relative references; only where the textual rules cannot give an
// address that exists (dot segments, a page name taken for a host, a base that is a page with a
// query) is a link resolved as a browser resolves it.

#include "web/url.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <QUrl>

namespace tess {

namespace {

bool startsWithCI(const QString &text, QLatin1String prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

// The leading "http://" or "https://" of an address as written there; "http://" when it has none.
QString schemeOf(const QString &url)
{
    if (startsWithCI(url, QLatin1String("https://")))
        return url.left(8);
    if (startsWithCI(url, QLatin1String("http://")))
        return url.left(7);
    return QStringLiteral("http://");
}

// Suffixes that mark the last part of a path as a page, not a folder.
bool hasPageSuffix(QStringView segment)
{
    static const QLatin1String suffixes[] = {QLatin1String(".html"), QLatin1String(".htm"), QLatin1String(".shtml"),
                                             QLatin1String(".php"),  QLatin1String(".asp"), QLatin1String(".aspx"),
                                             QLatin1String(".jsp")};
    for (const QLatin1String &suffix : suffixes) {
        if (segment.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Length of the path part of a relative reference or path: up to its query or fragment.
qsizetype pathLength(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] != u'?' && text[i] != u'#')
        ++i;
    return i;
}

bool hasDotSegments(QStringView path)
{
    for (const QStringView segment : path.left(pathLength(path)).split(u'/')) {
        if (segment == u"." || segment == u"..")
            return true;
    }
    return false;
}

// Removes "." and ".." segments from an absolute path, as browsers do.
QString removeDotSegments(QStringView path)
{
    QStringList out;
    const QList<QStringView> segments = path.split(u'/');
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QStringView segment = segments[i];
        const bool last = i + 1 == segments.size();
        if (segment == u".") {
            if (last)
                out << QString();
        } else if (segment == u"..") {
            if (out.size() > 1)
                out.removeLast();
            if (last)
                out << QString();
        } else {
            out << segment.toString();
        }
    }
    QString result = out.join(u'/');
    if (!result.startsWith(u'/'))
        result.prepend(u'/');
    return result;
}

// Splits an address into its origin (scheme and host, as written) and the rest.
void splitOrigin(const QString &url, QString &origin, QString &rest)
{
    qsizetype start = 0;
    if (startsWithCI(url, QLatin1String("https://")))
        start = 8;
    else if (startsWithCI(url, QLatin1String("http://")))
        start = 7;
    qsizetype end = start;
    while (end < url.size() && url[end] != u'/' && url[end] != u'?' && url[end] != u'#')
        ++end;
    origin = url.left(end);
    rest = url.mid(end);
}

// Origin followed by a path whose dot segments are removed, with the query and fragment kept.
QString withCleanPath(const QString &origin, const QString &pathAndQuery)
{
    const qsizetype length = pathLength(pathAndQuery);
    return origin + removeDotSegments(QStringView(pathAndQuery).left(length)) + pathAndQuery.mid(length);
}

// A relative link resolved against a base as a browser does.
QString resolveAsBrowser(const QString &link, const QString &baseURL)
{
    QString origin, rest;
    splitOrigin(baseURL, origin, rest);
    const qsizetype fragment = rest.indexOf(u'#');
    const QString withoutFragment = fragment >= 0 ? rest.left(fragment) : rest;
    if (link.startsWith(u'#'))
        return origin + withoutFragment + link;
    const QString path = withoutFragment.left(pathLength(withoutFragment));
    if (link.startsWith(u'?'))
        return origin + (path.isEmpty() ? QStringLiteral("/") : path) + link;
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString folder = slash >= 0 ? path.left(slash + 1) : QStringLiteral("/");
    return withCleanPath(origin, folder + link);
}

// True when the textual join of a relative link onto this base cannot give an address that exists:
// the base is a page (by its suffix, in any case) or carries a query or fragment.
bool baseIsPage(const QString &baseURL)
{
    QString origin, rest;
    splitOrigin(baseURL, origin, rest);
    if (rest.contains(u'?') || rest.contains(u'#'))
        return true;
    const qsizetype slash = rest.lastIndexOf(u'/');
    return slash >= 0 && hasPageSuffix(QStringView(rest).mid(slash + 1));
}

} // namespace

QString getDomainFromeUrl(const QString &url, int hold)
{
    // The host runs up to the first "/" or "^".
    auto hostEnd = [&url](qsizetype from) {
        while (from < url.size() && url[from] != u'/' && url[from] != u'^')
            ++from;
        return from;
    };
    if (startsWithCI(url, QLatin1String("http:")) || startsWithCI(url, QLatin1String("https:"))) {
        const QString scheme = schemeOf(url);
        // "http:" without the two slashes names no host.
        if (!startsWithCI(url, QLatin1String("http://")) && !startsWithCI(url, QLatin1String("https://")))
            return QString();
        const qsizetype end = hostEnd(scheme.size());
        return hold ? url.left(end) : url.mid(scheme.size(), end - scheme.size());
    }
    const QString host = url.left(hostEnd(0));
    return hold ? QStringLiteral("http://") + host : host;
}

QString joinURL(const QString &url, const QString &path)
{
    QString base = url;
    if (base.endsWith(u'/')) {
        base.chop(1);
    } else if (base.endsWith(QLatin1String(".html")) || base.endsWith(QLatin1String(".htm")) ||
               base.endsWith(QLatin1String(".php")) || base.endsWith(QLatin1String(".asp"))) {
        const qsizetype slash = base.lastIndexOf(u'/');
        base = slash >= 0 ? base.left(slash) : QString();
    }
    if (path.isEmpty())
        return base;
    return base + u'/' + path;
}

QString getWholeURL(const QString &url, const QString &baseURL)
{
    if (url.isEmpty())
        return QString();
    if (startsWithCI(url, QLatin1String("http://")) || startsWithCI(url, QLatin1String("https://")))
        return url;
    if (url.startsWith(QLatin1String("//")))
        return schemeOf(baseURL) + url.mid(2);
    if (url.startsWith(u'/')) {
        if (hasDotSegments(url)) {
            QString origin, rest;
            splitOrigin(baseURL, origin, rest);
            return withCleanPath(origin, url);
        }
        return joinURL(getDomainFromeUrl(baseURL), url.mid(1));
    }
    // A link with two dots names a host, unless it begins with a dot segment or its first part
    // is a page name such as "ch.1.html".
    const bool dotSegments = hasDotSegments(url);
    if (url.count(u'.') >= 2 && !dotSegments) {
        const qsizetype slash = url.indexOf(u'/');
        const QStringView first = QStringView(url).left(slash >= 0 ? slash : pathLength(url));
        if (!hasPageSuffix(first))
            return schemeOf(baseURL) + url;
    }
    if (dotSegments || baseIsPage(baseURL))
        return resolveAsBrowser(url, baseURL);
    return joinURL(baseURL, url);
}

QString siteDomain(const QString &host)
{
    QString name = host.trimmed().toLower();
    while (name.endsWith(u'.'))
        name.chop(1);
    if (name.contains(u':') || name.startsWith(u'['))
        return name; // IPv6
    const QStringList labels = name.split(u'.');
    bool numeric = true;
    for (const QString &label : labels) {
        bool ok = false;
        label.toUInt(&ok);
        numeric = numeric && ok;
    }
    if (numeric || labels.size() <= 2)
        return name;
    static const QSet<QString> secondLevels = {
        QStringLiteral("com"), QStringLiteral("net"), QStringLiteral("org"), QStringLiteral("gov"),
        QStringLiteral("edu"), QStringLiteral("ac"),  QStringLiteral("co"),  QStringLiteral("or"),
        QStringLiteral("ne"),  QStringLiteral("go"),  QStringLiteral("mil"), QStringLiteral("info"),
        QStringLiteral("biz"), QStringLiteral("ltd"), QStringLiteral("plc"), QStringLiteral("idv"),
    };
    const qsizetype n = labels.size();
    const bool countrySecond = labels.at(n - 1).size() == 2 && secondLevels.contains(labels.at(n - 2));
    return labels.mid(n - (countrySecond ? 3 : 2)).join(u'.');
}

bool sameSite(const QString &url, const QString &other)
{
    const QUrl a(url.trimmed());
    const QUrl b(other.trimmed());
    const auto web = [](const QUrl &u) {
        return (u.scheme() == QLatin1String("http") || u.scheme() == QLatin1String("https")) && !u.host().isEmpty();
    };
    return web(a) && web(b) && siteDomain(a.host()) == siteDomain(b.host());
}

} // namespace tess
