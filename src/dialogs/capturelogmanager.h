#pragma once
// The capture history window: every task ever created, its state, search and deletion.

#include "dialogs/capturelog.h"

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLineEdit;
class QMenu;
class QTextEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tess {

class captureLogManager final : public QDialog {
    Q_OBJECT
public:
    explicit captureLogManager(QWidget *parent = nullptr, int tipTime = 8);

    // Asked to open the run window of a task; called after this window has closed.
    std::function<void(qint64 taskId)> openTaskWindow;

    // Runs the window until it is closed, then hands on a task to reopen.
    void showWindow();

    // Row roles of column 0.
    static constexpr int kLogIdRole = Qt::UserRole + 1;
    static constexpr int kStateIconRole = Qt::UserRole + 2;
    // Hidden columns.
    static constexpr int kUrlColumn = 6;
    static constexpr int kTaskIdColumn = 7;

    // Commands (also reached by tests).
    void onRefreshLogs(const std::optional<QList<qint64>> &ids = std::nullopt);
    void onChangeItem();
    void onSearchKeyword();
    void onDeleteLogs(bool all = false);
    void onOpenTaskWindwo();
    // 0 site home, 1 open contents link, 2 copy contents link, 3 open save folder.
    void onItemOperation(int operation);
    // Right click at a point of the list's viewport: selects the row there (or nothing) and
    // gives the menu with its entries ready.
    QMenu *prepareMenuAt(const QPoint &viewportPos);

    // The task to reopen once the window has closed (0: none).
    qint64 reopenTaskId() const { return m_reopenTaskId; }

    QTreeWidget *ctrl_treeLogs = nullptr;
    QTextEdit *ctrl_textDetails = nullptr;
    QLineEdit *ctrl_entryKeyword = nullptr;
    QToolButton *ctrl_btnRefresh = nullptr;
    QToolButton *ctrl_btnDelete = nullptr;
    QToolButton *ctrl_btnClean = nullptr;
    QToolButton *ctrl_btnSearch = nullptr;
    QMenu *ctrl_popMenu = nullptr;

    static qint64 rowLogId(const QTreeWidgetItem *item);
    static LogRecord rowRecord(const QTreeWidgetItem *item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void initUI();
    void initToolbar(QHBoxLayout *bar);
    void initPopMenu();
    void setStatus(const QString &text);
    QIcon stateIcon(const QString &name);
    QToolButton *toolButton(const QString &label, const QString &picture, const QString &tip);
    QWidget *detailButton(const QString &label, std::function<void()> action);
    QTreeWidgetItem *currentRow() const;

    int m_tipTime = 8;
    qint64 m_reopenTaskId = 0;
    QHash<QString, QIcon> m_icons;
};

} // namespace tess
