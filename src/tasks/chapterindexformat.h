#pragma once
// The small dialog of "序号": the number format and its two options.

#include "tasks/chapterlist.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace tess {

class chapterIndexFormat final : public QDialog {
    Q_OBJECT
public:
    explicit chapterIndexFormat(QWidget *parent, int tipTime = 8);

    // "确定": a format without any mark is refused with an error box and the dialog stays.
    void onOK();

    bool isOK = false;
    QString strText;
    int int_chkCleanIndex = 1;
    int int_chkFill0 = 0;

    // What the user confirmed, or nothing.
    std::optional<IndexFormat> result() const;
    // Opens the dialog modally over `parent` and returns what the user confirmed.
    static std::optional<IndexFormat> ask(QWidget *parent, int tipTime = 8);

    QComboBox *ctrl_comboFormat = nullptr;
    QCheckBox *ctrl_chkCleanIndex = nullptr;
    QCheckBox *ctrl_chkFill0 = nullptr;
    QPushButton *ctrl_btnOK = nullptr;
    QPushButton *ctrl_btnCancel = nullptr;

private:
    int m_tipTime;
};

} // namespace tess
