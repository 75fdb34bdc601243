#pragma once
// Ends a window's busy wait the way a user would, as soon as its panel shows.

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace tess::test {

enum class CancelBy { Button, Escape, CloseBox };
const char *cancelByName(CancelBy how);

// From its making on, watches `window` for the busy wait's panel and cancels the wait by `how`
// (the panel's "取消", Escape, or the window system's close request) once it shows.
class BusyCanceller {
public:
    BusyCanceller(QWidget *window, CancelBy how);
    bool done() const { return m_done; }
    // True when the panel showed at all (with its text).
    QString panelText() const { return m_panelText; }

private:
    QPointer<QWidget> m_window;
    CancelBy m_how;
    QTimer m_timer;
    bool m_done = false;
    QString m_panelText;
};

} // namespace tess::test
