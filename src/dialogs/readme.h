#pragma once
// The readme shown at start-up and the help text, with their simple formatting.

#include <QDialog>

class QCheckBox;
class QTextEdit;

namespace tess {

class readme final : public QDialog {
    Q_OBJECT
public:
    static constexpr int INT_WINDOW_WIDTH = 720;
    static constexpr int INT_WINDOW_HEIGHT = 520;

    // help = 0: the readme, with the check box that retires it; 1: the help text.
    explicit readme(QWidget *parent = nullptr, int help = 0);

    // Builds, fills and runs the window until it is closed. The readme opens only while its file
    // exists; a missing help file is reported in an error box.
    static void showWindow(QWidget *parent, int help = 0);

    // Fills the window and runs it (returns at once when there is nothing to show).
    void show();
    // Reads the file again and shows it anew (F5).
    void showContent();

    // The file this window shows.
    QString filePath() const;
    QTextEdit *textArea() const { return ctrl_text; }
    QCheckBox *noMoreCheck() const { return ctrl_chkNoMore; }

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void initUI();

    int m_help = 0;
    QTextEdit *ctrl_text = nullptr;
    QCheckBox *ctrl_chkNoMore = nullptr;
};

} // namespace tess
