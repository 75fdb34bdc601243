#pragma once
// The HTML source viewer: shows the source of the contents page or of a chapter page, makes it
// easier to read, marks the code that holds the links or the text, and hands a picked tag to the
// wizard as a rule. The text commands themselves are in sourcecode.h.

#include "dialogs/sourcecode.h"

#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QToolButton;

namespace tess {

class TagInfoReceiver;

class showSourceCode final : public QWidget {
    Q_OBJECT
public:
    // Builds the window (a top-level child of `parent`, usable while `parent` is modal) without
    // loading anything. `receiver` gets the picked tags and hears when the window closes; it must
    // outlive the window or close it first (the window is a child of `parent`, so destroying the
    // parent destroys the window without a call back).
    showSourceCode(QWidget *parent, TagInfoReceiver *receiver, const QString &url, int type = 1, int tipTime = 8,
                   int timeout = 15, int _try = 3);
    ~showSourceCode() override;

    // Builds the window, shows it and loads the page. The window deletes itself when closed.
    static showSourceCode *open(QWidget *parent, TagInfoReceiver *receiver, const QString &url, int type = 1,
                                int tipTime = 8, int timeout = 15, int _try = 3);

    // A wizard keeps one viewer: this reloads `current` with the page when it is open (and brings
    // it to the front), and opens a new viewer otherwise. Gives the viewer that shows the page.
    static showSourceCode *viewPage(showSourceCode *current, QWidget *parent, TagInfoReceiver *receiver,
                                    const QString &url, int type, int tipTime = 8, int timeout = 15, int _try = 3);

    // Loads another page (and page kind) into the open window.
    void reloadHtmlCode(const QString &url, int type);
    // Loads the page of `url()` again (the "刷新" button and "重新加载代码").
    void init_datas();

    // The toolbar and menu commands, as the controls run them.
    void onSearchText();
    void onSelectedSearch(int index);
    void onSelectedTagName();
    void onSelectedAttributeName();
    void analysisHtmlCode();
    void intellectPiecewise();
    void trimHimlCode();
    void deleteIndentHimlCode();
    void deleteUselessTags();
    void setFontSize(int index);
    // The context menu for the character at `offset` of the code text, opened at `globalPos`.
    void showMenuAtOffset(int offset, const QPoint &globalPos);
    void transmitTagInfos(int model, const QString &name, const QString &attribute, const QString &value);
    // "复制CSS选择器" for the start tag at `span`: to the clipboard and into the wizard's rule.
    void copyCssSelector(const TagSpan &span);

    QString url() const { return m_url; }
    int type() const { return m_type; }
    bool isLoading() const { return m_loading; }
    QString codeText() const;
    // Replaces the whole code text; this drops every mark and is no step of undo.
    void rewriteHtmlCode(const QString &text);
    QList<TextMark> marks() const;
    // Offset of the character under a point of the code text's viewport, or -1.
    int offsetAt(const QPoint &viewportPos) const;

    QPlainTextEdit *codeEdit() const { return ctrl_textCode; }
    QTextEdit *statusField() const { return ctrl_textStatus; }
    QComboBox *fontSizeBox() const { return ctrl_cmbFontSize; }
    QComboBox *findBox() const { return ctrl_cmbFind; }
    QCheckBox *regularCheck() const { return ctrl_chkRegular; }
    QPushButton *findButton() const { return ctrl_btnFind; }
    QComboBox *tagNameBox() const { return ctrl_cmbTagName; }
    QComboBox *attributeBox() const { return ctrl_cmbAttribute; }
    // The six icon buttons in toolbar order: 分段, 修整, 缩进, 化简, 分析, 刷新.
    QList<QToolButton *> toolButtons() const { return m_toolButtons; }
    QMenu *popMenu() const { return ctrl_popMenu; }
    QAction *tagNameAction() const { return m_actTagName; }
    QMenu *attributeMenu() const { return m_menuAttribute; }
    QMenu *attributeValueMenu() const { return m_menuAttributeValue; }
    QMenu *tagAttributeValueMenu() const { return m_menuTagAttributeValue; }
    QAction *cssSelectorAction() const { return m_actCssSelector; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void initUI();
    void initPopMenu();
    void setStatus(const QString &text);
    // Shows what a command gave: the new text, its marks and its message.
    void apply(const SourceCommand &command);
    void onShowMenu(const QPoint &viewportPos);

    TagInfoReceiver *m_receiver = nullptr;
    QString m_url;
    int m_type = 1;
    int m_tipTime = 8;
    int m_timeout = 15;
    int m_try = 3;
    bool m_loading = false;

    QComboBox *ctrl_cmbFontSize = nullptr;
    QComboBox *ctrl_cmbFind = nullptr;
    QCheckBox *ctrl_chkRegular = nullptr;
    QPushButton *ctrl_btnFind = nullptr;
    QList<QToolButton *> m_toolButtons;
    QComboBox *ctrl_cmbTagName = nullptr;
    QComboBox *ctrl_cmbAttribute = nullptr;
    QPlainTextEdit *ctrl_textCode = nullptr;
    QTextEdit *ctrl_textStatus = nullptr;
    QMenu *ctrl_popMenu = nullptr;
    QAction *m_actTagName = nullptr;
    QMenu *m_menuAttribute = nullptr;
    QMenu *m_menuAttributeValue = nullptr;
    QMenu *m_menuTagAttributeValue = nullptr;
    QAction *m_actCssSelector = nullptr;
};

} // namespace tess
