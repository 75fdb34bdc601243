#include "ui/desktop.h"

#include <QClipboard>
#include <QDir>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

namespace tess {

namespace {
Desktop *g_current = nullptr;
}

Desktop &desktop()
{
    static SystemDesktop system;
    return g_current ? *g_current : system;
}

void setDesktop(Desktop *d) { g_current = d; }

bool SystemDesktop::openUrl(const QString &address) { return QDesktopServices::openUrl(QUrl(address)); }

bool SystemDesktop::openPath(const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

void SystemDesktop::setClipboardText(const QString &text)
{
    if (QClipboard *c = QGuiApplication::clipboard()) {
        c->clear();
        c->setText(text);
    }
}

namespace {

// Addresses come from web pages, which leave blanks, "|" or braces unencoded at times; the
// tolerant parse encodes them.
QUrl webUrl(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return QUrl();
    return url;
}

} // namespace

bool isWebAddress(const QString &address) { return !webUrl(address).isEmpty(); }

bool openWebFromUrl(const QString &address)
{
    const QUrl url = webUrl(address);
    return !url.isEmpty() && desktop().openUrl(url.toString(QUrl::FullyEncoded));
}

bool openFileRelationApp(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    return desktop().openPath(QFileInfo(path).absoluteFilePath());
}

QString browserFailedMessage(const QString &address)
{
    return QStringLiteral("@1未能启动浏览器@1打开链接，可复制后在浏览器中打开：@2%1@2").arg(address);
}

QString folderFailedMessage(const QString &path)
{
    return QStringLiteral("@1未能启动文件管理器@1打开目录，可复制后手动打开：@2%1@2").arg(QDir::toNativeSeparators(path));
}

void setClipboard(const QString &text) { desktop().setClipboardText(text); }

} // namespace tess
