#pragma once
// The settings dialog: the eight settings of the `setup` table.

#include "dialogs/setuplogic.h"
#include "storage/bookinfo.h"

#include <QDialog>
#include <QList>
#include <QVariantList>
#include <functional>
#include <optional>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tess {

class systemSetup final : public QDialog {
    Q_OBJECT
public:
    explicit systemSetup(QWidget *parent = nullptr, int tipTime = 8);

    // The main window's current [timeout, tries, threads, encoding]; call before showing.
    void receiveSetups(const QVariantList &datas);
    // Takes the confirmed [Timeout, TryTime, Thread, Code, TipTime].
    std::function<void(const QVariantList &values)> receiveDatas;

    // Fills the controls, runs the dialog until it is closed; true when it was confirmed.
    bool showWindow();
    // Fills the controls from the handed-in values and the store (showWindow does it first).
    void initUI_datas();

    // Commands (also reached by tests).
    void OK();
    void onBrowsePath();
    void onSelectSaveModel(int model);
    bool checkSavePath();

    bool isOK() const { return m_isOK; }
    bool confirmed() const { return m_confirmed; }
    // What the controls hold now (spin box texts that are not whole numbers as the opening value).
    SetupValues currentValues() const;

    QSpinBox *ctrl_spinTipTime = nullptr;
    QComboBox *ctrl_comboCode = nullptr;
    QLineEdit *ctrl_entrySavePath = nullptr;
    QPushButton *ctrl_btnBrowse = nullptr;
    QSpinBox *ctrl_spinAutoTry = nullptr;
    QSpinBox *ctrl_spinThread = nullptr;
    QSpinBox *ctrl_spinTimeout = nullptr;
    QSpinBox *ctrl_spinTry = nullptr;
    QButtonGroup *ctrl_groupSaveModel = nullptr;
    // The output options of new tasks as the dialog holds them; asked with askBook.
    const BookInfo &bookDefaults() const { return m_bookDefaults; }
    void onEditBookDefaults();
    std::function<std::optional<BookInfo>(QWidget *parent, const BookInfo &info)> askBook;
    QPushButton *ctrl_btnBook = nullptr;
    QPushButton *ctrl_btnOK = nullptr;
    QPushButton *ctrl_btnCancel = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void initUI();
    void markChanged() { m_isOK = false; }
    void setSaveModel(int model);
    void showValues(const SetupValues &values);
    int tipSeconds() const { return m_tipTime; }

    int m_tipTime = 8;
    QVariantList m_mainValues;
    SetupValues m_opened; // what the dialog showed when it opened
    bool m_isOK = true;
    bool m_confirmed = false;
    bool m_closing = false;
    bool m_checking = false;
    bool m_filling = false;
    BookInfo m_bookDefaults; // the output options of new tasks, saved with OK
    bool m_bookChanged = false;
};

} // namespace tess
