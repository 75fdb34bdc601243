#pragma once
// Page 4 of the wizard: the text test view, and the tool panel (trimming, line cuts, adverts)
// that shares its place with the step note.

#include "wizard/wizardrules.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace tess::wizard {

class LooseSpinBox;

class TextTestPage final : public QWidget {
    Q_OBJECT
public:
    TextTestPage(const std::function<int()> &tipSeconds, QWidget *parent = nullptr);

    void readRules(WizardRules &rules) const;
    void writeRules(const WizardRules &rules);
    // Fills the view (cleared first); every "浏览" button opens its page's link.
    void showTest(const QList<StyledPiece> &pieces);
    // Swaps the step note and the tool panel; true when the panel is shown now.
    bool onChangeTextPanel();
    void onSetDeleteLines(LooseSpinBox *box);

    QTextEdit *ctrl_view = nullptr;
    QPushButton *ctrl_tool = nullptr;
    QPushButton *ctrl_refresh = nullptr;
    QLabel *ctrl_note = nullptr;
    QWidget *ctrl_panel = nullptr;
    QComboBox *ctrl_trim = nullptr;
    LooseSpinBox *ctrl_ahead = nullptr;
    LooseSpinBox *ctrl_behind = nullptr;
    QComboBox *ctrl_ad1 = nullptr;
    QLineEdit *ctrl_ad2 = nullptr;
    QCheckBox *ctrl_adRegular = nullptr;
    // The "浏览" buttons of the latest test, in page order.
    QList<QPushButton *> browseButtons() const { return m_browse; }

signals:
    void browseRequested(const QString &url);

private:
    QList<QPushButton *> m_browse;
};

} // namespace tess::wizard
