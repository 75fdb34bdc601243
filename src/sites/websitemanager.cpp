#include "sites/websitemanager.h"

#include "base/programfolder.h"
#include "sites/exchange.h"
#include "sites/presetstore.h"
#include "sites/progresswindow.h"
#include "sites/sitelibrary.h"
#include "storage/schema.h"
#include "ui/desktop.h"
#include "ui/images.h"
#include "ui/listhelpers.h"
#include "ui/markup.h"
#include "ui/prompter.h"
#include "ui/status.h"
#include "ui/tooltip.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tess {

namespace {

constexpr int kIdRole = Qt::UserRole;
constexpr int kRowHeight = 20;
// Wide enough for the site icon and a three-digit number; the name column gives the room back.
constexpr int kNumberWidth = 56;

const QString kExchangeFilter = QStringLiteral("INI 文件 (*.ini);;所有文件 (*.*)");

WebSiteManager::SiteEditorOpener &editorOpener()
{
    static WebSiteManager::SiteEditorOpener opener;
    return opener;
}

struct ToolDef {
    const char *label;
    const char *picture;
    const char *tip;
};

} // namespace

void WebSiteManager::setSiteEditorOpener(SiteEditorOpener opener) { editorOpener() = std::move(opener); }

WebSiteManager::WebSiteManager(QWidget *parent, int tipTime, int timeout, int _try)
    : QDialog(parent), m_tipTime(tipTime), m_timeout(timeout), m_try(_try)
{
    setWindowTitle(STR_WEBSITE_WINDOW_TITLE);
    resize(INT_WEBSITE_WINDOW_WIDTH, INT_WEBSITE_WINDOW_HEIGHT);
    setMinimumSize(INT_WEBSITE_WINDOW_WIDTH, INT_WEBSITE_WINDOW_HEIGHT);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    if (parent) {
        const QRect over = parent->frameGeometry();
        move(over.x() + (over.width() - INT_WEBSITE_WINDOW_WIDTH) / 2,
             over.y() + (over.height() - INT_WEBSITE_WINDOW_HEIGHT) / 2);
    } else {
        move(250, 100);
    }
    setWindowIcon(loadIcon(QStringLiteral("web.ico")));
    initUI();
    initPopMenu();
    schema::createSiteTables();
    onRefreshWebsites();
}

void WebSiteManager::showWindow(QWidget *parent, int tipTime, int timeout, int _try)
{
    WebSiteManager window(parent, tipTime, timeout, _try);
    window.exec();
}

// ---- controls

void WebSiteManager::initUI()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(3);

    auto *bar = new QWidget(this);
    initToolbar(bar);
    layout->addWidget(bar);

    ctrl_listSites = new QTreeWidget(this);
    ctrl_listSites->setObjectName(QStringLiteral("ctrl_listSites"));
    setColumns(ctrl_listSites, {QStringLiteral("序号"), QStringLiteral("预设网站名"), QStringLiteral("预设网链接")},
               {kNumberWidth, 340 - kNumberWidth, 200}, kRowHeight, 0, {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft});
    ctrl_listSites->header()->setStretchLastSection(true);
    ctrl_listSites->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ctrl_listSites->setContextMenuPolicy(Qt::CustomContextMenu);
    ctrl_listSites->installEventFilter(this);
    layout->addWidget(ctrl_listSites, 1);

    ctrl_textNote = new QTextEdit(this);
    ctrl_textNote->setObjectName(QStringLiteral("ctrl_textNote"));
    ctrl_textNote->setReadOnly(true);
    ctrl_textNote->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette pal = ctrl_textNote->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    ctrl_textNote->setPalette(pal);
    QFont noteFont = ctrl_textNote->font();
    noteFont.setPointSize(9);
    ctrl_textNote->setFont(noteFont);
    ctrl_textNote->document()->setDocumentMargin(3);
    const int line = QFontMetrics(noteFont).lineSpacing();
    ctrl_textNote->setFixedHeight(7 * line + 2 * 3 + 2 * ctrl_textNote->frameWidth() + 2);
    layout->addWidget(ctrl_textNote);

    connect(ctrl_listSites, &QTreeWidget::itemSelectionChanged, this, &WebSiteManager::onChangeItem);
    connect(ctrl_listSites, &QTreeWidget::itemDoubleClicked, this, [this] { onModifyWebsite(); });
    connect(ctrl_listSites, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        prepareContextMenu(pos)->popup(ctrl_listSites->viewport()->mapToGlobal(pos));
    });
}

void WebSiteManager::initToolbar(QWidget *bar)
{
    static const QList<QList<ToolDef>> groups = {
        {
            {"保存", "sort.png", "@1保存@1当前预设网站的@1排序@1，将影响软件中出现预设网站列表的顺序"},
            {"置项", "top.png", "将选中的预设网站@1置顶@1"},
            {"上移", "up.png", "将选中的预设网站@1上移@1一位"},
            {"下移", "down.png", "将选中的预设网站@1下移@1一位"},
            {"置底", "bottom.png", "将选中的预设网站@1置底@1"},
            {"删除", "delete.png", "@1删除@1选中的预设网站"},
        },
        {
            {"导入", "in.png", "@1导入@1预设网站（需要有导出的数据文件）\n支持由旧版本导出的文件数据"},
            {"导出", "out.png", "@1导出@1选中的预设网站到文本文件\n@2无选择@2时将导出@2所有@2预设网站"},
        },
        {
            {"刷新", "refresh.png", "@1刷新@1列表中所有预设网站\n也可作@2取消选择@2用"},
        },
    };
    const QList<std::function<void()>> commands = {
        [this] { updateSiteSort(); },   [this] { onWebSiteMoveTop(); },    [this] { onWebSiteMoveUp(); },
        [this] { onWebSiteMoveDown(); }, [this] { onWebSiteMoveBottom(); }, [this] { onDeleteWebSite(); },
        [this] { onImportRules(); },    [this] { onExprotRules(); },       [this] { onRefreshWebsites(); },
    };
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    auto tipSeconds = [this] { return m_tipTime; };
    auto makeButton = [&](const char *label, const char *picture) {
        auto *button = new QToolButton(bar);
        button->setText(QString::fromUtf8(label));
        button->setObjectName(QStringLiteral("tool_") + QString::fromUtf8(label));
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        const QPixmap image = loadImage(QString::fromLatin1(picture));
        if (!image.isNull()) {
            button->setIcon(QIcon(image));
            button->setIconSize(image.size().boundedTo(QSize(24, 24)));
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        }
        m_toolButtons.append(button);
        return button;
    };
    int index = 0;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        if (g > 0) {
            auto *separator = new QFrame(bar);
            separator->setFrameShape(QFrame::VLine);
            separator->setFrameShadow(QFrame::Sunken);
            row->addWidget(separator);
        }
        for (const ToolDef &def : groups[g]) {
            QToolButton *button = makeButton(def.label, def.picture);
            createToolTip(button, QString::fromUtf8(def.tip), tipSeconds);
            connect(button, &QToolButton::clicked, this, commands[index++]);
            row->addWidget(button);
        }
    }
    row->addSpacing(8);
    row->addWidget(new QLabel(QStringLiteral("关键字"), bar));
    ctrl_entryKeyword = new QLineEdit(bar);
    ctrl_entryKeyword->setObjectName(QStringLiteral("ctrl_entryKeyword"));
    ctrl_entryKeyword->setFixedWidth(ctrl_entryKeyword->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 26);
    createToolTip(ctrl_entryKeyword,
                  QStringLiteral("输入@1关键字@1@2筛选@2预设网站\n@2支持正则@2表达式\n输完关键字后按@2回车@2也可直接搜索"),
                  tipSeconds);
    row->addWidget(ctrl_entryKeyword);
    QToolButton *search = makeButton("搜索", "sreach.png");
    createToolTip(search,
                  QStringLiteral("开始@1搜索筛选@1关键字\n筛选后只显示匹配的预设网站\n可用@2刷新@2命令显示@2所有@2预设网站"),
                  tipSeconds);
    connect(search, &QToolButton::clicked, this, &WebSiteManager::onSearchKeyword);
    row->addWidget(search);
    row->addStretch(1);
    connect(ctrl_entryKeyword, &QLineEdit::returnPressed, this, [this] {
        if (!ctrl_entryKeyword->text().isEmpty())
            onSearchKeyword();
    });
}

void WebSiteManager::initPopMenu()
{
    ctrl_popMenu = new QMenu(this);
    ctrl_popMenu->addAction(loadIcon(QStringLiteral("edit_web.ico")), QStringLiteral("编辑预设网站"), this,
                            [this] { onModifyWebsite(); });
    ctrl_popMenu->addSeparator();
    const QIcon step = loadIcon(QStringLiteral("step01.png"));
    ctrl_popMenu->addAction(step, QStringLiteral("打开网站首页"), this, [this] { onOpenWebsite(true); });
    ctrl_popMenu->addAction(step, QStringLiteral("打开参考链接"), this, [this] { onOpenWebsite(false); });
}

QMenu *WebSiteManager::prepareContextMenu(const QPoint &pos)
{
    // The row under the pointer alone is selected; a click below the rows selects nothing.
    QTreeWidgetItem *item = ctrl_listSites->itemAt(pos);
    ctrl_listSites->clearSelection();
    if (item) {
        ctrl_listSites->setCurrentItem(item);
        item->setSelected(true);
    }
    return ctrl_popMenu;
}

QToolButton *WebSiteManager::toolButton(const QString &label) const
{
    for (QToolButton *b : m_toolButtons) {
        if (b->text() == label)
            return b;
    }
    return nullptr;
}

void WebSiteManager::setMoveButtonsEnabled(bool enabled)
{
    for (const char *label : {"置项", "上移", "下移", "置底"})
        toolButton(QString::fromUtf8(label))->setEnabled(enabled);
}

// ---- the list

QList<qint64> WebSiteManager::rowIds() const
{
    QList<qint64> ids;
    for (int i = 0; i < ctrl_listSites->topLevelItemCount(); ++i)
        ids << ctrl_listSites->topLevelItem(i)->data(0, kIdRole).toLongLong();
    return ids;
}

void WebSiteManager::addRow(qint64 id, int number, const QString &name, const QString &domain)
{
    auto *item = new QTreeWidgetItem(ctrl_listSites, {QString::number(number), name, domain});
    item->setData(0, kIdRole, id);
    item->setIcon(0, loadIcon(QStringLiteral("site.png")));
    alignRow(ctrl_listSites, item);
}

void WebSiteManager::renumber()
{
    for (int i = 0; i < ctrl_listSites->topLevelItemCount(); ++i)
        ctrl_listSites->topLevelItem(i)->setText(0, QString::number(i + 1));
    showInterlacedStyle(ctrl_listSites);
}

void WebSiteManager::loadRows(const QList<qint64> *ids)
{
    ctrl_listSites->clear();
    const QList<SiteRow> rows = ids ? listSites(*ids) : listSites();
    int number = 0;
    for (const SiteRow &row : rows)
        addRow(row.id, ++number, row.name, row.domain);
    showInterlacedStyle(ctrl_listSites);
}

void WebSiteManager::onRefreshWebsites()
{
    loadRows(nullptr);
    m_isSearchState = false;
    m_fullOrder.clear();
    setMoveButtonsEnabled(true);
    setStatusContent(ctrl_textNote,
                     QStringLiteral("当前共有预设网站 @1%1@1 个。本工具中所有预设网站列表的排序由当前@2排序@2决定！")
                         .arg(ctrl_listSites->topLevelItemCount()));
}

void WebSiteManager::showMoveResult(int moved, const char *nothing, const char *done)
{
    if (moved == 0) {
        setStatusContent(ctrl_textNote, QString::fromUtf8(nothing));
        return;
    }
    renumber();
    m_isChangeSort = true;
    setStatusContent(ctrl_textNote, QString::fromUtf8(done));
}

void WebSiteManager::onWebSiteMoveUp()
{
    if (!m_isSearchState)
        showMoveResult(moveUp(ctrl_listSites), "请先选择要上移的预设网站！", "所选的预设网站@1上移@1成功！");
}

void WebSiteManager::onWebSiteMoveDown()
{
    if (!m_isSearchState)
        showMoveResult(moveDown(ctrl_listSites), "请先选择要下移的预设网站！", "所选的预设网站@1下移@1成功！");
}

void WebSiteManager::onWebSiteMoveTop()
{
    if (m_isSearchState)
        return;
    const int moved = moveTop(ctrl_listSites);
    showMoveResult(moved, "请先选择要置顶的预设网站！", "所选的预设网站@1置顶@1成功！");
    if (moved)
        ctrl_listSites->scrollToTop();
}

void WebSiteManager::onWebSiteMoveBottom()
{
    if (m_isSearchState)
        return;
    const int moved = moveBottom(ctrl_listSites);
    showMoveResult(moved, "请先选择要置底的预设网站！", "所选的预设网站@1置底@1成功！");
    if (moved)
        ctrl_listSites->scrollToBottom();
}

void WebSiteManager::updateSiteSort()
{
    // A search result is no order; moves made before the search are kept in the full order.
    const QList<qint64> ids = m_isSearchState ? (m_isChangeSort ? m_fullOrder : QList<qint64>()) : rowIds();
    if (ids.isEmpty())
        return;
    if (tess::updateSiteSort(ids))
        m_isChangeSort = false;
}

void WebSiteManager::onDeleteWebSite()
{
    QList<qint64> ids;
    for (int row : selectedRows(ctrl_listSites))
        ids << ctrl_listSites->topLevelItem(row)->data(0, kIdRole).toLongLong();
    if (ids.isEmpty()) {
        setStatusContent(ctrl_textNote, QStringLiteral("请先选择要删除的预设网站！"));
        return;
    }
    if (prompter().askYesNoCancel(this, QStringLiteral("删除所选预设网站"),
                                  QStringLiteral("是否确定要删除当前选中的预设网站？\n当前选中 %1 个网站。").arg(ids.size()))
        != Answer::Yes)
        return;
    deleteSites(ids);
    for (qint64 id : ids)
        m_fullOrder.removeAll(id);
    const int removed = deleteTableItem(ctrl_listSites);
    renumber();
    setStatusContent(ctrl_textNote, QStringLiteral("已删除@1 %1 @1个选中的预设网站，当前预设网站尚有@2 %2 @2个！")
                                        .arg(removed)
                                        .arg(ctrl_listSites->topLevelItemCount()));
}

void WebSiteManager::onSearchKeyword()
{
    const QString keyword = ctrl_entryKeyword->text();
    const int rows = ctrl_listSites->topLevelItemCount();
    if (keyword.isEmpty() || rows == 0)
        return;
    QStringList names, domains;
    for (int i = 0; i < rows; ++i) {
        names << ctrl_listSites->topLevelItem(i)->text(1);
        domains << ctrl_listSites->topLevelItem(i)->text(2);
    }
    QSet<int> found;
    for (int i : listSearchText(names, keyword, 0, 1))
        found.insert(i);
    for (int i : listSearchText(domains, keyword, 0, 1))
        found.insert(i);
    if (found.isEmpty()) {
        setStatusContent(ctrl_textNote,
                         QStringLiteral("未能匹配到@1%1@1关键字的网站，请修改关键字后重试！").arg(keyword));
        return;
    }
    const QList<qint64> all = rowIds();
    QList<qint64> ids;
    for (int i = 0; i < rows; ++i) {
        if (found.contains(i))
            ids << all[i];
    }
    if (!m_isSearchState)
        m_fullOrder = all;
    loadRows(&ids);
    m_isSearchState = true;
    setMoveButtonsEnabled(false);
    setStatusContent(ctrl_textNote, QStringLiteral("已搜索筛选到@1%1@1个网站，可用@2刷新@2命令恢复显示全部网站。")
                                        .arg(ctrl_listSites->topLevelItemCount()));
}

qint64 WebSiteManager::firstSelectedId() const
{
    const QList<int> rows = selectedRows(ctrl_listSites);
    return rows.isEmpty() ? 0 : ctrl_listSites->topLevelItem(rows.first())->data(0, kIdRole).toLongLong();
}

void WebSiteManager::onChangeItem()
{
    const qint64 id = firstSelectedId();
    if (id == 0)
        return;
    const std::optional<PresetSite> site = getPresetSite(id);
    if (!site)
        return;
    setStatusContent(ctrl_textNote, QString()); // also removes a button of the last message
    ctrl_textNote->setReadOnly(false);
    QTextCursor cursor(ctrl_textNote->document());
    QTextCharFormat label;
    QFont font(QStringLiteral("黑体"));
    font.setPointSize(11);
    font.setBold(true);
    label.setFont(font);
    label.setForeground(QColor(QStringLiteral("#00AB00")));
    label.setProperty(kTextTagProperty, QStringLiteral("Note"));
    cursor.insertText(QStringLiteral("备注："), label);
    // Notes saved by the wizard keep their line breaks as "\n"; the panel shows them as breaks.
    insertEmphasisText(cursor, QString(site->note).replace(QStringLiteral("\\n"), QStringLiteral("\n")));
    ctrl_textNote->setReadOnly(true);
}

void WebSiteManager::setCurrentItemName(const QString &name)
{
    const QList<int> rows = selectedRows(ctrl_listSites);
    if (!rows.isEmpty())
        ctrl_listSites->topLevelItem(rows.first())->setText(1, name);
}

void WebSiteManager::setNoteStatus(const QString &text) { setStatusContent(ctrl_textNote, text); }

void WebSiteManager::onOpenWebsite(bool homePage)
{
    const qint64 id = firstSelectedId();
    if (id == 0)
        return;
    const std::optional<PresetSite> site = getPresetSite(id);
    if (!site)
        return;
    const QString address = homePage ? site->domain : site->url;
    if (!isWebAddress(address)) {
        setStatusContent(ctrl_textNote, QStringLiteral("链接“@1%1@1”不是网页地址，未能打开。").arg(address));
        return;
    }
    if (!openWebFromUrl(address)) {
        setStatusContent(ctrl_textNote, browserFailedMessage(address));
        return;
    }
    setStatusContent(ctrl_textNote, QStringLiteral("已在系统默认浏览器中打开链接“@1%1@1”。").arg(address));
}

void WebSiteManager::onModifyWebsite()
{
    const qint64 id = firstSelectedId();
    if (id == 0)
        return;
    if (!editorOpener()) {
        setStatusContent(ctrl_textNote, QStringLiteral("任务向导尚未提供，暂时无法编辑预设网站。"));
        return;
    }
    editorOpener()(*this, id);
}

// ---- keys and closing

bool WebSiteManager::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != ctrl_listSites || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    switch (key->key()) {
    case Qt::Key_Delete:
        onDeleteWebSite();
        return true;
    case Qt::Key_Home:
        ctrl_listSites->scrollToTop();
        return true;
    case Qt::Key_End:
        ctrl_listSites->scrollToBottom();
        return true;
    case Qt::Key_Escape:
        ctrl_listSites->clearSelection();
        return true;
    case Qt::Key_A:
        if (!ctrl)
            break;
        ctrl_listSites->selectAll();
        return true;
    case Qt::Key_I:
        if (!ctrl)
            break;
        invertSelection(ctrl_listSites);
        return true;
    case Qt::Key_Up:
        if (!ctrl)
            break;
        onWebSiteMoveTop();
        return true;
    case Qt::Key_Down:
        if (!ctrl)
            break;
        onWebSiteMoveBottom();
        return true;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void WebSiteManager::closeEvent(QCloseEvent *event)
{
    if (m_isChangeSort
        && prompter().askYesNoCancel(this, QStringLiteral("更新网站排序"),
                                     QStringLiteral("预设网站已发生排序变化，是否要保存当前排序？"))
               != Answer::Yes) {
        event->ignore();
        return;
    }
    updateSiteSort();
    event->accept();
    QDialog::done(QDialog::Rejected);
}

void WebSiteManager::reject()
{
    // Escape outside the list closes the window the same way as its close button.
    close();
}

// ---- the exchange file

void WebSiteManager::showMessageWithOpen(const QString &text, const QString &file)
{
    auto *open = new QPushButton(QStringLiteral("打开"));
    QFont font = open->font();
    font.setPointSize(10);
    open->setFont(font);
    open->setCursor(Qt::PointingHandCursor);
    // Enter in the keyword entry must not press it.
    open->setAutoDefault(false);
    open->setObjectName(QStringLiteral("openFile"));
    connect(open, &QPushButton::clicked, this, [file] { openFileRelationApp(file); });
    setStatusContent(ctrl_textNote, text, QPixmap(), QString(), open);
}

void WebSiteManager::onExprotRules()
{
    QList<qint64> ids;
    const QList<qint64> all = rowIds();
    for (int row : selectedRows(ctrl_listSites))
        ids << all[row];
    if (ids.isEmpty())
        ids = all;
    if (ids.isEmpty())
        return;
    const QString path = prompter().getSaveFileName(this, QStringLiteral("指定导出文件路径"),
                                                    programPath(QStringLiteral("导出网站.ini")), kExchangeFilter);
    if (path.isEmpty())
        return;
    const ExportResult result = exportSites(path, ids);
    if (!result.ok) {
        setStatusContent(ctrl_textNote, exportMessage(result, path));
        return;
    }
    showMessageWithOpen(exportMessage(result, path), path);
}

void WebSiteManager::onImportRules()
{
    const QString path = prompter().getOpenFileName(this, QStringLiteral("指定导入文件"), selfPath(), kExchangeFilter);
    if (path.isEmpty())
        return;
    if (m_isSearchState)
        onRefreshWebsites();
    const int listSize = ctrl_listSites->topLevelItemCount();

    QString reason;
    const std::optional<ExchangeFile> file = readExchangeFile(path, &reason);
    if (!file) {
        setStatusContent(ctrl_textNote, unreadableMessage(path, reason));
        return;
    }
    progressWindow progress(QStringLiteral("导入预设网站"), int(file->siteSections().size()), this);
    progress.setObjectName(QStringLiteral("importProgress"));
    progress.show();
    ImportHooks hooks;
    hooks.goOn = [&progress] { return progress.isGo; };
    hooks.progress = [&progress](int k, const QString &name) { progress.progressUpdate1(k, name); };
    hooks.added = [this](const ImportedSite &site) { addRow(site.id, site.number, site.name, site.domain); };
    const ImportReport report = importSections(*file, listSize, hooks);
    progress.finish();
    showInterlacedStyle(ctrl_listSites);

    const QString summary = importSummary(report);
    if (report.faulty.isEmpty()) {
        setStatusContent(ctrl_textNote, summary);
        return;
    }
    QString writeError;
    const QString log = createErrorLog(*file, report, &writeError);
    const QString text = summary + faultyMessage(report, log, writeError);
    if (log.isEmpty())
        setStatusContent(ctrl_textNote, text);
    else
        showMessageWithOpen(text, log);
}

} // namespace tess
