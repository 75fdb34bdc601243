#include "ui/tooltip.h"

#include "ui/markup.h"
#include "ui/status.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFont>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

namespace tess {

ToolTip::ToolTip(QWidget *widget, QWidget *parent, int time)
    : QObject(widget), m_widget(widget), m_parent(parent ? parent : (widget ? widget->window() : nullptr)),
      m_time(time)
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &ToolTip::hidetip);
}

ToolTip::~ToolTip()
{
    if (m_tipwindow)
        delete m_tipwindow.data();
}

QRect tipGeometry(const QWidget *control, const QSize &size)
{
    const QRect own(control->mapToGlobal(QPoint(0, 0)), control->size());
    const QRect above(QPoint(own.left(), own.top() - size.height()), size);
    const QRect below(QPoint(own.left(), own.bottom() + 1), size);
    // The buttons of the window the tip could hide (the control's own row aside).
    const auto covers = [control, &own](const QRect &tip) {
        for (const QAbstractButton *b : control->window()->findChildren<QAbstractButton *>()) {
            if (b == control || !b->isVisible() || !b->isEnabled())
                continue;
            const QRect r(b->mapToGlobal(QPoint(0, 0)), b->size());
            if (r.intersects(tip) && !(r.top() < own.bottom() && r.bottom() > own.top()))
                return true;
        }
        return false;
    };
    if (covers(above) && !covers(below))
        return below;
    return above;
}

void ToolTip::showtip(const QString &text)
{
    m_text = text;
    if (m_tipwindow || text.isEmpty() || !m_widget)
        return;
    const QSize size = tipSize(text);

    // Clicks pass through a tip to what lies under it.
    auto *tip = new QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                         Qt::WindowTransparentForInput);
    tip->setAttribute(Qt::WA_DeleteOnClose);
    tip->setAttribute(Qt::WA_ShowWithoutActivating);
    tip->setAttribute(Qt::WA_TransparentForMouseEvents);
    tip->setObjectName(QStringLiteral("tipwindow"));
    tip->setGeometry(tipGeometry(m_widget, size));

    auto *field = new QTextEdit(tip);
    field->setObjectName(QStringLiteral("tiptext"));
    field->setGeometry(0, 0, size.width(), size.height());
    field->setReadOnly(true);
    field->setFrameShape(QFrame::NoFrame);
    field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field->setLineWrapMode(QTextEdit::NoWrap);
    field->setTextInteractionFlags(Qt::NoTextInteraction);
    field->setStyleSheet(QStringLiteral("QTextEdit { background: #ffffe0; border: 1px solid black; "
                                        "padding-left: 2px; padding-right: 2px; padding-top: 1px; }"));
    field->document()->setDocumentMargin(0);
    // The size comes from character counts (6 px per half-width character, 12 px per line), so
    // the font is held to that grid: 11 px glyphs (a little under 9 points at 96 dpi) on 12 px
    // lines, whatever line spacing the installed CJK font would like.
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(11);
    field->setFont(font);
    QTextCharFormat base;
    base.setFont(font);
    QTextCursor cursor(field->document());
    QTextBlockFormat block;
    block.setLineHeight(12, QTextBlockFormat::FixedHeight);
    cursor.setBlockFormat(block);
    // In a tip a pair of markers must stand on one line.
    insertEmphasisText(cursor, text, false, base);

    m_tipwindow = tip;
    tip->show();
    m_timer->start(std::max(0, m_time));
}

void ToolTip::hidetip()
{
    m_timer->stop();
    if (m_tipwindow) {
        QWidget *tip = m_tipwindow;
        m_tipwindow = nullptr;
        tip->close();
    }
}

namespace {

class TipTrigger final : public QObject {
public:
    TipTrigger(ToolTip *tip, QString text, std::function<int()> seconds)
        : QObject(tip), m_tip(tip), m_text(std::move(text)), m_seconds(std::move(seconds))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Enter:
            // Closing a tip makes Qt send the control another Enter without a Leave; showing
            // the tip again then would flicker endlessly with a time of 0.
            if (m_inside)
                break;
            m_inside = true;
            m_tip->setTime((m_seconds ? m_seconds() : 8) * 1000);
            m_tip->showtip(m_text);
            break;
        case QEvent::Leave:
        case QEvent::Hide:
            m_inside = false;
            m_tip->hidetip();
            break;
        case QEvent::MouseButtonPress:
            m_tip->hidetip();
            break;
        case QEvent::ToolTip:
            return true; // our own tip replaces Qt's
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    ToolTip *m_tip;
    QString m_text;
    std::function<int()> m_seconds;
    bool m_inside = false;
};

} // namespace

ToolTip *createToolTip(QWidget *control, const QString &text, std::function<int()> tipSeconds)
{
    auto *tip = new ToolTip(control, control->window());
    auto *trigger = new TipTrigger(tip, text, std::move(tipSeconds));
    control->installEventFilter(trigger);
    return tip;
}

QTextEdit *tipTextField(QWidget *tipwindow)
{
    return tipwindow ? tipwindow->findChild<QTextEdit *>(QStringLiteral("tiptext")) : nullptr;
}

} // namespace tess
