#pragma once
// The chapter list editor: the chapters the rules found on a contents page, cleaned up and stored
// as a new download task. The list commands are in createtask_list.cpp, the task fields, storing
// and the exports in createtask.cpp; the logic they use needs no window (chapterlist.h,
// taskstore.h, taskexport.h).

#include "storage/bookinfo.h"
#include "tasks/chapterlist.h"
#include "tasks/taskeditorhost.h"
#include "ui/bookform.h"

#include <QDialog>
#include <QHash>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tess {

struct TaskContents;

inline constexpr int INT_DIALOG_TASK_WIDTH = 680;
inline constexpr int INT_DIALOG_TASK_HEIGHT = 425;
extern const QString STR_DIALOG_TASK_TITLE;

class createTask final : public QDialog {
    Q_OBJECT
public:
    // `parent` is the wizard; `host` hears of the stored or given-up task (not owned).
    createTask(QWidget *parent, TaskEditorHost *host, const QString &url, int tipTime = 8, int timeout = 15,
               int _try = 3);
    ~createTask() override;

    // The wizard rule list (23 values), before show().
    void receiveRules(const WizardRuleList &rules);
    // Fills the window, takes the input grab and returns when it has closed. The caller deletes it.
    void show();
    // Fills the task fields, the rule summary and the list (show() does it first).
    void init_datas();

    bool isOK() const { return m_isOK; }
    bool isAllSelected() const { return m_isAllSelected; }
    QString url() const { return m_url; }
    const WizardRuleList &rules() const { return m_rules; }
    // The rows of the list as they stand.
    ChapterRows chapterRows() const;
    QToolButton *toolButton(const QString &label) const;

    // Task fields, storing, going back, exports.
    void onResreshTask();
    void onBrowseSavePath();
    void OK(int start = 0);
    // Closes the editor; unless it is done the user is asked first. False when the user stayed.
    bool close(int op = 0);
    void onGivetUpTask();
    void onExportToText();
    void onExportToExcel();

    // List commands.
    void onChapterMoveTop();
    void onChapterMoveUp();
    void onChapterMoveDown();
    void onChapterMoveBottom();
    void onDeleteChapters();
    void onAllSelectItem();
    void selectAllChapters(bool all);
    void onReverseSelectChapter();
    void onEditChapterName(QTreeWidgetItem *item);
    void onSearchChapterTitle();
    void onDeleteRepeatChapter();
    void onDeleteRepeatChapterReverse();
    void onAddChapterIndex();
    void onConvertChapterIndex(int model = 0);
    void resetIndexs();

    // Asks for the number format of "序号"; nothing when the user cancelled. The default opens
    // chapterIndexFormat; tests answer it themselves.
    std::function<std::optional<IndexFormat>(QWidget *parent)> askIndexFormat;

    // The book information and output options the task will be stored with (read from the
    // contents page, then as the user set them).
    const BookInfo &bookInfo() const { return m_book; }
    // Opens the book information dialog (askBook) and takes what the user accepted.
    void onEditBookInfo();
    // Asks for the book information; nothing when the user cancelled. The default opens
    // BookDialog; tests answer it themselves.
    std::function<std::optional<BookInfo>(QWidget *parent, const BookInfo &info)> askBook;

    QLineEdit *ctrl_entryBookName = nullptr;
    QLineEdit *ctrl_entrySavePath = nullptr;
    QPushButton *ctrl_btnBrowse = nullptr;
    ElidedLabel *ctrl_labelBook = nullptr;
    QPushButton *ctrl_btnBook = nullptr;
    QTextEdit *ctrl_textRules = nullptr;
    QTreeWidget *ctrl_treeChapters = nullptr;
    QPushButton *ctrl_btnStart = nullptr;
    QPushButton *ctrl_btnSave = nullptr;
    QPushButton *ctrl_btnCancel = nullptr;
    QPushButton *ctrl_btnGiveUp = nullptr;
    QTextEdit *ctrl_textStatus = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void initUI();
    void initToolbar(QHBoxLayout *bar);
    void writeRuleSummary();
    void showFetchFailed();
    // Says why the contents page gave no list (not fetched, too many elements); false when it did.
    bool showContentsProblem(const TaskContents &contents);
    // Reads the contents page in a busy wait the user may cancel; nothing when cancelled (and the
    // status line says so).
    std::optional<TaskContents> fetchContents();
    void setStatus(const QString &text);
    void showOpenButton(const QString &message, const QString &file);
    void fillList(const ChapterRows &rows);
    void setNames(const QStringList &names);
    QStringList names() const;
    void deleteRows(const QList<int> &rows);
    QString proposedExportPath(const QString &suffix) const;
    void moved(int count, const QString &what);

    TaskEditorHost *m_host;
    QString m_url;
    int m_tipTime;
    int m_timeout;
    int m_try;
    WizardRuleList m_rules;
    QString m_contentsCode; // what the contents page was last read in
    BookInfo m_book;
    void showBookInfo();
    bool m_isOK = false;
    bool m_isAllSelected = false;
    bool m_leaving = false; // closing without a question
    QHash<QString, QToolButton *> m_toolButtons;
};

} // namespace tess
