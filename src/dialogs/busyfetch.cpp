#include "dialogs/busyfetch.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QWidget>

#include <memory>

namespace tess {

namespace {

int g_waiting = 0;

// Drops user input while a page is awaited, and the close request of the waiting window.
class InputBlocker final : public QObject {
public:
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return watched->isWidgetType() || watched->isWindowType();
        case QEvent::Close:
            // No window closes while a page is awaited: closing the opener would take the waiting
            // window with it.
            if (watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow()) {
                event->ignore();
                return true;
            }
            return false;
        default:
            return false;
        }
    }
};

} // namespace

bool isWaitingForPage() { return g_waiting > 0; }

OptionalResponse fetchWhileBusy(const QString &url, int timeout, int _try)
{
    auto result = std::make_shared<OptionalResponse>();
    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create([result, url, timeout, _try] {
        *result = getHtmlRequests(url, timeout, _try);
    }));
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);

    InputBlocker blocker;
    qApp->installEventFilter(&blocker);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ++g_waiting;
    thread->start();
    // The thread may have finished before the loop runs; the queued quit still arrives.
    loop.exec();
    thread->wait();
    --g_waiting;
    QApplication::restoreOverrideCursor();
    qApp->removeEventFilter(&blocker);
    return *result;
}

} // namespace tess
