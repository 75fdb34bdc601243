#pragma once
// Page 5 of the wizard: the preset site's name and note, and the summary of all rules.

#include <QWidget>
#include <functional>

class QComboBox;
class QTextEdit;

namespace tess {
struct WizardRules;
}

namespace tess::wizard {

class SavePage final : public QWidget {
    Q_OBJECT
public:
    SavePage(const std::function<int()> &tipSeconds, QWidget *parent = nullptr);

    // Replaces the summary by the rules of the wizard for the contents page at `url`.
    void writeAllRuleInfos(const WizardRules &rules, const QString &url);
    // Direct mode: the name and the note are shown only.
    void setReadOnlyInfo(bool readOnly);

    QComboBox *ctrl_name = nullptr;
    QTextEdit *ctrl_note = nullptr;
    QTextEdit *ctrl_summary = nullptr;
};

// Writes the summary into any text field (the chapter list editor shows the same items).
void writeRuleSummary(QTextEdit *field, const WizardRules &rules, const QString &url);

} // namespace tess::wizard
