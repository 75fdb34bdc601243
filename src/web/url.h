#pragma once
// Making links absolute by the program's own textual rules (deliberately not RFC 3986).

#include <QString>

namespace tess {

QString getWholeURL(const QString &url, const QString &baseURL);
QString getDomainFromeUrl(const QString &url, int hold = 1);
QString joinURL(const QString &url, const QString &path);

// The name under which a host's owner registered it: the last two labels ("m.x.com" and
// "www.x.com" give "x.com"), or the last three where the last is a two-letter country code and
// the one before it one of the generic second levels that many country registries hand out
// names under ("a.b.com.cn" gives "b.com.cn", "www.x.co.uk" gives "x.co.uk"). An address (IPv4
// or IPv6) or a name of one or two labels is its own domain. Lower case, without a final dot.
// This is a rule of thumb, not the public suffix list: hosts under a suffix it does not know
// ("a.github.io" and "b.github.io") count as one site.
QString siteDomain(const QString &host);
// True when the addresses are http(s) addresses on hosts of one site domain (ports do not count).
bool sameSite(const QString &url, const QString &other);

} // namespace tess
