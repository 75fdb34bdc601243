#include "wizard/pagehelpers.h"

#include "ui/images.h"
#include "ui/look.h"
#include "ui/tooltip.h"
#include "wizard/wizardrules.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tess::wizard {

namespace {

QGroupBox *group(const QString &title, const QString &colour, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    box->setStyleSheet(QStringLiteral("QGroupBox::title { color: %1; }").arg(colour));
    return box;
}

class ChangingTip final : public QObject {
public:
    ChangingTip(QWidget *control, std::function<QString()> text, std::function<int()> seconds)
        : QObject(control), m_tip(new ToolTip(control, control->window())), m_text(std::move(text)),
          m_seconds(std::move(seconds))
    {
        m_tip->setParent(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Enter) {
            m_tip->setTime(m_seconds() * 1000);
            m_tip->showtip(m_text());
        } else if (event->type() == QEvent::Leave) {
            m_tip->hidetip();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    ToolTip *m_tip;
    std::function<QString()> m_text;
    std::function<int()> m_seconds;
};

} // namespace

void changingTip(QWidget *control, const std::function<QString()> &text, const std::function<int()> &seconds)
{
    control->installEventFilter(new ChangingTip(control, text, seconds));
}

QGroupBox *requiredGroup(const QString &title, QWidget *parent) { return group(title, QStringLiteral("red"), parent); }

QGroupBox *optionalGroup(const QString &title, QWidget *parent)
{
    return group(title, QStringLiteral("green"), parent);
}

QPushButton *colouredButton(const QString &text, const QString &colour, QWidget *parent, const QString &image)
{
    auto *button = new QPushButton(text, parent);
    setEnabledTextColour(button, colour);
    if (!image.isEmpty()) {
        loadImage(image, button, true);
        button->setIconSize(QSize(16, 16));
    }
    return button;
}

QLabel *stepNote(const QString &text, QWidget *parent)
{
    auto *note = new QLabel(text, parent);
    note->setWordWrap(true);
    note->setFrameShape(QFrame::StyledPanel);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    note->setStyleSheet(QStringLiteral("QLabel { color: #3333ff; padding: 3px; }"));
    return note;
}

QComboBox *dropDown(const QStringList &entries, bool editable, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setEditable(editable);
    box->addItems(entries);
    return box;
}

void setBoxText(QComboBox *box, const QString &text)
{
    const int index = box->findText(text, Qt::MatchExactly);
    box->setCurrentIndex(index);
    if (index < 0)
        box->setEditText(text);
}

void tip(QWidget *control, const QString &text, const std::function<int()> &seconds)
{
    createToolTip(control, text, seconds);
}

TagRuleRow addTagRuleRow(QHBoxLayout *row, const QStringList &models, QWidget *parent)
{
    TagRuleRow r;
    row->addWidget(new QLabel(QStringLiteral("方式"), parent));
    r.model = dropDown(models, false, parent);
    r.model->setCurrentIndex(3);
    // Every model's name is read whole in the box.
    r.model->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    row->addWidget(r.model);
    auto *tagLabel = new QLabel(QStringLiteral("标签名"), parent);
    row->addWidget(tagLabel);
    r.tagName = dropDown(STRS_COMBOBOX_NAMES, true, parent);
    r.tagName->setCurrentIndex(-1);
    r.tagName->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    r.tagName->setMinimumContentsLength(3);
    row->addWidget(r.tagName);
    auto *attrLabel = new QLabel(QStringLiteral("属性名"), parent);
    row->addWidget(attrLabel);
    r.attrName = dropDown(STRS_COMBOBOX_ATTRIBUTES, true, parent);
    r.attrName->setCurrentIndex(-1);
    r.attrName->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    r.attrName->setMinimumContentsLength(3);
    row->addWidget(r.attrName);
    row->addWidget(new QLabel(QStringLiteral("值"), parent));
    r.value = new QLineEdit(parent);
    r.value->setMinimumWidth(70);
    row->addWidget(r.value, 1);
    r.names = {tagLabel, r.tagName, attrLabel, r.attrName};
    return r;
}

void showNameFields(const QList<QWidget *> &names, bool shown)
{
    for (QWidget *w : names)
        w->setVisible(shown);
}

} // namespace tess::wizard
