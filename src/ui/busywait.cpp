#include "ui/busywait.h"

#include "web/fetch.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <vector>

namespace tess {

namespace {

int g_waiting = 0;

// The panel shows after this long, so that a page that comes at once does not flash it.
constexpr int INT_PANEL_DELAY_MS = 250;

// Helper threads of cancelled works that have not ended yet. They end soon (their fetches stop
// at the next progress report); the program waits for them when it quits.
std::vector<QThread *> &leftRunning()
{
    static std::vector<QThread *> threads;
    return threads;
}

void waitForLeftRunning()
{
    for (QThread *thread : leftRunning()) {
        thread->wait();
        delete thread;
    }
    leftRunning().clear();
}

void leaveRunning(QThread *thread)
{
    static bool registered = false;
    if (!registered) {
        qAddPostRoutine(waitForLeftRunning);
        registered = true;
    }
    leftRunning().push_back(thread);
    QObject::connect(thread, &QThread::finished, qApp, [thread] {
        auto &threads = leftRunning();
        const auto it = std::find(threads.begin(), threads.end(), thread);
        if (it != threads.end()) {
            threads.erase(it);
            thread->deleteLater();
        }
    });
}

bool isInputEvent(QEvent::Type type)
{
    switch (type) {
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
        return true;
    default:
        return false;
    }
}

// Drops input except to the panel, turns Escape and the close box into a cancel, and keeps
// every window open.
class BusyFilter final : public QObject {
public:
    BusyFilter(QWidget *window, QWidget *panel, std::function<void()> cancel)
        : m_window(window), m_panel(panel), m_cancel(std::move(cancel))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Close) {
            // The close box: the window system's request reaches the window's QWindow first (as
            // does QWidget::close of a shown window). The waiting window's cancels the wait.
            if (watched->isWindowType() && event->spontaneous()) {
                if (m_window && watched == m_window->window()->windowHandle())
                    m_cancel();
                event->ignore();
                return true;
            }
            if (!watched->isWidgetType() || !static_cast<QWidget *>(watched)->isWindow())
                return false;
            // The program closes its tips as it likes.
            if (static_cast<QWidget *>(watched)->windowType() == Qt::ToolTip)
                return false;
            event->ignore();
            return true;
        }
        if (!isInputEvent(type))
            return false;
        if (type == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            m_cancel();
            return true;
        }
        if (onPanel(watched))
            return false;
        return watched->isWidgetType() || watched->isWindowType();
    }

private:
    bool onPanel(QObject *watched) const
    {
        if (!m_panel || !m_panel->isVisible())
            return false;
        if (watched->isWindowType())
            return watched == m_panel->window()->windowHandle();
        if (!watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        return widget == m_panel || m_panel->isAncestorOf(widget);
    }

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_panel;
    std::function<void()> m_cancel;
};

QFrame *makePanel(QWidget *window, const QString &what)
{
    auto *panel = new QFrame(window);
    panel->setObjectName(QString::fromLatin1(STR_BUSY_PANEL_NAME));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(10, 6, 6, 6);
    auto *label = new QLabel(what, panel);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    row->addWidget(label, 1);
    auto *cancel = new QPushButton(QStringLiteral("取消"), panel);
    cancel->setObjectName(QString::fromLatin1(STR_BUSY_CANCEL_NAME));
    cancel->setCursor(Qt::ArrowCursor);
    cancel->setAutoDefault(false);
    row->addWidget(cancel);
    const int width = qMin(window->width() - 20, qMax(260, panel->sizeHint().width()));
    panel->resize(width, panel->heightForWidth(width) > 0 ? panel->heightForWidth(width) : panel->sizeHint().height());
    panel->move((window->width() - panel->width()) / 2, (window->height() - panel->height()) / 2);
    panel->hide();
    return panel;
}

} // namespace

bool isBusyWaiting() { return g_waiting > 0; }

bool runBusyWork(QWidget *window, const QString &what, std::function<void()> work)
{
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    QThread *thread = QThread::create([cancelled, work = std::move(work)] {
        const FetchCancelScope scope(cancelled);
        work();
    });
    QEventLoop loop;
    bool ended = false;
    QObject::connect(thread, &QThread::finished, &loop, [&ended, &loop] {
        ended = true;
        loop.quit();
    });
    const auto cancel = [cancelled, &loop] {
        cancelled->store(true);
        loop.quit();
    };

    QPointer<QFrame> panel = window ? makePanel(window, what) : nullptr;
    if (panel)
        QObject::connect(panel->findChild<QPushButton *>(QString::fromLatin1(STR_BUSY_CANCEL_NAME)), &QPushButton::clicked,
                         &loop, cancel);
    QTimer showPanel;
    showPanel.setSingleShot(true);
    QObject::connect(&showPanel, &QTimer::timeout, &loop, [panel] {
        if (panel && panel->parentWidget()->isVisible()) {
            panel->show();
            panel->raise();
        }
    });
    BusyFilter filter(window, panel, cancel);
    qApp->installEventFilter(&filter);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    ++g_waiting;
    thread->start();
    showPanel.start(INT_PANEL_DELAY_MS);
    loop.exec(); // the finished signal is queued to this thread, so it cannot be missed
    --g_waiting;
    QApplication::restoreOverrideCursor();
    qApp->removeEventFilter(&filter);
    delete panel.data();

    if (ended && !cancelled->load()) {
        thread->wait();
        delete thread;
        return true;
    }
    // Cancelled: the page stays as it was; the work's end is not awaited.
    cancelled->store(true);
    if (thread->isFinished()) {
        thread->wait();
        delete thread;
    } else {
        leaveRunning(thread);
    }
    return false;
}

} // namespace tess
