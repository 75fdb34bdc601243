#pragma once
// The main window: the task list and its commands.

#include "run/runwindowhost.h"
#include "wizard/wizardhost.h"

#include <QHash>
#include <QIcon>
#include <QMainWindow>
#include <QVariantList>

class QThread;
#include <atomic>
#include <functional>

class QMenu;
class QTextEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tess {

class main final : public QMainWindow, public RunWindowHost, public WizardHost {
    Q_OBJECT
public:
    explicit main(QWidget *parent = nullptr);
    ~main() override;

    // Settings read at start-up and handed to the windows this one opens.
    int tipTime() const { return m_tipTime; }
    int timeout() const { return m_timeout; }
    int tryTime() const { return m_tryTime; }
    int thread() const { return m_thread; }
    QString code() const { return m_code; }

    // Adds a just generated task at the top of the list; with `start` opens its run window.
    void addTaskToMainWindow(qint64 id, bool start = false) override;
    // Opens the run window of a task (view mode when it is complete) and refreshes its row after.
    void openTaskWindow(qint64 id);
    // New settings from the settings dialog: timeout, tries, threads, encoding, tooltip seconds.
    void receiveDatas(const QVariantList &values);
    // The run window reset a task: complete = 0 shows it as not started.
    void setTaskInfo(qint64 id, int complete) override;
    // Refreshes the given rows, or with no ids rebuilds the whole list.
    void refreshTasks(const QList<qint64> &ids = {}) override;

    // Commands of the toolbar, the menu and the keys.
    void onNewTask();
    void onOpenTask();
    void onStartTasks(int startMode, bool all);
    void onRestartTask();
    void onDeleteTask();
    void onRefreshSelected();
    // Reads the selected tasks' contents pages again on a helper thread and appends the chapters
    // published since; the window stays usable and reports per task in the status line.
    void onCheckUpdates();
    bool isCheckingUpdates() const { return m_updateThread != nullptr; }
    void onOpenSavePath();
    void onWebSites();
    void onCaptureLog();
    void onSystemSetup();
    void onHelp();
    void onAbout();

    // Opens the readme when "help/readme.txt" exists (start-up).
    void showReadmeAtStart();

    // How a run window is opened. The opener runs the window modally and returns its isOK.
    using RunRequest = tess::RunRequest;
    using RunWindowOpener = std::function<bool(main &window, const RunRequest &request)>;
    void setRunWindowOpener(RunWindowOpener opener) { m_runWindowOpener = std::move(opener); }

    // For tests and for the windows that talk back to this one.
    QTreeWidget *taskList() const { return ctrl_treeTasks; }
    QTextEdit *statusField() const { return ctrl_textStatus; }
    QMenu *popMenu() const { return ctrl_popMenu; }
    QToolButton *toolButton(const QString &label) const;
    // Sets the menu entries' states as when it opens.
    void updatePopMenuStates();
    // The row of a task, or nullptr.
    QTreeWidgetItem *taskRow(qint64 id) const;
    static qint64 rowTaskId(const QTreeWidgetItem *item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void initUI();
    void initToolbar();
    void initDatas();
    void initPopMenu();
    void showLegend();
    void setStatus(const QString &text, int clear = 1);
    void notAvailable(const QString &windowName);
    void fillRow(QTreeWidgetItem *item, int serial, const QString &name, int chapters, int complete);
    void setRowProgress(QTreeWidgetItem *item, int chapters, int complete);
    QList<qint64> selectedTaskIds() const;
    QIcon statusIcon(const QString &name);
    bool runTask(qint64 id, bool viewMode, int startMode);

    QTreeWidget *ctrl_treeTasks = nullptr;
    QTextEdit *ctrl_textStatus = nullptr;
    QMenu *ctrl_popMenu = nullptr;
    QList<QAction *> m_menuActions;
    QThread *m_updateThread = nullptr;
    std::atomic<bool> m_stopUpdates{false};
    int m_updateReports = 0; // results shown since the check began
    QList<QToolButton *> m_toolButtons;
    RunWindowOpener m_runWindowOpener;
    QHash<QString, QIcon> m_statusIcons;
    int m_tipTime = 8;
    int m_timeout = 15;
    int m_tryTime = 3;
    int m_thread = 10;
    QString m_code;
};

// The program's RunWindowOpener: the run window of the request over the main window.
bool openRunWindow(main &window, const main::RunRequest &request);

} // namespace tess
