#include "support/textfit.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>

namespace tess::test {

namespace {

QString whereOf(const QWidget *w)
{
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        name += QLatin1Char('#') + w->objectName();
    return name + QStringLiteral(" in “") + w->window()->windowTitle() + QStringLiteral("”");
}

int widestLine(const QFontMetrics &fm, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(u'\n'))
        widest = qMax(widest, fm.horizontalAdvance(line));
    return widest;
}

// The room a line edit gives its text (Qt keeps 2 px on each side inside its contents).
QRect lineEditText(const QLineEdit *edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->contentsRect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    QRect r = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins m = edit->textMargins();
    r = r.marginsRemoved(m);
    r.adjust(2, 1, -2, -1);
    return r;
}

void checkLabel(const QLabel *label, QList<CutText> &out)
{
    const QString text = label->text();
    if (text.isEmpty() || !label->pixmap().isNull())
        return;
    const QRect room = label->contentsRect().adjusted(label->margin() + qMax(0, label->indent()), label->margin(),
                                                       -label->margin(), -label->margin());
    if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
        return; // rich text lays itself out
    const QFontMetrics fm(label->font());
    if (label->wordWrap()) {
        const int need = label->heightForWidth(label->width());
        if (need > label->height())
            out.append({whereOf(label), text, need, label->height()});
        return;
    }
    const int need = widestLine(fm, text);
    if (need > room.width())
        out.append({whereOf(label), text, need, room.width()});
}

void checkButton(const QAbstractButton *button, QList<CutText> &out)
{
    const QString text = button->text();
    if (text.isEmpty())
        return;
    const QFontMetrics fm(button->font());
    QString shown = text;
    shown.remove(u'&');
    int need = fm.horizontalAdvance(shown);
    int room = 0;
    if (const auto *push = qobject_cast<const QPushButton *>(button)) {
        QStyleOptionButton option;
        option.initFrom(push);
        option.text = text;
        option.icon = push->icon();
        option.iconSize = push->iconSize();
        room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push).width();
        if (!push->icon().isNull())
            need += push->iconSize().width() + 4;
    } else if (qobject_cast<const QCheckBox *>(button) || qobject_cast<const QRadioButton *>(button)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = text;
        const QStyle::SubElement element = qobject_cast<const QCheckBox *>(button) ? QStyle::SE_CheckBoxContents
                                                                                   : QStyle::SE_RadioButtonContents;
        room = button->style()->subElementRect(element, &option, button).width();
    } else if (const auto *tool = qobject_cast<const QToolButton *>(button)) {
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
            return;
        need = tool->sizeHint().width();
        room = tool->width();
    } else {
        return;
    }
    if (need > room)
        out.append({whereOf(button), text, need, room});
}

// A line edit as low as its font cuts what hangs below the base line.
void checkLineHeight(const QWidget *owner, const QLineEdit *edit, QList<CutText> &out)
{
    const QFontMetrics fm(edit->font());
    const QRect room = lineEditText(edit);
    // A pixel above and below besides: glyphs of some fonts reach a little past their metrics.
    if (fm.height() + 2 > room.height())
        out.append({whereOf(owner) + QStringLiteral(" (height)"), edit->text(), fm.height(), room.height()});
}

void checkLineEdit(const QLineEdit *edit, QList<CutText> &out)
{
    checkLineHeight(edit, edit, out);
    // Typed text may scroll; a placeholder is read whole or not at all.
    if (edit->text().isEmpty() && !edit->placeholderText().isEmpty()) {
        const int need = QFontMetrics(edit->font()).horizontalAdvance(edit->placeholderText());
        const int room = lineEditText(edit).width();
        if (need > room)
            out.append({whereOf(edit) + QStringLiteral(" (placeholder)"), edit->placeholderText(), need, room});
    }
}

void checkComboBox(const QComboBox *box, QList<CutText> &out)
{
    const QFontMetrics fm(box->font());
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    option.currentText = box->currentText();
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
    if (box->isEditable() && box->lineEdit()) {
        checkLineHeight(box, box->lineEdit(), out);
    } else {
        if (fm.height() > field.height())
            out.append({whereOf(box) + QStringLiteral(" (height)"), box->currentText(), fm.height(), field.height()});
        // A chosen entry is shown in the box: it must be read whole there.
        const int need = fm.horizontalAdvance(box->currentText());
        const int room = field.width() - 4;
        if (!box->currentText().isEmpty() && need > room)
            out.append({whereOf(box) + QStringLiteral(" (shown entry)"), box->currentText(), need, room});
    }
    // The entries in the open list: as wide as the box or as the list asks, less its frame and a
    // scroll bar.
    const QAbstractItemView *view = box->view();
    const int listWidth = qMax(box->width(), view->minimumWidth());
    const int scrollBar = box->count() > box->maxVisibleItems() ? box->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    const int room = listWidth - scrollBar - 2 * 4 - 4;
    for (int i = 0; i < box->count(); ++i) {
        const QString entry = box->itemText(i);
        int need = QFontMetrics(view->font()).horizontalAdvance(entry);
        if (!box->itemIcon(i).isNull())
            need += box->iconSize().width() + 4;
        if (need > room)
            out.append({whereOf(box) + QStringLiteral(" (entry %1)").arg(i), entry, need, room});
    }
}

void checkGroupBox(const QGroupBox *box, QList<CutText> &out)
{
    if (box->title().isEmpty())
        return;
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.subControls = QStyle::SC_GroupBoxLabel;
    if (box->isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    const int need = QFontMetrics(box->font()).horizontalAdvance(box->title());
    const int room = box->width() - 16;
    if (need > room)
        out.append({whereOf(box), box->title(), need, room});
}

void checkTabBar(const QTabBar *bar, QList<CutText> &out)
{
    for (int i = 0; i < bar->count(); ++i) {
        int need = QFontMetrics(bar->font()).horizontalAdvance(bar->tabText(i))
                   + bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
        if (!bar->tabIcon(i).isNull())
            need += bar->iconSize().width() + 4;
        const int room = bar->tabRect(i).width();
        if (need > room)
            out.append({whereOf(bar) + QStringLiteral(" (tab %1)").arg(i), bar->tabText(i), need, room});
    }
}

} // namespace

QString CutText::describe() const
{
    return QStringLiteral("%1: “%2” needs %3 px, has %4 px").arg(where, text).arg(need).arg(room);
}

QList<CutText> cutTexts(const QWidget *window)
{
    QList<CutText> out;
    QList<const QWidget *> widgets{window};
    for (const QWidget *w : window->findChildren<QWidget *>())
        widgets.append(w);
    for (const QWidget *w : std::as_const(widgets)) {
        if (!w->isVisibleTo(window) || w->width() <= 0)
            continue;
        // The line edit of a combo box is checked with its box; that of a spin box holds digits,
        // which hang below no line, in the height its style gives.
        if (qobject_cast<const QLineEdit *>(w) &&
            (qobject_cast<const QComboBox *>(w->parentWidget()) || qobject_cast<const QAbstractSpinBox *>(w->parentWidget())))
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(w))
            checkLabel(label, out);
        else if (const auto *button = qobject_cast<const QAbstractButton *>(w))
            checkButton(button, out);
        else if (const auto *box = qobject_cast<const QComboBox *>(w))
            checkComboBox(box, out);
        else if (const auto *edit = qobject_cast<const QLineEdit *>(w))
            checkLineEdit(edit, out);
        else if (const auto *group = qobject_cast<const QGroupBox *>(w))
            checkGroupBox(group, out);
        else if (const auto *bar = qobject_cast<const QTabBar *>(w))
            checkTabBar(bar, out);
    }
    return out;
}

QString describeAll(const QList<CutText> &cuts)
{
    QStringList lines;
    for (const CutText &c : cuts)
        lines << c.describe();
    return lines.join(u'\n');
}

} // namespace tess::test
