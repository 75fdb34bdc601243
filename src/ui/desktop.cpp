#include "ui/desktop.h"

#include <QClipboard>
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

bool openWebFromUrl(const QString &address)
{
    // Addresses come from web pages, which leave blanks, "|" or braces unencoded at times;
    // the tolerant parse encodes them. Only web addresses are opened.
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return false;
    return desktop().openUrl(url.toString(QUrl::FullyEncoded));
}

bool openFileRelationApp(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    return desktop().openPath(QFileInfo(path).absoluteFilePath());
}

void setClipboard(const QString &text) { desktop().setClipboardText(text); }

} // namespace tess
