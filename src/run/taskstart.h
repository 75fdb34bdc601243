#pragma once
// The capture run window of one task: output settings, the chapter list, the pass buttons and
// the progress. The work itself is the CaptureScheduler's; this window shows it.

#include "run/runwindowhost.h"
#include "run/scheduler.h"

#include <QDialog>
#include <QHash>
#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace tess {

class ElidedLabel;

inline constexpr int INT_DIALOG_START_WIDTH = 800;
inline constexpr int INT_DIALOG_START_HEIGHT = 600;
extern const QString STR_DIALOG_START_TITLE;
extern const QString STR_TIP_MESSAGE_TEXT;

class TaskStart final : public QDialog {
    Q_OBJECT
public:
    // The columns of the chapter list.
    enum Column { ColSerial = 0, ColName = 1, ColUrl = 2, ColFile = 3, ColSize = 4, ColStatus = 5 };

    // `see` 1: the task was complete when opened (view mode). `autoMode` is the StartMode.
    TaskStart(QWidget *parent, qint64 taskId, int see = 0, int tipTime = 8, int timeout = 15, int _try = 3,
              int autoMode = 0);
    ~TaskStart() override;

    // Calls back into the main window on a reset and when closing after one.
    std::function<void(qint64 id, int complete)> setTaskInfo;
    std::function<void(const QList<qint64> &ids)> refreshTasks;

    // Fills the window, runs it modally and returns when it has finished: isOK.
    bool showWindow();
    // Fills the window from the databases (showWindow does it first).
    bool init_datas();
    bool isOK() const { return m_scheduler.isOK(); }
    bool isFinished() const { return m_finished; }

    CaptureScheduler &scheduler() { return m_scheduler; }

    // Commands (also reachable from tests).
    void onBrowseSavePath();
    // The book information and output options: asked (askBook), stored and used by the output.
    void onEditBookInfo();
    // Writes the output of the finished book again from its chapter files.
    void onRewriteOutput();
    std::function<std::optional<BookInfo>(QWidget *parent, const BookInfo &info)> askBook;
    void onSelectSaveModel(int model);
    // 0 open link, 1 copy link, 2 open file; on the focused row.
    void selectOpeartionAction(int action);
    void onImplementCommand(QTreeWidgetItem *item, int column);
    void onRecapture();
    void onClose();
    // Sets the menu entries' states as when it opens.
    void updatePopMenuStates();

    QLineEdit *ctrl_entrySavePath = nullptr;
    QPushButton *ctrl_btnBrowse = nullptr;
    QComboBox *ctrl_comboSaveModel = nullptr;
    QComboBox *ctrl_comboCode = nullptr;
    ElidedLabel *ctrl_labelBook = nullptr;
    QPushButton *ctrl_btnBook = nullptr;
    QPushButton *ctrl_btnRewrite = nullptr;
    QTreeWidget *ctrl_treeChapters = nullptr;
    QPushButton *ctrl_btnMulti = nullptr;
    QPushButton *ctrl_btnSingle = nullptr;
    QPushButton *ctrl_btnPause = nullptr;
    QPushButton *ctrl_btnClose = nullptr;
    QPushButton *ctrl_btnRedown = nullptr;
    QTextEdit *ctrl_textProgress = nullptr;
    QProgressBar *ctrl_progressBar = nullptr;
    QMenu *ctrl_popMenu = nullptr;
    QList<QAction *> m_menuActions;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void initUI();
    void initPopMenu();
    void connectScheduler();
    void updateControls();
    void setProgressLine(const QString &line);
    void fitSerialColumn();
    void markRow(qint64 chapterId, qint64 size);
    void unmarkRow(QTreeWidgetItem *item);
    QTreeWidgetItem *rowItem(qint64 chapterId) const;
    QList<qint64> selectedChapterIds() const;
    void finishWindow();

    CaptureScheduler m_scheduler;
    qint64 m_taskId;
    int m_tipTime;
    int m_timeout;
    int m_try;
    bool m_loaded = false;
    bool m_filled = false;
    bool m_finished = false;
    bool m_loading = false;
    QString m_baseTitle;
    QHash<qint64, QTreeWidgetItem *> m_items;
};

// Opens the run window of a request modally over `parent`, talking back to `host`; returns isOK.
bool showRunWindow(QWidget *parent, RunWindowHost &host, const RunRequest &request);

} // namespace tess
