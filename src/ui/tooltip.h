#pragma once
// Tooltips that open right above their control, sized from the text's character counts, and
// close by themselves after a time.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

class QTextEdit;
class QTimer;
class QWidget;

namespace tess {

class ToolTip final : public QObject {
    Q_OBJECT
public:
    // `time` in milliseconds.
    explicit ToolTip(QWidget *widget, QWidget *parent = nullptr, int time = 8000);
    ~ToolTip() override;

    // Opens the tip for `text` unless it is already open or the text is empty.
    void showtip(const QString &text);
    // Closes the tip window if one is open.
    void hidetip();
    void setTime(int milliseconds) { m_time = milliseconds; }

    QWidget *widget() const { return m_widget; }
    QWidget *parentWindow() const { return m_parent; }
    // The tip window while it is open, else nullptr.
    QWidget *tipwindow() const { return m_tipwindow; }
    int time() const { return m_time; }
    QString text() const { return m_text; }

private:
    QPointer<QWidget> m_widget;
    QPointer<QWidget> m_parent;
    QPointer<QWidget> m_tipwindow;
    QTimer *m_timer = nullptr;
    int m_time = 8000;
    QString m_text;
};

// Attaches a tooltip to a control: when the pointer enters, the tip's time becomes
// `tipSeconds()` × 1000 and it opens; when the pointer leaves it closes. The control's own Qt
// tooltip is not used. The ToolTip is owned by the control.
ToolTip *createToolTip(QWidget *control, const QString &text, std::function<int()> tipSeconds);

// Where a tip of `size` opens for `control` (global coordinates): right above it, or right below
// it when above it would hide a button of another row and below it would not.
QRect tipGeometry(const QWidget *control, const QSize &size);

// The text field inside an open tip window (for tests), or nullptr.
QTextEdit *tipTextField(QWidget *tipwindow);

} // namespace tess
