#include "ui/windowplace.h"

#include "base/programfolder.h"

#include <QEvent>
#include <QSettings>
#include <QWidget>

namespace tess {

const QString STR_WINDOW_PLACES_FILE = QStringLiteral("windows.ini");

namespace {

bool g_kept = false;

QString placeKey(const QString &name) { return QStringLiteral("windows/%1").arg(name); }

// Stores the window's place whenever it is hidden (a dialog's done() hides it, as does closing).
class PlaceKeeper final : public QObject {
public:
    PlaceKeeper(QWidget *window, QString name) : QObject(window), m_window(window), m_name(std::move(name)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Hide && windowPlacesKept() && m_window->isWindow()) {
            QSettings file(programPath(STR_WINDOW_PLACES_FILE), QSettings::IniFormat);
            file.setValue(placeKey(m_name), m_window->saveGeometry());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
    QString m_name;
};

} // namespace

void setWindowPlacesKept(bool kept) { g_kept = kept; }
bool windowPlacesKept() { return g_kept; }

void keepWindowPlace(QWidget *window, const QSize &least, const QString &name)
{
    window->setMinimumSize(least);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window->resize(least);
    window->installEventFilter(new PlaceKeeper(window, name));
    if (!windowPlacesKept())
        return;
    const QSettings file(programPath(STR_WINDOW_PLACES_FILE), QSettings::IniFormat);
    const QByteArray stored = file.value(placeKey(name)).toByteArray();
    if (stored.isEmpty())
        return;
    // restoreGeometry brings a place on a screen that is gone back onto one.
    if (!window->restoreGeometry(stored))
        return;
    if (window->width() < least.width() || window->height() < least.height())
        window->resize(window->size().expandedTo(least));
}

} // namespace tess
