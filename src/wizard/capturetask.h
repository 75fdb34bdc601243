#pragma once
// The task creation wizard: six pages from a contents page address to tested contents and
// chapter rules, an optional preset site, and the hand-over to the chapter list editor. Opened
// from the preset website manager with a site id, it edits that site's rules (edit mode).

#include "dialogs/taginforeceiver.h"
#include "sites/presetstore.h"
#include "tasks/taskeditorhost.h"
#include "wizard/wizardhost.h"
#include "wizard/wizardrules.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

class QPushButton;
class QTabWidget;
class QTextEdit;

namespace tess {

class showSourceCode;
class SiteEditorHost;

namespace wizard {
class StartPage;
class DirRulePage;
class DirTestPage;
class TextRulePage;
class TextTestPage;
class SavePage;
} // namespace wizard

namespace wizard {
// The wizard's own size (the settings dialog has constants of the same names).
inline constexpr int INT_DIALOG_WINDOW_WIDTH = 580;
inline constexpr int INT_DIALOG_WINDOW_HEIGHT = 370;
} // namespace wizard
extern const QString STR_DIALOG_NEW_TASK_TITLE;
extern const QString STR_DIALOG_EDIT_TASK_TITLE;

class captureTask final : public QDialog, public TagInfoReceiver, public TaskEditorHost {
    Q_OBJECT
public:
    // New-task mode, opened by the main window as parent and host (both may be null in tests).
    explicit captureTask(QWidget *parent, WizardHost *host = nullptr, int tipTime = 8, int timeout = 15,
                         int _try = 3);
    // Edit mode for the preset site `siteId`, opened by the preset website manager.
    captureTask(QWidget *parent, SiteEditorHost *host, qint64 siteId, int tipTime = 8, int timeout = 15,
                int _try = 3);
    ~captureTask() override;

    // Navigation.
    void Next();
    void Previous();
    void setNavigationButtonState();
    // Start page.
    void onQueryWebsite();
    void searchBookInBrowser();
    // Contents rule and test.
    void onSelectedDirRules(int index);
    bool onDirTest();
    void onSetChapterUrl();
    void onMenuItemOrder(int entry);
    void onSeeSourceCode(int op, const QString &url);
    // Chapter rule, text test and tools.
    void onSelectedTextRules(int index);
    bool onTextTest();
    void onChangeTextPanel();
    void onSelectedCleanAD(int entry);
    // Preset site and hand-over.
    bool onSaveRule();
    void onCreateTask();
    // Asks when work would be lost; true when the window closed.
    bool onClose();

    // All rule fields of the pages, and filling them.
    WizardRules currentRules() const;
    void applyRules(const WizardRules &rules);
    // Loads a stored site into the fields (keeps the address unless `withAddress`).
    bool loadPresetSite(qint64 siteId, bool withAddress);

    void receiveTagInfo(int type, int model, const QString &name, const QString &attribute,
                        const QString &value) override;
    void sourceViewerClosed() override;
    void addTaskToMainWindow(qint64 taskId, bool start) override;
    void giveUpTask() override;

    // For the main window and for tests.
    qint64 taskToOpen() const { return m_taskToOpen; }
    bool isOK() const { return m_isOK; }
    bool isDirectCreateTask() const { return m_isDirectCreateTask; }
    bool isSeeLastPage() const { return m_isSeeLastPage; }
    bool isSavedRule() const { return m_isSavedRule; }
    bool isTextTool() const { return m_isTextTool; }
    int intTaskTabIndex() const { return m_intTaskTabIndex; }
    qint64 intTaskId() const { return m_intTaskId; }
    QStringList websiteUrls() const { return m_websiteUrls; }
    QString nextTooltip() const { return m_nextTip; }
    QString saveTooltip() const { return m_saveTip; }
    showSourceCode *sourceViewer() const;

    QTabWidget *ctrl_tabs = nullptr;
    QPushButton *ctrl_previous = nullptr;
    QPushButton *ctrl_next = nullptr;
    QPushButton *ctrl_save = nullptr;
    QPushButton *ctrl_cancel = nullptr;
    QTextEdit *ctrl_status = nullptr;
    wizard::StartPage *startPage = nullptr;
    wizard::DirRulePage *dirRulePage = nullptr;
    wizard::DirTestPage *dirTestPage = nullptr;
    wizard::TextRulePage *textRulePage = nullptr;
    wizard::TextTestPage *textTestPage = nullptr;
    wizard::SavePage *savePage = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void initUI();
    void initUI_datas();
    void setStatus(const QString &text, int clear = 1);
    void goToPage(int index);
    void setNextLabel(bool generate);
    void proposeNames();
    bool saveNewPreset();
    bool saveEditedPreset();
    PresetSite siteFields() const;
    // The windows built by others, reached through one member each.
    void openSourceViewer(const QString &url, int type);
    void openTaskEditor(const QString &url, const WizardRuleList &rules);
    void finish();

    WizardHost *m_host = nullptr;
    SiteEditorHost *m_siteHost = nullptr;
    qint64 m_intTaskId = 0;
    int m_tipTime = 8;
    int m_timeout = 15;
    int m_try = 3;
    int m_intTaskTabIndex = 0;
    bool m_isOK = false;
    bool m_isDirectCreateTask = false;
    bool m_isSeeLastPage = false;
    bool m_isSavedRule = false;
    bool m_isTextTool = false;
    bool m_closing = false;
    qint64 m_taskToOpen = 0;
    QStringList m_websiteUrls;
    QString m_nextTip;
    QString m_saveTip;
    // The open HTML source viewer of this wizard, or none.
    QPointer<showSourceCode> winSoursceCode;
    // The encodings the last tests detected, detected again for another address.
    DetectedCode m_dirCode;
    DetectedCode m_textCode;
    // The chapter that the menu acts on: the one selected when it opened.
    QString m_menuLink;
};

// Lets the preset website manager open the wizard in edit mode for a site, with the manager as
// the wizard's parent and host. Call once at start-up.
void registerWizardAsSiteEditor();

} // namespace tess
