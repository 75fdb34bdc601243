#include "wizard/capturetask.h"

#include "base/constants.h"
#include "dialogs/showsourcecode.h"
#include "sites/siteeditorhost.h"
#include "sites/websitemanager.h"
#include "storage/database.h"
#include "storage/schema.h"
#include "tasks/createtask.h"
#include "ui/busywait.h"
#include "ui/desktop.h"
#include "ui/images.h"
#include "ui/listhelpers.h"
#include "ui/look.h"
#include "ui/prompter.h"
#include "ui/status.h"
#include "ui/windowplace.h"
#include "web/tags.h"
#include "web/url.h"
#include "wizard/dirrulepage.h"
#include "wizard/dirtestpage.h"
#include "wizard/pagehelpers.h"
#include "wizard/savepage.h"
#include "wizard/startpage.h"
#include "wizard/textrulepage.h"
#include "wizard/texttestpage.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tess {

const QString STR_DIALOG_NEW_TASK_TITLE = QStringLiteral("新建任务导航窗口");
const QString STR_DIALOG_EDIT_TASK_TITLE = QStringLiteral("编辑预设网站");

namespace {

using wizard::INT_DIALOG_WINDOW_HEIGHT;
using wizard::INT_DIALOG_WINDOW_WIDTH;

const QString STR_TIP_GENERATE = QStringLiteral("打开@2生成任务窗口@2，筛选重复的章节，也可以手动修改章节名称");
const QString STR_TIP_NEXT =
    QStringLiteral("切换到下一个导航@2标签页@2\n@1新建任务@1时用来解锁下一标签页功能\n@2编辑预设网站规则@2时不建议使用");
const QString STR_TIP_PREVIOUS = QStringLiteral("切换到上一个导航@2标签页@2，同标签页上切换效果");

// A LIKE pattern that matches only the text itself.
QString likeLiteral(const QString &text)
{
    QString out = text;
    out.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
    return out;
}

} // namespace

captureTask::captureTask(QWidget *parent, WizardHost *host, int tipTime, int timeout, int _try)
    : QDialog(parent), m_host(host), m_tipTime(tipTime), m_timeout(timeout), m_try(_try)
{
    initUI();
    initUI_datas();
}

captureTask::captureTask(QWidget *parent, SiteEditorHost *host, qint64 siteId, int tipTime, int timeout, int _try)
    : QDialog(parent), m_siteHost(host), m_intTaskId(siteId), m_tipTime(tipTime), m_timeout(timeout), m_try(_try)
{
    initUI();
    initUI_datas();
}

captureTask::~captureTask() = default;

void captureTask::initUI()
{
    setWindowIcon(loadIcon(m_intTaskId ? QStringLiteral("edit_web.ico") : QStringLiteral("new.ico")));
    if (QWidget *p = parentWidget())
        move(p->x() + (p->width() - INT_DIALOG_WINDOW_WIDTH) / 2, p->y() + (p->height() - INT_DIALOG_WINDOW_HEIGHT) / 2);
    else
        move(350, 100);
    keepWindowPlace(this, QSize(INT_DIALOG_WINDOW_WIDTH, INT_DIALOG_WINDOW_HEIGHT), QStringLiteral("wizard"));

    const auto seconds = [this] { return m_tipTime; };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    ctrl_tabs = new QTabWidget(this);
    ctrl_tabs->setIconSize(QSize(16, 16));
    // Six tabs with pictures must fit the narrow window.
    QFont tabFont = ctrl_tabs->tabBar()->font();
    tabFont.setPointSizeF(tabFont.pointSizeF() * 0.8);
    ctrl_tabs->tabBar()->setFont(tabFont);
    ctrl_tabs->setUsesScrollButtons(false);
    startPage = new wizard::StartPage(seconds, ctrl_tabs);
    dirRulePage = new wizard::DirRulePage(seconds, ctrl_tabs);
    dirTestPage = new wizard::DirTestPage(ctrl_tabs);
    textRulePage = new wizard::TextRulePage(seconds, ctrl_tabs);
    textTestPage = new wizard::TextTestPage(seconds, ctrl_tabs);
    savePage = new wizard::SavePage(seconds, ctrl_tabs);
    ctrl_tabs->addTab(startPage, loadIcon(QStringLiteral("step01.png")), QStringLiteral(" 目录链接"));
    ctrl_tabs->addTab(dirRulePage, loadIcon(QStringLiteral("step02.png")), QStringLiteral(" 目录规则"));
    ctrl_tabs->addTab(dirTestPage, loadIcon(QStringLiteral("step03.png")), QStringLiteral(" 目录页测试"));
    ctrl_tabs->addTab(textRulePage, loadIcon(QStringLiteral("step04.png")), QStringLiteral(" 章节规则"));
    ctrl_tabs->addTab(textTestPage, loadIcon(QStringLiteral("step03.png")), QStringLiteral(" 章节页测试"));
    ctrl_tabs->addTab(savePage, loadIcon(QStringLiteral("save.png")), QStringLiteral(" 保存预设网站"));
    layout->addWidget(ctrl_tabs, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const int buttonWidth = fontMetrics().horizontalAdvance(QString(8, u'0')) + 24;
    auto button = [&](const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setAutoDefault(false);
        b->setMinimumWidth(buttonWidth);
        buttons->addWidget(b);
        return b;
    };
    ctrl_previous = button(QStringLiteral("上一步"));
    ctrl_next = button(QStringLiteral("下一步"));
    ctrl_save = button(QStringLiteral("保存规则"));
    setEnabledTextColour(ctrl_save, QStringLiteral("blue"));
    ctrl_cancel = button(QStringLiteral("取消"));
    buttons->addStretch(1);
    layout->addLayout(buttons);

    ctrl_status = new QTextEdit(this);
    ctrl_status->setReadOnly(true);
    ctrl_status->setFrameShadow(QFrame::Sunken);
    QFont statusFont = ctrl_status->font();
    statusFont.setPointSize(9);
    ctrl_status->setFont(statusFont);
    ctrl_status->setFixedHeight(QFontMetrics(statusFont).lineSpacing() * 2 + 10);
    ctrl_status->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(ctrl_status);

    m_nextTip = STR_TIP_NEXT;
    m_saveTip = m_intTaskId ? QStringLiteral("将修改后的规则保存到@2预设网站@2中")
                            : QStringLiteral("将设定好的规则保存到@2预设网站@2中");
    wizard::tip(ctrl_previous, STR_TIP_PREVIOUS, seconds);
    wizard::changingTip(ctrl_next, [this] { return m_nextTip; }, seconds);
    wizard::changingTip(ctrl_save, [this] { return m_saveTip; }, seconds);

    // The chapter menu of page 2.
    QMenu *menu = dirTestPage->ctrl_menu;
    const QList<QPair<QString, QString>> entries = {{QStringLiteral("打开章节链接"), QStringLiteral("step01.png")},
                                                    {QStringLiteral("复制章节链接"), QStringLiteral("copy.png")},
                                                    {QStringLiteral("复制链接(源码)"), QStringLiteral("copy.png")},
                                                    {QStringLiteral("查看网页源代码"), QStringLiteral("scode.ico")}};
    for (int i = 0; i < entries.size(); ++i)
        menu->addAction(loadIcon(entries[i].second), entries[i].first, this, [this, i] { onMenuItemOrder(i); });

    connect(ctrl_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        m_intTaskTabIndex = index;
        setNavigationButtonState();
    });
    connect(ctrl_previous, &QPushButton::clicked, this, [this] { Previous(); });
    connect(ctrl_next, &QPushButton::clicked, this, [this] { Next(); });
    connect(ctrl_save, &QPushButton::clicked, this, [this] { onSaveRule(); });
    connect(ctrl_cancel, &QPushButton::clicked, this, [this] { onClose(); });
    connect(startPage->ctrl_query, &QPushButton::clicked, this, [this] { onQueryWebsite(); });
    connect(startPage->ctrl_search, &QPushButton::clicked, this, [this] { searchBookInBrowser(); });
    connect(dirRulePage->ctrl_presets, &QComboBox::activated, this, [this](int i) { onSelectedDirRules(i); });
    connect(dirRulePage->ctrl_test, &QPushButton::clicked, this, [this] { Next(); });
    connect(dirRulePage->ctrl_source, &QPushButton::clicked, this,
            [this] { onSeeSourceCode(0, startPage->ctrl_address->text()); });
    connect(dirTestPage, &wizard::DirTestPage::rowChosen, this, [this] { onSetChapterUrl(); });
    connect(dirTestPage, &wizard::DirTestPage::menuRequested, this, [this](const QPoint &pos) {
        m_menuLink = dirTestPage->selectedLink();
        dirTestPage->ctrl_menu->popup(pos);
    });
    connect(textRulePage->ctrl_presets, &QComboBox::activated, this, [this](int i) { onSelectedTextRules(i); });
    connect(textRulePage->ctrl_test, &QPushButton::clicked, this, [this] { Next(); });
    connect(textRulePage->ctrl_source, &QPushButton::clicked, this,
            [this] { onSeeSourceCode(1, dirTestPage->selectedLink()); });
    connect(textTestPage->ctrl_tool, &QPushButton::clicked, this, [this] { onChangeTextPanel(); });
    connect(textTestPage->ctrl_refresh, &QPushButton::clicked, this, [this] { onTextTest(); });
    connect(textTestPage->ctrl_ad1, &QComboBox::activated, this, [this](int i) { onSelectedCleanAD(i); });
    connect(textTestPage, &wizard::TextTestPage::browseRequested, this, [this](const QString &url) {
        if (!openWebFromUrl(url))
            setStatus(browserFailedMessage(url));
    });
}

void captureTask::initUI_datas()
{
    schema::createSiteTables();
    schema::createLogTable();
    if (m_intTaskId == 0) {
        setWindowTitle(STR_DIALOG_NEW_TASK_TITLE);
        for (int i = 1; i < ctrl_tabs->count(); ++i)
            ctrl_tabs->setTabEnabled(i, false);
        ctrl_save->setEnabled(false);
        setStatus(QStringLiteral("从浏览器中把@1目录页@1@2链接@2复制到【@1入口网址设备@1】栏，再按其右侧的【@2查询@2】，"
                                 "若未能匹配到预设网站则需要@2手动设定规则@2，难度不大，按导航页提示操作即可。"));
    } else {
        setWindowTitle(STR_DIALOG_EDIT_TASK_TITLE);
        loadPresetSite(m_intTaskId, true);
        startPage->ctrl_address->setEnabled(false);
        startPage->ctrl_query->setEnabled(false);
        ctrl_tabs->setCurrentIndex(1);
        setStatus(QStringLiteral("若不修改规则，建议从标签页切换不同的导航页，使用导航按键可能导致规则检测而浪费时间。"));
    }
    textRulePage->onSetTextPage();
    setColumns(dirTestPage->ctrl_list, {QStringLiteral("书名/章节名"), QStringLiteral("序号"), QStringLiteral("链接")},
               {180, 20, 300}, 20);
    dirTestPage->ctrl_list->setSelectionMode(QAbstractItemView::SingleSelection);
    dirTestPage->ctrl_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    try {
        const DbRows rows = getDatabFromSQL(QStringLiteral("SELECT name, domain FROM WebSites ORDER BY sort"));
        for (const DbRow &row : rows) {
            startPage->ctrl_site->addItem(row.value(0).toString());
            m_websiteUrls.append(row.value(1).toString());
        }
    } catch (const DatabaseError &) {
        // No preset sites to search in.
    }
    startPage->ctrl_site->setCurrentIndex(-1);
    setNavigationButtonState();
    fitPopupsToEntries(this);
}

void captureTask::setStatus(const QString &text, int clear) { setStatusContent(ctrl_status, text, {}, {}, nullptr, clear); }

void captureTask::setNextLabel(bool generate)
{
    ctrl_next->setText(generate ? QStringLiteral("生成任务") : QStringLiteral("下一步"));
    if (generate)
        setEnabledTextColour(ctrl_next, QStringLiteral("red"));
    else
        ctrl_next->setStyleSheet(QString());
    m_nextTip = generate ? STR_TIP_GENERATE : STR_TIP_NEXT;
}

void captureTask::goToPage(int index)
{
    ctrl_tabs->setTabEnabled(index, true);
    if (ctrl_tabs->currentIndex() == index) {
        m_intTaskTabIndex = index;
        setNavigationButtonState();
    } else {
        ctrl_tabs->setCurrentIndex(index);
    }
}

void captureTask::setNavigationButtonState()
{
    const int index = m_intTaskTabIndex;
    ctrl_previous->setEnabled(index > 0);
    if (index >= 4) {
        if (m_intTaskId == 0) {
            setNextLabel(true);
            ctrl_next->setEnabled(true);
        } else {
            setNextLabel(false);
            ctrl_next->setEnabled(false);
        }
        if (index == 5)
            savePage->writeAllRuleInfos(currentRules(), startPage->ctrl_address->text());
    } else {
        setNextLabel(false);
        ctrl_next->setEnabled(true);
    }
}

void captureTask::Next()
{
    switch (m_intTaskTabIndex) {
    case 0:
        if (startPage->ctrl_address->text().size() < 5) {
            prompter().showError(this, QStringLiteral("目录页链接"), QStringLiteral("请粘贴正确的目录页链接！"));
            return;
        }
        setStatus(QStringLiteral("新手请注意查看【@1规则设定@1】面板中小部件的提示，建议先试用【@2常用规则@2】前两项测试，"
                                 "不正确再用【@2源代码@2】按键分析（含很多帮助分析的小工具）。"));
        break;
    case 1:
        if (!onDirTest())
            return;
        break;
    case 2:
        if (dirTestPage->selectedLink().isEmpty()) {
            setStatus(QStringLiteral("当前选中的章节无链接信息，或选择了书籍名行，请重新选择后再试。"));
            return;
        }
        setStatus(QStringLiteral("同@2目录页规则@2，建议先试用【@2常用规则@2】前两项测试，不正确再用【@2源代码@2】按键分析。"
                                 "需要注意的是不少网站把章节进行了@1分页显示@1，一般@2启用分页@2后调整@2分页总数@2即可。"));
        break;
    case 3:
        if (!onTextTest())
            return;
        // A site saved in this window stays saved: the button stays off.
        ctrl_save->setEnabled(!m_isSavedRule);
        setNextLabel(true);
        break;
    default:
        onCreateTask();
        return;
    }
    goToPage(m_intTaskTabIndex + 1);
}

void captureTask::Previous()
{
    if (m_intTaskTabIndex <= 0)
        return;
    if (m_intTaskTabIndex == 4)
        setNextLabel(false);
    ctrl_tabs->setCurrentIndex(m_intTaskTabIndex - 1);
}

void captureTask::onQueryWebsite()
{
    const QString url = startPage->ctrl_address->text();
    if (url.trimmed().isEmpty()) {
        setStatus(QStringLiteral("入口网址为空：请先把目录页链接复制到【入口网址】栏中，再按【查询】。"));
        return;
    }
    if (url.size() < 9) {
        setStatus(QStringLiteral("入口网址的链接“@1%1@1”不正确，请复制正确的链接后再试！").arg(url));
        return;
    }
    DbRows tasks;
    try {
        tasks = getDatabFromSQL(QStringLiteral("SELECT id, name FROM CaptureTask WHERE url LIKE ? ESCAPE '\\' ORDER BY id"),
                                {likeLiteral(url)}, STR_TASK_DB);
    } catch (const DatabaseError &) {
        // No task list yet: no known task.
    }
    if (!tasks.isEmpty()) {
        const Answer a = prompter().askYesNoCancel(
            this, QStringLiteral("任务已存在"),
            QStringLiteral("发现任务“%1”已存在任务列表中，是否查看该任务？\n【是】放弃本次新建任务，打开匹配到的任务；\n"
                           "【否】继续新建任务；\n【取消】取消本次查询。")
                .arg(tasks.first().value(1).toString()));
        if (a == Answer::Cancel)
            return;
        if (a == Answer::Yes) {
            m_taskToOpen = tasks.first().value(0).toLongLong();
            finish();
            return;
        }
    }
    const qint64 siteId = findPresetSite(getDomainFromeUrl(url, 1));
    if (siteId == 0) {
        setStatus(QStringLiteral("设置的入口网址链接未能查询到存在的预设网站，请手动设定规则！"));
        return;
    }
    const std::optional<PresetSite> site = getPresetSite(siteId);
    const QString name = site ? site->name : QString();
    if (prompter().askYesNo(this, QStringLiteral("查询预设网站"),
                            QStringLiteral("已到有匹配的预设网站，是否要引用其规则？\n引用规则后可直接生成任务。")) != Answer::Yes) {
        setStatus(QStringLiteral("该链接为“@1%1@1”预设网站中页面，已放弃引用该网站的规则。").arg(name));
        return;
    }
    loadPresetSite(siteId, false);
    savePage->setReadOnlyInfo(true);
    ctrl_tabs->setTabIcon(5, loadIcon(QStringLiteral("site.png")));
    ctrl_tabs->setTabText(5, QStringLiteral("预设网站信息"));
    for (int i = 1; i < ctrl_tabs->count(); ++i)
        ctrl_tabs->setTabEnabled(i, true);
    ctrl_save->setEnabled(true);
    ctrl_save->setText(QStringLiteral("生成任务"));
    m_saveTip = STR_TIP_GENERATE;
    m_isDirectCreateTask = true;
    setStatus(QStringLiteral("该链接为“@1%1@1”预设网站中页面，并已引用其规则。").arg(name));
}

void captureTask::searchBookInBrowser()
{
    const QString text = startPage->ctrl_searchText->text();
    if (text.isEmpty()) {
        setStatus(QStringLiteral("请填写要搜索的@2小说名@2或@2作者名@2，可以同时填写小说名和作者，并用@2空格@2格开！"));
        return;
    }
    const int site = startPage->ctrl_site->currentIndex();
    const QString words = searchWords(text, startPage->ctrl_extra->currentText(),
                                      site >= 0 && site < m_websiteUrls.size() ? m_websiteUrls.at(site) : QString());
    const QString address = searchAddress(startPage->ctrl_engine->currentIndex(), words);
    if (!openWebFromUrl(address)) {
        setStatus(browserFailedMessage(address));
        return;
    }
    setStatus(QStringLiteral("已在浏览器中打开对 @2%1 @2 关键字的搜索。").arg(words));
}

WizardRules captureTask::currentRules() const
{
    WizardRules r;
    dirRulePage->readRules(r);
    textRulePage->readRules(r);
    textTestPage->readRules(r);
    return r;
}

void captureTask::applyRules(const WizardRules &rules)
{
    dirRulePage->writeRules(rules);
    textRulePage->writeRules(rules);
    textTestPage->writeRules(rules);
}

bool captureTask::loadPresetSite(qint64 siteId, bool withAddress)
{
    const std::optional<PresetSite> site = getPresetSite(siteId);
    if (!site)
        return false;
    applyRules(rulesFromPreset(currentRules(), presetRuleValues(getDictFromDb(siteId)), site->code, site->textCode));
    if (withAddress)
        startPage->ctrl_address->setText(site->url);
    savePage->ctrl_name->setEditText(site->name);
    savePage->ctrl_note->moveCursor(QTextCursor::End);
    savePage->ctrl_note->insertPlainText(site->note);
    return true;
}

void captureTask::onSelectedDirRules(int index)
{
    WizardRules r = currentRules();
    const QString message = applyDirPreset(r, index);
    if (message.isEmpty())
        return;
    applyRules(r);
    setStatus(message);
}

bool captureTask::onDirTest()
{
    WizardRules rules = currentRules();
    const QString url = startPage->ctrl_address->text();
    const QString boxCode = rules.dirCode;
    rules.dirCode = m_dirCode.codeFor(boxCode, url);
    const QString reading = QStringLiteral("正在读取目录页 %1 …").arg(url);
    setStatus(reading);
    const std::optional<DirTestOutcome> result = runBusy(this, reading, [rules, url] { return runDirTest(rules, url); });
    if (!result) {
        setStatus(QStringLiteral("已停止目录页测试：未等到目录页“@2%1@2”，规则和测试结果保持不变。").arg(url));
        return false;
    }
    const DirTestOutcome &out = *result;
    setStatus(out.message);
    const bool detected = out.fetched && isAutoCode(rules.dirCode);
    m_dirCode.noteTest(boxCode, url, out.code, detected);
    if (detected)
        wizard::setBoxText(dirRulePage->ctrl_code, out.code);
    if (!out.ok)
        return false;
    dirTestPage->setChapters(out.book, out.chapters);
    dirTestPage->ctrl_list->setFocus();
    return true;
}

void captureTask::onSetChapterUrl()
{
    QTreeWidget *list = dirTestPage->ctrl_list;
    const QString link = dirTestPage->selectedLink();
    if (link.isEmpty() && (!list->currentItem() || list->indexOfTopLevelItem(list->currentItem()) <= 0)) {
        if (list->topLevelItemCount() > 1) {
            setStatus(QStringLiteral("书籍行不能设为章节测试页，已跳选到下一行！"));
            list->setCurrentItem(list->topLevelItem(1));
        } else {
            setStatus(QStringLiteral("未能捕获到章节链接，请回到上一页重设规则！"));
        }
        return;
    }
    setStatus(QStringLiteral("已选中@2%1@2章节作为章节测试页，可进入下一页设置章节页规则，链接为：@2%2@2。")
                  .arg(dirTestPage->selectedName(), link));
}

void captureTask::onMenuItemOrder(int entry)
{
    const QString link = m_menuLink.isEmpty() ? dirTestPage->selectedLink() : m_menuLink;
    m_menuLink.clear();
    if (link.isEmpty())
        return;
    switch (entry) {
    case 0:
        if (!openWebFromUrl(link)) {
            setStatus(browserFailedMessage(link));
            break;
        }
        setStatus(QStringLiteral("已在浏览器中打开链接：@2%1@2。").arg(link));
        break;
    case 1:
        setClipboard(link);
        setStatus(QStringLiteral("已将链接“@2%1@2”复制到剪切板中。").arg(link));
        break;
    case 2:
        setClipboard(QStringLiteral("view-source:") + link);
        setStatus(QStringLiteral("已将“@2view-source:%1@2”复制到剪切板中，在浏览器地址栏内粘贴可直接查看源代码。").arg(link));
        break;
    case 3:
        setStatus(QStringLiteral("已打开链接“@2%1@2”的源代码。").arg(link));
        onSeeSourceCode(1, link);
        break;
    default: break;
    }
}

void captureTask::onSeeSourceCode(int op, const QString &url)
{
    if (url.trimmed().isEmpty()) {
        setStatus(op == 0 ? QStringLiteral("目录页链接为空：请先在【目录链接】页填写目录页链接，再查看其源代码。")
                          : QStringLiteral("章节链接为空：请先在【目录页测试】中选中一个章节，再查看其源代码。"));
        return;
    }
    openSourceViewer(url, op);
}

void captureTask::openSourceViewer(const QString &url, int type)
{
    // One viewer per wizard: an open one is reloaded with the new page.
    winSoursceCode = showSourceCode::viewPage(winSoursceCode, this, this, url, type, m_tipTime, m_timeout, m_try);
}

void captureTask::onSelectedTextRules(int index)
{
    WizardRules r = currentRules();
    if (!applyTextPreset(r, index))
        return;
    textRulePage->writeRules(r);
}

bool captureTask::onTextTest()
{
    WizardRules rules = currentRules();
    const QString link = dirTestPage->selectedLink();
    // Next-page links stop where a capture run stops them: at the contents page and the next chapter.
    const QString contents = startPage->ctrl_address->text();
    rules.dirCode = m_dirCode.codeFor(rules.dirCode, contents);
    const QString boxCode = rules.textCode;
    rules.textCode = m_textCode.codeFor(boxCode, link);
    const bool detecting = isAutoCode(rules.textCode.trimmed() == STR_SAME_AS_CONTENTS_CODE ? rules.dirCode : rules.textCode);
    const QString nextChapter = dirTestPage->linkAfterSelected();
    const int timeout = m_timeout, tries = m_try;
    const QString reading = QStringLiteral("正在读取章节页 %1 …").arg(link);
    setStatus(reading);
    const std::optional<TextTestOutcome> result =
        runBusy(this, reading, [rules, link, timeout, tries, contents, nextChapter] {
            return runTextTest(rules, link, timeout, tries, contents, nextChapter);
        });
    if (!result) {
        setStatus(QStringLiteral("已停止章节页测试：未等到章节页“@2%1@2”，规则和测试结果保持不变。").arg(link));
        return false;
    }
    const TextTestOutcome &out = *result;
    m_textCode.noteTest(boxCode, link, out.code, detecting && !out.code.isEmpty());
    if (out.goBack) {
        setStatus(out.message);
        Previous();
        return false;
    }
    if (!out.code.isEmpty())
        wizard::setBoxText(textRulePage->ctrl_code, out.code);
    if (!out.texts.urls.isEmpty())
        textTestPage->showTest(testViewPieces(dirTestPage->selectedName(), out.texts, rules.paging));
    if (!out.message.isEmpty())
        setStatus(out.message);
    return out.ok;
}

void captureTask::onChangeTextPanel() { m_isTextTool = textTestPage->onChangeTextPanel(); }

void captureTask::onSelectedCleanAD(int entry)
{
    const AdvertConversion c = tess::onSelectedCleanAD(entry, textTestPage->ctrl_ad2->text());
    textTestPage->ctrl_ad1->setEditText(c.expression);
    textTestPage->ctrl_ad1->lineEdit()->setCursorPosition(0); // its start says what it matches
    if (c.clearExample)
        textTestPage->ctrl_ad2->clear();
    if (c.converted)
        textTestPage->ctrl_adRegular->setChecked(true);
    if (!c.message.isEmpty())
        setStatus(c.message);
}

void captureTask::proposeNames()
{
    const QString url = startPage->ctrl_address->text();
    const QString code = dirRulePage->ctrl_code->currentText();
    const int timeout = m_timeout, tries = m_try;
    const std::optional<QString> title = runBusy(this, QStringLiteral("正在读取网页标题 %1 …").arg(url),
                                                 [url, code, timeout, tries] { return pageTitle(url, code, timeout, tries); });
    if (!title) {
        setStatus(QStringLiteral("已停止读取网页标题，请直接填写预设网站名称。"));
        return;
    }
    QComboBox *box = savePage->ctrl_name;
    const QString typed = box->currentText();
    box->clear();
    box->addItems(titleProposals(*title, getDomainFromeUrl(url, 0)));
    // Offered, not chosen: the user picks one or types a name.
    box->setCurrentIndex(-1);
    box->setEditText(typed);
}

PresetSite captureTask::siteFields() const
{
    PresetSite site;
    site.name = savePage->ctrl_name->currentText();
    site.code = dirRulePage->ctrl_code->currentText();
    site.textCode = textRulePage->ctrl_code->currentText();
    site.url = startPage->ctrl_address->text();
    site.domain = getDomainFromeUrl(site.url, 1);
    site.note = savePage->ctrl_note->toPlainText();
    return site;
}

bool captureTask::onSaveRule()
{
    if (m_isDirectCreateTask) {
        onCreateTask();
        return true;
    }
    if (m_intTaskId != 0)
        return saveEditedPreset();
    if (m_intTaskTabIndex == 4 && !m_isSeeLastPage) {
        goToPage(5);
        proposeNames();
        m_isSeeLastPage = true;
        return true;
    }
    return saveNewPreset();
}

bool captureTask::saveNewPreset()
{
    const PresetSite site = siteFields();
    if (site.name.size() < 2) {
        prompter().showError(this, QStringLiteral("预设网站信息填写"), QStringLiteral("预设网站名称填写不正确！"));
        return false;
    }
    if (isPresetDomainStored(site.domain)) {
        setStatus(QStringLiteral("预设网站“@1%1@1”已存在！").arg(site.domain));
        return true;
    }
    m_isSeeLastPage = true;
    ctrl_save->setEnabled(false);
    if (insertPresetSite(site, presetValues(currentRules())) == 0) {
        // Nothing was stored: say so and let the user try again.
        ctrl_save->setEnabled(true);
        setStatus(QStringLiteral("预设网站“@1%1@1”保存失败，请检查数据库文件后重试！").arg(site.name));
        return false;
    }
    setStatus(QStringLiteral("预设网站“@1%1@1”已保存成功！可用【@2生成任务@2】按键创建任务！").arg(site.name));
    m_isSavedRule = true;
    return true;
}

bool captureTask::saveEditedPreset()
{
    const PresetSite site = siteFields();
    if (site.name.size() < 2) {
        prompter().showError(this, QStringLiteral("预设网站信息填写"), QStringLiteral("预设网站名称填写不正确！"));
        return false;
    }
    if (!updatePresetSite(m_intTaskId, site, presetValues(currentRules()))) {
        setStatus(QStringLiteral("预设网站“@1%1@1”保存失败，请检查数据库文件后重试！").arg(site.name));
        return false;
    }
    if (m_siteHost) {
        m_siteHost->setNoteStatus(QStringLiteral("预设网站“@1%1@1”已保存成功！").arg(site.name));
        m_siteHost->setCurrentItemName(site.name);
    }
    finish();
    return true;
}

void captureTask::onCreateTask()
{
    const QString url = startPage->ctrl_address->text();
    if (url.size() < 5) {
        setStatus(QStringLiteral("请粘贴正确的目录页@2链接@2！"));
        return;
    }
    const WizardRules rules = currentRules();
    if (!isCorrectDirRule(rules).isEmpty()) {
        setStatus(QStringLiteral("@2目录页@2规则不正确！"));
        return;
    }
    if (!isCorrectTextRule(rules).isEmpty()) {
        setStatus(QStringLiteral("@2章节页@2规则不正确！"));
        return;
    }
    if (m_isSeeLastPage && !m_isSavedRule) {
        const Answer a = prompter().askYesNoCancel(
            this, QStringLiteral("保存为预设网站"),
            QStringLiteral("是否要将本规则保存为预设网站？\n【是】保存为预设网站后跳到生成任务窗口；\n"
                           "【否】不保存直接跳到生成任务窗口\n【取消】放弃本次操作。"));
        if (a == Answer::Cancel)
            return;
        if (a == Answer::Yes && !saveNewPreset())
            return;
    }
    openTaskEditor(url, wizardRuleList(rules));
}

void captureTask::openTaskEditor(const QString &url, const WizardRuleList &rules)
{
    // The wizard is done once the editor has the rules; it stays open underneath.
    m_isOK = true;
    createTask editor(this, this, url, m_tipTime, m_timeout, m_try);
    editor.receiveRules(rules);
    editor.show();
}

void captureTask::receiveTagInfo(int type, int model, const QString &name, const QString &attribute,
                                 const QString &value)
{
    const bool usesName = model == 0 || model == 3;
    const bool usesAttr = model >= 1 && model <= 3;
    const bool usesValue = model == 2 || model == 3 || model == INT_TAG_MODEL_CSS;
    if (type == 0) {
        dirRulePage->ctrl_model->setCurrentIndex(model);
        if (usesName)
            dirRulePage->ctrl_tagName->setCurrentText(name);
        if (usesAttr)
            dirRulePage->ctrl_attrName->setCurrentText(attribute);
        if (usesValue)
            dirRulePage->ctrl_value->setText(value);
        dirRulePage->onSelectedDirModel();
    } else if (type == 1 && isChapterTextModel(model)) {
        textRulePage->ctrl_model->setCurrentIndex(textModelIndex(model));
        if (usesName)
            textRulePage->ctrl_tagName->setCurrentText(name);
        if (usesAttr)
            textRulePage->ctrl_attrName->setCurrentText(attribute);
        if (usesValue)
            textRulePage->ctrl_value->setText(value);
        textRulePage->onSelectedTextModel();
    }
}

showSourceCode *captureTask::sourceViewer() const { return winSoursceCode.data(); }

void captureTask::sourceViewerClosed() { winSoursceCode = nullptr; }

void captureTask::addTaskToMainWindow(qint64 taskId, bool start)
{
    if (m_host)
        m_host->addTaskToMainWindow(taskId, start);
    finish();
}

void captureTask::giveUpTask() { finish(); }

void captureTask::finish()
{
    if (winSoursceCode)
        winSoursceCode->close();
    m_isOK = true;
    m_closing = true;
    done(QDialog::Accepted);
}

bool captureTask::onClose()
{
    if (startPage->ctrl_address->text().size() > 3 && !m_isOK) {
        const Answer a = m_intTaskId == 0
                             ? prompter().askYesNoCancel(this, QStringLiteral("关闭任务管理器"),
                                                         QStringLiteral("是否确定要关闭任务管理窗口？\n关闭后当前设置将丢失！"))
                             : prompter().askYesNoCancel(this, QStringLiteral("放弃预设网站信息修改"),
                                                         QStringLiteral("确定放弃预设网站信息的修改？\n关闭后当前修改将丢失！"));
        if (a != Answer::Yes)
            return false;
    }
    if (winSoursceCode)
        winSoursceCode->close();
    m_closing = true;
    done(QDialog::Rejected);
    return true;
}

void captureTask::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    event->ignore();
    onClose();
}

void captureTask::reject()
{
    if (m_closing)
        QDialog::reject();
    else
        onClose();
}

void registerWizardAsSiteEditor()
{
    WebSiteManager::setSiteEditorOpener([](WebSiteManager &manager, qint64 siteId) {
        captureTask wizard(&manager, &manager, siteId, manager.tipTime(), manager.timeout(), manager.tryTime());
        wizard.exec();
    });
}

} // namespace tess
