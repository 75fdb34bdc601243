#pragma once
// Page 1 of the wizard: the contents rule, the book name rule and the contents page encoding.

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tess {
struct WizardRules;
}

namespace tess::wizard {

class DirRulePage final : public QWidget {
    Q_OBJECT
public:
    DirRulePage(const std::function<int()> &tipSeconds, QWidget *parent = nullptr);

    void readRules(WizardRules &rules) const;
    void writeRules(const WizardRules &rules);
    // Enables the fields the chosen model uses; the others keep their text.
    void onSelectedDirModel();
    // The same for the book name rule's model.
    void onSelectedBookModel();

    QComboBox *ctrl_presets = nullptr;
    QComboBox *ctrl_code = nullptr;
    QPushButton *ctrl_source = nullptr;
    QComboBox *ctrl_model = nullptr;
    QComboBox *ctrl_tagName = nullptr;
    QComboBox *ctrl_attrName = nullptr;
    QLineEdit *ctrl_value = nullptr;
    QCheckBox *ctrl_regular = nullptr;
    QComboBox *ctrl_bookModel = nullptr;
    QComboBox *ctrl_bookTag = nullptr;
    QComboBox *ctrl_bookAttr = nullptr;
    QLineEdit *ctrl_bookValue = nullptr;
    QLineEdit *ctrl_dirNext = nullptr; // link text of the next contents page
    QPushButton *ctrl_test = nullptr;
    QLabel *ctrl_note = nullptr;

private:
    QList<QWidget *> m_names;     // the contents rule's tag and attribute names with their labels
    QList<QWidget *> m_bookNames; // the book name rule's
};

// The tag tooltips of both rule pages.
extern const QString STR_TOOLTIP_TAG_MODEL;
extern const QString STR_TOOLTIP_TAG_NAME;
extern const QString STR_TOOLTIP_TAG_ATTRI;
extern const QString STR_TOOLTIP_TAG_VALUE;

} // namespace tess::wizard
