#pragma once
// The small modal window that shows an import section by section and lets the user stop it.
// The operation runs on the window thread and polls `isGo` between its steps;
// progressUpdate1 lets the window process its events so that it is redrawn and "取消" works.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tess {

class progressWindow final : public QDialog {
    Q_OBJECT
public:
    static constexpr int INT_PROGRESSBAR_MAX = 300;

    progressWindow(const QString &strTitle, int count, QWidget *parent = nullptr);

    // Shows step `index` of `count` with its text ("12.50% text"); nothing once stopped.
    void progressUpdate1(int index, const QString &strText);
    // Asks whether to stop; Yes closes the window and clears `isGo`.
    void OnCancel();
    // Closes the window at the end of the operation without asking; harmless when the user has
    // closed it already.
    void finish();

    bool isGo = true;
    bool isShow = true;
    int count = 0;

    QLabel *label() const { return ctrl_label; }
    QProgressBar *bar() const { return ctrl_bar; }
    QPushButton *cancelButton() const { return ctrl_cancel; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    // The stop question; true (and `isGo` cleared) on Yes.
    bool askToStop();

    QLabel *ctrl_label = nullptr;
    QProgressBar *ctrl_bar = nullptr;
    QPushButton *ctrl_cancel = nullptr;
    bool m_finishing = false;
};

} // namespace tess
