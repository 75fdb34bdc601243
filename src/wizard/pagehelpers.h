#pragma once
// Small builders shared by the wizard's pages: titled groups (red for what must be filled in,
// green for optional tools and results), coloured buttons, step notes and tooltips.

#include <QList>
#include <QString>
#include <functional>

class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tess::wizard {

QGroupBox *requiredGroup(const QString &title, QWidget *parent);
QGroupBox *optionalGroup(const QString &title, QWidget *parent);
// A button whose text has a colour ("#800080" purple, "red", "blue"), optionally with a picture.
QPushButton *colouredButton(const QString &text, const QString &colour, QWidget *parent,
                            const QString &image = QString());
// A framed, left-aligned step note in #3333ff, wrapped to the width of its page.
QLabel *stepNote(const QString &text, QWidget *parent);
// An editable or read-only drop-down with the entries.
QComboBox *dropDown(const QStringList &entries, bool editable, QWidget *parent);
// The first row of a tag rule: "方式" with the given models, "标签名", "属性名" and "值", added to `row`.
struct TagRuleRow {
    QComboBox *model = nullptr;
    QComboBox *tagName = nullptr;
    QComboBox *attrName = nullptr;
    QLineEdit *value = nullptr;
    QList<QWidget *> names; // the tag and attribute names with their labels
};
// A CSS selector rule uses neither name: they are disabled and give their room to the value.
void showNameFields(const QList<QWidget *> &names, bool shown);
TagRuleRow addTagRuleRow(QHBoxLayout *row, const QStringList &models, QWidget *parent);
// Shows a text in an editable drop-down: its entry when one reads the same (so that choosing
// another entry, "自动检测" included, always changes the text), else as typed text.
void setBoxText(QComboBox *box, const QString &text);
// Attaches the program's tooltip; the seconds are read when it opens.
void tip(QWidget *control, const QString &text, const std::function<int()> &seconds);
// The same for a control whose tip changes: the text is read when it opens.
void changingTip(QWidget *control, const std::function<QString()> &text, const std::function<int()> &seconds);

} // namespace tess::wizard
