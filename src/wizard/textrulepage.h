#pragma once
// Page 3 of the wizard: the chapter text rule, the chapter page encoding and the paging fields.

#include <QSpinBox>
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

// A spin box whose arrows stay within a narrower range than what may be typed: typed values are
// corrected when the box is left, so they must reach the box first.
class LooseSpinBox final : public QSpinBox {
    Q_OBJECT
public:
    LooseSpinBox(int arrowLow, int arrowHigh, QWidget *parent = nullptr);
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;

private:
    int m_low;
    int m_high;
};

class TextRulePage final : public QWidget {
    Q_OBJECT
public:
    TextRulePage(const std::function<int()> &tipSeconds, QWidget *parent = nullptr);

    void readRules(WizardRules &rules) const;
    void writeRules(const WizardRules &rules);
    void onSelectedTextModel();
    void onSetTextPage();
    // The page count box corrected as on leaving it.
    void onSetPageCount();

    QComboBox *ctrl_presets = nullptr;
    QComboBox *ctrl_code = nullptr;
    QPushButton *ctrl_source = nullptr;
    QComboBox *ctrl_model = nullptr;
    QComboBox *ctrl_tagName = nullptr;
    QComboBox *ctrl_attrName = nullptr;
    QLineEdit *ctrl_value = nullptr;
    QPushButton *ctrl_test = nullptr;
    QCheckBox *ctrl_paging = nullptr;
    QComboBox *ctrl_pageModel = nullptr;
    LooseSpinBox *ctrl_pageCount = nullptr;
    QComboBox *ctrl_pageUrl = nullptr;
    QLineEdit *ctrl_pageNext = nullptr; // page model 2: the next-page link texts
    QCheckBox *ctrl_images = nullptr;   // the illustrations of the chapter text are saved
    QLabel *ctrl_note = nullptr;

private:
    QList<QWidget *> m_names; // the tag and attribute names with their labels
};

} // namespace tess::wizard
