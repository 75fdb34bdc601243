#pragma once
// The About window: logo, name, version, date, the donation note and the download address.

#include <QDialog>

class QLabel;
class QTextEdit;

namespace tess {

class about final : public QDialog {
    Q_OBJECT
public:
    explicit about(QWidget *parent = nullptr);

    // Builds, fills and runs the window until it is closed.
    static void showWindow(QWidget *parent);

    // The download address and its access code (build settings).
    static QString downloadUrl();
    static QString accessCode();

    QTextEdit *note() const { return ctrl_note; }
    QLabel *versionLabel() const { return ctrl_version; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void initUI();
    void setImage();
    void fillNote();

    QLabel *ctrl_logo = nullptr;
    QLabel *ctrl_version = nullptr;
    QLabel *ctrl_qrcode = nullptr;
    QTextEdit *ctrl_note = nullptr;
};

} // namespace tess
