#include "support/busycancel.h"

#include "ui/busywait.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>

namespace tess::test {

const char *cancelByName(CancelBy how)
{
    switch (how) {
    case CancelBy::Button: return "the panel's button";
    case CancelBy::Escape: return "Escape";
    case CancelBy::CloseBox: return "the close box";
    }
    return "?";
}

BusyCanceller::BusyCanceller(QWidget *window, CancelBy how) : m_window(window), m_how(how)
{
    m_timer.setInterval(20);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (m_done || !m_window || !isBusyWaiting())
            return;
        auto *panel = m_window->findChild<QWidget *>(QString::fromLatin1(STR_BUSY_PANEL_NAME));
        if (!panel || !panel->isVisible())
            return;
        if (auto *label = panel->findChild<QLabel *>())
            m_panelText = label->text();
        m_done = true;
        m_timer.stop();
        switch (m_how) {
        case CancelBy::Button:
            QTest::mouseClick(panel->findChild<QPushButton *>(QString::fromLatin1(STR_BUSY_CANCEL_NAME)), Qt::LeftButton);
            break;
        case CancelBy::Escape: QTest::keyClick(m_window, Qt::Key_Escape); break;
        case CancelBy::CloseBox:
            // As from the window system: a spontaneous close request.
            m_window->windowHandle()->close();
            break;
        }
    });
    m_timer.start();
}

} // namespace tess::test
