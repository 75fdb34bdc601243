#pragma once
// Making links absolute by the program's own textual rules (deliberately not RFC 3986).

#include <QString>

namespace tess {

QString getWholeURL(const QString &url, const QString &baseURL);
QString getDomainFromeUrl(const QString &url, int hold = 1);
QString joinURL(const QString &url, const QString &path);

} // namespace tess
