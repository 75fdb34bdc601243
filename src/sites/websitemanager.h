#pragma once
// The preset website manager: the library of preset sites in its stored order, with moves,
// deletion, search, the note panel, the browser links, editing in the task wizard, and the
// export and import of the rule exchange file.

#include "sites/siteeditorhost.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QMenu;
class QTextEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tess {

inline constexpr int INT_WEBSITE_WINDOW_WIDTH = 580;
inline constexpr int INT_WEBSITE_WINDOW_HEIGHT = 465;
inline const QString STR_WEBSITE_WINDOW_TITLE = QStringLiteral("预设网站管理器");

class WebSiteManager final : public QDialog, public SiteEditorHost {
    Q_OBJECT
public:
    // Opens the task wizard in edit mode for a site, with the manager as its parent. Set once by
    // whoever provides the wizard; without it editing says that the wizard is not available.
    using SiteEditorOpener = std::function<void(WebSiteManager &, qint64 siteId)>;
    static void setSiteEditorOpener(SiteEditorOpener opener);

    explicit WebSiteManager(QWidget *parent = nullptr, int tipTime = 8, int timeout = 15, int _try = 3);

    // Builds, fills and runs the window until it is closed.
    static void showWindow(QWidget *parent, int tipTime, int timeout, int _try);

    // SiteEditorHost
    void setCurrentItemName(const QString &name) override;
    void setNoteStatus(const QString &text) override;

    int tipTime() const { return m_tipTime; }
    int timeout() const { return m_timeout; }
    int tryTime() const { return m_try; }
    bool isChangeSort() const { return m_isChangeSort; }
    bool isSearchState() const { return m_isSearchState; }

    // Commands, also reached from the toolbar, keys and menu.
    void onRefreshWebsites();
    void onWebSiteMoveUp();
    void onWebSiteMoveDown();
    void onWebSiteMoveTop();
    void onWebSiteMoveBottom();
    void updateSiteSort();
    void onDeleteWebSite();
    void onSearchKeyword();
    void onModifyWebsite();
    void onOpenWebsite(bool homePage);
    void onExprotRules();
    void onImportRules();

    // The id of each row, top to bottom.
    QList<qint64> rowIds() const;

    QTreeWidget *list() const { return ctrl_listSites; }
    QTextEdit *note() const { return ctrl_textNote; }
    QLineEdit *keywordEdit() const { return ctrl_entryKeyword; }
    QToolButton *toolButton(const QString &label) const;
    QMenu *popMenu() const { return ctrl_popMenu; }
    // Opens the context menu as a right click at `pos` (list viewport coordinates) would, without
    // running it; returns the menu.
    QMenu *prepareContextMenu(const QPoint &pos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void initUI();
    void initToolbar(QWidget *bar);
    void initPopMenu();
    void loadRows(const QList<qint64> *ids);
    void addRow(qint64 id, int number, const QString &name, const QString &domain);
    void renumber();
    void setMoveButtonsEnabled(bool enabled);
    void showMoveResult(int moved, const char *nothing, const char *done);
    void onChangeItem();
    qint64 firstSelectedId() const;
    void showMessageWithOpen(const QString &text, const QString &file);

    int m_tipTime = 8;
    int m_timeout = 15;
    int m_try = 3;
    bool m_isChangeSort = false;
    bool m_isSearchState = false;
    // The order of the full list when a search began: what "save" means while a result is shown.
    QList<qint64> m_fullOrder;

    QTreeWidget *ctrl_listSites = nullptr;
    QTextEdit *ctrl_textNote = nullptr;
    QLineEdit *ctrl_entryKeyword = nullptr;
    QMenu *ctrl_popMenu = nullptr;
    QList<QToolButton *> m_toolButtons;
};

} // namespace tess
