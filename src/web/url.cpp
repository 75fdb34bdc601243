// Making links absolute by textual rules. Callers depend on exactly these results, also where
// they differ from the standard resolution of relative references.

#include "web/url.h"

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
    if (url.startsWith(u'/'))
        return joinURL(getDomainFromeUrl(baseURL), url.mid(1));
    if (url.count(u'.') >= 2)
        return schemeOf(baseURL) + url;
    return joinURL(baseURL, url);
}

} // namespace tess
