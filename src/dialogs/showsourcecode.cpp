#include "dialogs/showsourcecode.h"

#include "dialogs/taginforeceiver.h"
#include "ui/busywait.h"
#include "ui/desktop.h"
#include "ui/images.h"
#include "ui/status.h"
#include "ui/tooltip.h"
#include "ui/windowplace.h"
#include "web/fetch.h"
#include "web/tags.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace tess {

namespace {

QComboBox *editableBox(QWidget *parent, const QStringList &entries, int minimumChars)
{
    auto *box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(entries);
    box->setCurrentIndex(-1);
    box->setEditText(QString());
    box->setMinimumContentsLength(minimumChars);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return box;
}

} // namespace

showSourceCode::showSourceCode(QWidget *parent, TagInfoReceiver *receiver, const QString &url, int type, int tipTime,
                               int timeout, int _try)
    : QWidget(parent, Qt::Window), m_receiver(receiver), m_url(url), m_type(type), m_tipTime(tipTime),
      m_timeout(timeout), m_try(_try)
{
    // A window of its own beside the wizard: as the wizard's child it is not blocked while the
    // wizard runs modally, and being non-modal itself it leaves the wizard usable.
    setWindowModality(Qt::NonModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(sourceViewerTitle(m_url, m_type));
    setWindowIcon(loadIcon(QStringLiteral("scode.ico")));
    const QScreen *screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        move(area.left() + (area.width() - INT_DIALOG_CODE_WIDTH) / 2,
             area.top() + (area.height() - INT_DIALOG_CODE_HEIGHT) / 2);
    }
    keepWindowPlace(this, QSize(INT_DIALOG_CODE_WIDTH, INT_DIALOG_CODE_HEIGHT), QStringLiteral("viewer"));
    initUI();
    initPopMenu();
}

showSourceCode::~showSourceCode() = default;

showSourceCode *showSourceCode::open(QWidget *parent, TagInfoReceiver *receiver, const QString &url, int type,
                                     int tipTime, int timeout, int _try)
{
    auto *w = new showSourceCode(parent, receiver, url, type, tipTime, timeout, _try);
    w->show();
    w->raise();
    w->activateWindow();
    w->init_datas();
    return w;
}

showSourceCode *showSourceCode::viewPage(showSourceCode *current, QWidget *parent, TagInfoReceiver *receiver,
                                         const QString &url, int type, int tipTime, int timeout, int _try)
{
    if (!current)
        return open(parent, receiver, url, type, tipTime, timeout, _try);
    current->showNormal();
    current->raise();
    current->activateWindow();
    current->reloadHtmlCode(url, type);
    return current;
}

void showSourceCode::initUI()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    const auto tipSeconds = [this] { return m_tipTime; };

    auto *row1 = new QHBoxLayout;
    row1->addWidget(new QLabel(QStringLiteral("字号"), this));
    ctrl_cmbFontSize = new QComboBox(this);
    ctrl_cmbFontSize->setObjectName(QStringLiteral("ctrl_cmbFontSize"));
    ctrl_cmbFontSize->addItems(STRS_COMBOBOX_FONT_SIZE);
    ctrl_cmbFontSize->setCurrentIndex(INT_FONT_SIZE_DEFAULT_INDEX);
    row1->addWidget(ctrl_cmbFontSize);
    row1->addSpacing(6);
    row1->addWidget(new QLabel(QStringLiteral("查找"), this));
    ctrl_cmbFind = editableBox(this, STRS_COMBOBOX_FIND_SELECT, 35);
    ctrl_cmbFind->setObjectName(QStringLiteral("ctrl_cmbFind"));
    ctrl_cmbFind->view()->setMinimumWidth(ctrl_cmbFind->fontMetrics().horizontalAdvance(STRS_COMBOBOX_FIND_SELECT.at(1)) + 30);
    row1->addWidget(ctrl_cmbFind, 1);
    ctrl_chkRegular = new QCheckBox(QStringLiteral("正则"), this);
    ctrl_chkRegular->setObjectName(QStringLiteral("ctrl_chkRegular"));
    row1->addWidget(ctrl_chkRegular);
    ctrl_btnFind = new QPushButton(QStringLiteral("查找"), this);
    ctrl_btnFind->setObjectName(QStringLiteral("ctrl_btnFind"));
    loadImage(QStringLiteral("find.png"), ctrl_btnFind, true);
    row1->addWidget(ctrl_btnFind);
    layout->addLayout(row1);

    auto *row2 = new QHBoxLayout;
    row2->setSpacing(2);
    struct Tool {
        const char *text;
        const char *icon;
        const char *tip;
        void (showSourceCode::*command)();
    };
    const Tool tools[] = {
        {"分段", "split.png", "标签智能分段@1，分析代码并在合适位置添加换行符，使代码简洁易读",
         &showSourceCode::intellectPiecewise},
        {"修整", "trim.png", "@1删除标签间空格，即清除HTML标签间多余行及空格，使代码简洁易读",
         &showSourceCode::trimHimlCode},
        {"缩进", "indent.png", "@1删除标签前空格@1，即删除HTML标签前的缩进空格，使代码简洁易读",
         &showSourceCode::deleteIndentHimlCode},
        {"化简", "reduce.png", "@1删除无用标签@1，即清除与规则无关的标签如：@2<script>@2，使代码简洁易读",
         &showSourceCode::deleteUselessTags},
        {"分析", "analysis.png", "@1定位关键代码@1，区分@2目录页@2、@2章节页@2，分析关键标签并设为@1红色字体@1",
         &showSourceCode::analysisHtmlCode},
        {"刷新", "refresh.png", "@1重新加载代码@1，即重新读取并刷新网页代码", &showSourceCode::init_datas},
    };
    for (const Tool &t : tools) {
        auto *button = new QToolButton(this);
        button->setText(QString::fromUtf8(t.text));
        button->setAutoRaise(true);
        loadImage(QString::fromLatin1(t.icon), button, false);
        createToolTip(button, QString::fromUtf8(t.tip), tipSeconds);
        connect(button, &QToolButton::clicked, this, t.command);
        row2->addWidget(button);
        m_toolButtons.append(button);
    }
    row2->addSpacing(10);
    row2->addWidget(new QLabel(QStringLiteral("标签名搜索"), this));
    ctrl_cmbTagName = editableBox(this, STRS_SOURCE_TAG_NAMES, 8);
    ctrl_cmbTagName->setObjectName(QStringLiteral("ctrl_cmbTagName"));
    row2->addWidget(ctrl_cmbTagName);
    row2->addSpacing(6);
    row2->addWidget(new QLabel(QStringLiteral("属性名搜索"), this));
    ctrl_cmbAttribute = editableBox(this, STRS_SOURCE_ATTRIBUTES, 8);
    ctrl_cmbAttribute->setObjectName(QStringLiteral("ctrl_cmbAttribute"));
    row2->addWidget(ctrl_cmbAttribute);
    row2->addStretch(1);
    layout->addLayout(row2);

    ctrl_textCode = new QPlainTextEdit(this);
    ctrl_textCode->setObjectName(QStringLiteral("ctrl_textCode"));
    ctrl_textCode->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    ctrl_textCode->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ctrl_textCode->verticalScrollBar()->setFixedWidth(16);
    ctrl_textCode->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(ctrl_textCode, 1);
    setFontSize(INT_FONT_SIZE_DEFAULT_INDEX);

    ctrl_textStatus = createStatusField(this);
    layout->addWidget(ctrl_textStatus);

    connect(ctrl_cmbFontSize, &QComboBox::activated, this, &showSourceCode::setFontSize);
    connect(ctrl_btnFind, &QPushButton::clicked, this, &showSourceCode::onSearchText);
    connect(ctrl_cmbFind, &QComboBox::activated, this, &showSourceCode::onSelectedSearch);
    connect(ctrl_cmbFind->lineEdit(), &QLineEdit::returnPressed, this, &showSourceCode::onSearchText);
    // Choosing an entry searches; so does Enter on a name typed in, which the box itself does not
    // report as a choice.
    connect(ctrl_cmbTagName, &QComboBox::activated, this, &showSourceCode::onSelectedTagName);
    connect(ctrl_cmbTagName->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (ctrl_cmbTagName->findText(ctrl_cmbTagName->currentText()) < 0)
            onSelectedTagName();
    });
    connect(ctrl_cmbAttribute, &QComboBox::activated, this, &showSourceCode::onSelectedAttributeName);
    connect(ctrl_cmbAttribute->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (ctrl_cmbAttribute->findText(ctrl_cmbAttribute->currentText()) < 0)
            onSelectedAttributeName();
    });
    connect(ctrl_textCode, &QPlainTextEdit::customContextMenuRequested, this, &showSourceCode::onShowMenu);
}

void showSourceCode::initPopMenu()
{
    ctrl_popMenu = new QMenu(this);
    ctrl_popMenu->setObjectName(QStringLiteral("ctrl_popMenu"));
    auto add = [this](const char *label, const char *icon, void (showSourceCode::*command)()) {
        QAction *a = ctrl_popMenu->addAction(loadIcon(QString::fromLatin1(icon)), QString::fromUtf8(label));
        connect(a, &QAction::triggered, this, command);
        return a;
    };
    add("重新加载代码", "refresh.png", &showSourceCode::init_datas);
    ctrl_popMenu->addSeparator();
    add("标签智能分段", "split.png", &showSourceCode::intellectPiecewise);
    add("删标签间空格", "trim.png", &showSourceCode::trimHimlCode);
    add("删标签前空格", "indent.png", &showSourceCode::deleteIndentHimlCode);
    add("清除无用标签", "reduce.png", &showSourceCode::deleteUselessTags);
    add("定位关键代码", "analysis.png", &showSourceCode::analysisHtmlCode);
    ctrl_popMenu->addSeparator();
    m_actTagName = ctrl_popMenu->addAction(loadIcon(QStringLiteral("tag01.png")), QStringLiteral("提取标签名规则"));
    auto submenu = [this](const char *label, const char *icon) {
        QMenu *m = ctrl_popMenu->addMenu(loadIcon(QString::fromLatin1(icon)), QString::fromUtf8(label));
        return m;
    };
    m_menuAttribute = submenu("提取属性名规则", "tag02.png");
    m_menuAttributeValue = submenu("提取属性名+值", "tag03.png");
    m_menuTagAttributeValue = submenu("标称名+属性+值", "tag04.png");
    m_actCssSelector = ctrl_popMenu->addAction(loadIcon(QStringLiteral("copy.png")), QStringLiteral("复制CSS选择器"));
    m_actTagName->setEnabled(false);
    m_actCssSelector->setEnabled(false);
    m_menuAttribute->menuAction()->setEnabled(false);
    m_menuAttributeValue->menuAction()->setEnabled(false);
    m_menuTagAttributeValue->menuAction()->setEnabled(false);
}

void showSourceCode::setStatus(const QString &text) { setStatusContent(ctrl_textStatus, text); }

QString showSourceCode::codeText() const { return ctrl_textCode->toPlainText(); }

void showSourceCode::rewriteHtmlCode(const QString &text)
{
    ctrl_textCode->setExtraSelections({});
    // setPlainText records nothing for undo and clears what was recorded: undo then covers only
    // the user's own edits made after the replacement.
    ctrl_textCode->setPlainText(text);
}

QList<TextMark> showSourceCode::marks() const
{
    QList<TextMark> out;
    for (const QTextEdit::ExtraSelection &s : ctrl_textCode->extraSelections())
        out.append({s.cursor.selectionStart(), s.cursor.selectionEnd() - s.cursor.selectionStart()});
    return out;
}

void showSourceCode::apply(const SourceCommand &command)
{
    if (!command.ran)
        return;
    rewriteHtmlCode(command.text);
    if (!command.marks.isEmpty()) {
        QTextCharFormat empha;
        empha.setForeground(Qt::red);
        empha.setProperty(kTextTagProperty, QStringLiteral("Empha"));
        QList<QTextEdit::ExtraSelection> selections;
        selections.reserve(command.marks.size());
        QTextDocument *doc = ctrl_textCode->document();
        for (const TextMark &m : command.marks) {
            QTextEdit::ExtraSelection s;
            s.cursor = QTextCursor(doc);
            s.cursor.setPosition(m.start);
            s.cursor.setPosition(m.start + m.length, QTextCursor::KeepAnchor);
            s.format = empha;
            selections.append(s);
        }
        ctrl_textCode->setExtraSelections(selections);
        QTextCursor first(doc);
        first.setPosition(command.marks.first().start);
        ctrl_textCode->setTextCursor(first);
        ctrl_textCode->ensureCursorVisible();
    }
    if (!command.message.isEmpty())
        setStatus(command.message);
}

void showSourceCode::reloadHtmlCode(const QString &url, int type)
{
    if (m_loading)
        return;
    m_url = url;
    m_type = type;
    init_datas();
}

void showSourceCode::init_datas()
{
    if (m_loading)
        return;
    setWindowTitle(sourceViewerTitle(m_url, m_type));
    if (m_url.trimmed().isEmpty()) {
        setStatus(sourceEmptyAddressMessage(m_type));
        return;
    }
    m_loading = true;
    setStatus(sourceLoadingMessage(m_url, m_type));
    const QPointer<showSourceCode> self(this);
    const QString url = m_url;
    const int timeout = m_timeout, tries = m_try;
    const std::optional<OptionalResponse> result =
        runBusy(this, sourceLoadingMessage(m_url, m_type).remove(QStringLiteral("@2")),
                [url, timeout, tries] { return getHtmlRequests(url, timeout, tries); });
    if (!self)
        return;
    m_loading = false;
    if (!result) {
        setStatus(sourceLoadStoppedMessage(m_url));
        return;
    }
    const OptionalResponse &res = *result;
    if (!res) {
        setStatus(sourceLoadErrorMessage(m_url));
        return;
    }
    const QString code = getSiteCode(res);
    rewriteHtmlCode(prepareSourceText(getHtmlContent(*res, 0, code)));
    setStatus(sourceLoadedMessage(m_type));
}

void showSourceCode::onSearchText()
{
    apply(tess::onSearchText(codeText(), ctrl_cmbFind->currentText(), ctrl_chkRegular->isChecked()));
}

void showSourceCode::onSelectedSearch(int index)
{
    const std::optional<QuickLocator> loc = quickLocator(index, m_url);
    if (!loc)
        return;
    // Written as the box's own text, not as the chosen entry's: Enter would otherwise make the
    // box take the entry's label back and search that.
    ctrl_cmbFind->setCurrentIndex(-1);
    ctrl_cmbFind->setEditText(loc->expression);
    ctrl_chkRegular->setChecked(true);
    setStatus(loc->message);
}

void showSourceCode::onSelectedTagName() { apply(tess::onSelectedTagName(codeText(), ctrl_cmbTagName->currentText())); }

void showSourceCode::onSelectedAttributeName()
{
    apply(tess::onSelectedAttributeName(codeText(), ctrl_cmbAttribute->currentText()));
}

void showSourceCode::analysisHtmlCode() { apply(tess::analysisHtmlCode(codeText(), m_type, m_url)); }
void showSourceCode::intellectPiecewise() { apply(tess::intellectPiecewise(codeText())); }
void showSourceCode::trimHimlCode() { apply(tess::trimHimlCode(codeText())); }
void showSourceCode::deleteIndentHimlCode() { apply(tess::deleteIndentHimlCode(codeText())); }
void showSourceCode::deleteUselessTags() { apply(tess::deleteUselessTags(codeText())); }

void showSourceCode::setFontSize(int index)
{
    if (index < 0 || index >= STRS_COMBOBOX_FONT_SIZE.size())
        return;
    QFont font = QApplication::font();
    font.setPointSize(STRS_COMBOBOX_FONT_SIZE.at(index).toInt());
    ctrl_textCode->setFont(font);
}

int showSourceCode::offsetAt(const QPoint &viewportPos) const
{
    const QTextCursor c = ctrl_textCode->cursorForPosition(viewportPos);
    int pos = c.position();
    // The cursor lands between two characters: the one under the point is the one before when
    // the point lies left of the cursor.
    if (pos > 0 && viewportPos.x() < ctrl_textCode->cursorRect(c).left() && c.positionInBlock() > 0)
        --pos;
    const int size = ctrl_textCode->document()->characterCount() - 1;
    return pos < size ? pos : (size > 0 ? size - 1 : -1);
}

void showSourceCode::onShowMenu(const QPoint &viewportPos)
{
    const int offset = offsetAt(viewportPos);
    showMenuAtOffset(offset, ctrl_textCode->viewport()->mapToGlobal(viewportPos));
}

void showSourceCode::showMenuAtOffset(int offset, const QPoint &globalPos)
{
    const QString text = codeText();
    std::optional<TagSpan> span;
    if (offset >= 0 && offset < text.size()) {
        QTextCursor at(ctrl_textCode->document());
        at.setPosition(offset);
        ctrl_textCode->setTextCursor(at);
        ctrl_textCode->ensureCursorVisible();
        span = tagAtOffset(text, offset);
    }
    TagMenu menu;
    if (span) {
        ctrl_textCode->setFocus(Qt::MouseFocusReason);
        QTextCursor sel(ctrl_textCode->document());
        sel.setPosition(span->start);
        sel.setPosition(span->end, QTextCursor::KeepAnchor);
        ctrl_textCode->setTextCursor(sel);
        menu = buildTagMenu(text.mid(span->start, span->end - span->start));
    }
    m_menuAttribute->clear();
    m_menuAttributeValue->clear();
    m_menuTagAttributeValue->clear();
    m_actTagName->disconnect(this);
    m_actCssSelector->disconnect(this);
    if (menu.hasTag()) {
        // The page is parsed only when the selector is asked for, not on every right click.
        const TagSpan picked = *span;
        connect(m_actCssSelector, &QAction::triggered, this, [this, picked] { copyCssSelector(picked); });
        const TagMenuEntry byName = menu.byTagName;
        connect(m_actTagName, &QAction::triggered, this,
                [this, byName] { transmitTagInfos(byName.model, byName.name, byName.attribute, byName.value); });
        auto fill = [this](QMenu *target, const QList<TagMenuEntry> &entries) {
            for (const TagMenuEntry &e : entries) {
                QAction *a = target->addAction(e.label);
                connect(a, &QAction::triggered, this,
                        [this, e] { transmitTagInfos(e.model, e.name, e.attribute, e.value); });
            }
        };
        fill(m_menuAttribute, menu.byAttribute);
        fill(m_menuAttributeValue, menu.byAttributeValue);
        fill(m_menuTagAttributeValue, menu.byTagAttributeValue);
    }
    const bool withAttributes = menu.hasTag() && !menu.byAttribute.isEmpty();
    m_actTagName->setEnabled(menu.hasTag());
    m_actCssSelector->setEnabled(menu.hasTag());
    m_menuAttribute->menuAction()->setEnabled(withAttributes);
    m_menuAttributeValue->menuAction()->setEnabled(withAttributes);
    m_menuTagAttributeValue->menuAction()->setEnabled(withAttributes);
    ctrl_popMenu->popup(globalPos);
}

void showSourceCode::copyCssSelector(const TagSpan &span)
{
    const QString selector = cssSelectorForTag(codeText(), span);
    if (selector.isEmpty()) {
        setStatus(STR_CSS_SELECTOR_NOT_FOUND);
        return;
    }
    setClipboard(selector);
    if (m_receiver)
        m_receiver->receiveTagInfo(m_type, INT_TAG_MODEL_CSS, QString(), QString(), selector);
    setStatus(cssSelectorCopiedMessage(m_type, selector));
}

void showSourceCode::transmitTagInfos(int model, const QString &name, const QString &attribute, const QString &value)
{
    if (m_receiver)
        m_receiver->receiveTagInfo(m_type, model, name, attribute, value);
    setStatus(transmitMessage(m_type));
}

void showSourceCode::closeEvent(QCloseEvent *event)
{
    if (m_loading) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_receiver) {
        TagInfoReceiver *r = m_receiver;
        m_receiver = nullptr;
        r->sourceViewerClosed();
    }
}

} // namespace tess
