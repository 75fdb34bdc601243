#include "dialogs/capturelogmanager.h"

#include "base/constants.h"
#include "storage/database.h"
#include "storage/schema.h"
#include "ui/desktop.h"
#include "ui/images.h"
#include "ui/listhelpers.h"
#include "ui/prompter.h"
#include "ui/status.h"
#include "ui/tooltip.h"
#include "web/url.h"

#include <QDebug>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tess {

namespace {

const QString kNoRecord = QStringLiteral("请选择记录后再操作！");
const QString kNoSelection = QStringLiteral("请先选择要删除的下载记录！");
const QString kTaskDeleted = QStringLiteral("任务已被删除，无法查看任务信息，可@2复制目录页链接@2");

QTextCharFormat detailFormat(const QString &style)
{
    if (style.isEmpty())
        return {};
    QTextCharFormat f = emphasisFormat(style);
    if (style == QLatin1String("Empha3"))
        f.setForeground(QColor(0, 128, 0));
    return f;
}

} // namespace

captureLogManager::captureLogManager(QWidget *parent, int tipTime) : QDialog(parent), m_tipTime(tipTime)
{
    setModal(true);
    setWindowTitle(STR_LOG_WINDOW_TITLE);
    resize(INT_LOG_WINDOW_WIDTH, INT_LOG_WINDOW_HEIGHT);
    setMinimumSize(INT_LOG_WINDOW_WIDTH, INT_LOG_WINDOW_HEIGHT);
    const QIcon icon = loadIcon(QStringLiteral("log.ico"));
    if (!icon.isNull())
        setWindowIcon(icon);
    if (parent) {
        const QRect p = parent->frameGeometry();
        move(p.left() + (p.width() - INT_LOG_WINDOW_WIDTH) / 2, p.top() + (p.height() - INT_LOG_WINDOW_HEIGHT) / 2);
    } else {
        move(250, 100);
    }
    initUI();
    initPopMenu();
    schema::createLogTable();
    onRefreshLogs();
}

void captureLogManager::initUI()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(4);
    auto *bar = new QHBoxLayout;
    bar->setSpacing(4);
    initToolbar(bar);
    layout->addLayout(bar);

    ctrl_treeLogs = new QTreeWidget(this);
    ctrl_treeLogs->setObjectName(QStringLiteral("ctrl_treeLogs"));
    // The widths keep the proportions of the columns across the window; 序号 has room for the
    // state picture and four digits.
    setColumns(ctrl_treeLogs,
               {QStringLiteral("序号"), QStringLiteral("创建时间"), QStringLiteral("任务名称"), QStringLiteral("章节数"),
                QStringLiteral("捕获数"), QStringLiteral("保存目录"), QStringLiteral("链接"), QStringLiteral("id")},
               {62, 140, 200, 52, 52, 230, 0, 0}, 20, 2,
               {Qt::AlignLeft, Qt::AlignCenter, Qt::AlignLeft, Qt::AlignCenter, Qt::AlignCenter, Qt::AlignLeft});
    ctrl_treeLogs->setContextMenuPolicy(Qt::CustomContextMenu);
    ctrl_treeLogs->installEventFilter(this);
    layout->addWidget(ctrl_treeLogs, 1);

    ctrl_textDetails = new QTextEdit(this);
    ctrl_textDetails->setObjectName(QStringLiteral("ctrl_textDetails"));
    ctrl_textDetails->setReadOnly(true);
    ctrl_textDetails->setFrameStyle(QFrame::Panel | QFrame::Raised);
    ctrl_textDetails->setLineWidth(2);
    ctrl_textDetails->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ctrl_textDetails->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont font = ctrl_textDetails->font();
    font.setPointSize(11);
    ctrl_textDetails->setFont(font);
    // Narrow tab stops keep each of the four lines on one line of the panel.
    ctrl_textDetails->setTabStopDistance(QFontMetrics(font).horizontalAdvance(QLatin1Char('0')) * 2);
    QPalette pal = ctrl_textDetails->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    ctrl_textDetails->setPalette(pal);
    ctrl_textDetails->document()->setDocumentMargin(3);
    const int line = QFontMetrics(font).lineSpacing();
    ctrl_textDetails->setFixedHeight(6 * line + 2 * 3 + 2 * ctrl_textDetails->frameWidth() + 2);
    layout->addWidget(ctrl_textDetails);

    connect(ctrl_treeLogs, &QTreeWidget::itemSelectionChanged, this, &captureLogManager::onChangeItem);
    connect(ctrl_treeLogs, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        prepareMenuAt(pos)->popup(ctrl_treeLogs->viewport()->mapToGlobal(pos));
    });
}

QToolButton *captureLogManager::toolButton(const QString &label, const QString &picture, const QString &tip)
{
    auto *button = new QToolButton(this);
    button->setText(label);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const QPixmap image = loadImage(picture);
    if (!image.isNull()) {
        button->setIcon(QIcon(image));
        button->setIconSize(image.size().boundedTo(QSize(32, 32)));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    createToolTip(button, tip, [this] { return m_tipTime; });
    return button;
}

void captureLogManager::initToolbar(QHBoxLayout *bar)
{
    ctrl_btnRefresh = toolButton(QStringLiteral("刷新"), QStringLiteral("refresh.png"),
                                 QStringLiteral("@1刷新@1重新加载所有下载记录\n也可作@2取消选择@2用"));
    ctrl_btnDelete = toolButton(QStringLiteral("删除"), QStringLiteral("delete.png"), QStringLiteral("@1删除@1选中的下载记录"));
    ctrl_btnClean = toolButton(QStringLiteral("清空"), QStringLiteral("clean.png"), QStringLiteral("@1清空@1所有下载记录"));
    bar->addWidget(ctrl_btnRefresh);
    bar->addWidget(ctrl_btnDelete);
    bar->addWidget(ctrl_btnClean);
    auto *separator = new QFrame(this);
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);
    bar->addWidget(separator);
    bar->addWidget(new QLabel(QStringLiteral("关键字"), this));
    ctrl_entryKeyword = new QLineEdit(this);
    ctrl_entryKeyword->setFixedWidth(ctrl_entryKeyword->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 26 + 8);
    createToolTip(ctrl_entryKeyword,
                  QStringLiteral("输入@1关键字@1@2筛选@2下载记录\n@2支持正则@2表达式\n输完关键字后按@2回车@2也可直接搜索"),
                  [this] { return m_tipTime; });
    bar->addWidget(ctrl_entryKeyword);
    ctrl_btnSearch = toolButton(QStringLiteral("搜索"), QStringLiteral("sreach.png"),
                                QStringLiteral("开始@1搜索筛选@1关键字\n筛选后只显示匹配的下载记录\n可用@2刷新@2命令显示@2所有@2下载记录"));
    bar->addWidget(ctrl_btnSearch);
    bar->addStretch();

    connect(ctrl_btnRefresh, &QToolButton::clicked, this, [this] { onRefreshLogs(); });
    connect(ctrl_btnDelete, &QToolButton::clicked, this, [this] { onDeleteLogs(false); });
    connect(ctrl_btnClean, &QToolButton::clicked, this, [this] { onDeleteLogs(true); });
    connect(ctrl_btnSearch, &QToolButton::clicked, this, &captureLogManager::onSearchKeyword);
    connect(ctrl_entryKeyword, &QLineEdit::returnPressed, this, [this] {
        if (!ctrl_entryKeyword->text().isEmpty())
            onSearchKeyword();
    });
}

void captureLogManager::initPopMenu()
{
    ctrl_popMenu = new QMenu(this);
    const auto add = [this](const char *label, const char *picture, std::function<void()> action) {
        QAction *a = ctrl_popMenu->addAction(loadIcon(QString::fromLatin1(picture)), QString::fromUtf8(label));
        connect(a, &QAction::triggered, this, std::move(action));
    };
    add("查看下载任务", "task.ico", [this] { onOpenTaskWindwo(); });
    add("打开网站首页", "step01.png", [this] { onItemOperation(0); });
    add("打开目录页链接", "step01.png", [this] { onItemOperation(1); });
    add("复制目录页链接", "copy.png", [this] { onItemOperation(2); });
    add("打开下载目录", "path.png", [this] { onItemOperation(3); });
    add("删除下载记录", "delete.png", [this] { onDeleteLogs(false); });
}

void captureLogManager::showWindow()
{
    exec();
    // The run window opens only once this one is gone, so the two never wait on each other.
    if (m_reopenTaskId > 0 && openTaskWindow)
        openTaskWindow(m_reopenTaskId);
}

void captureLogManager::setStatus(const QString &text) { setStatusContent(ctrl_textDetails, text); }

QIcon captureLogManager::stateIcon(const QString &name)
{
    auto it = m_icons.find(name);
    if (it == m_icons.end())
        it = m_icons.insert(name, loadIcon(name));
    return it.value();
}

qint64 captureLogManager::rowLogId(const QTreeWidgetItem *item) { return item ? item->data(0, kLogIdRole).toLongLong() : 0; }

LogRecord captureLogManager::rowRecord(const QTreeWidgetItem *item)
{
    LogRecord r;
    if (!item)
        return r;
    r.id = rowLogId(item);
    r.time = item->text(1);
    r.name = item->text(2);
    r.chapter = item->text(3).toInt();
    r.capture = item->text(4).toInt();
    r.savePath = item->text(5);
    r.url = item->text(kUrlColumn);
    r.taskId = item->text(kTaskIdColumn).toLongLong();
    return r;
}

QTreeWidgetItem *captureLogManager::currentRow() const
{
    return ctrl_treeLogs->currentItem();
}

void captureLogManager::onRefreshLogs(const std::optional<QList<qint64>> &ids)
{
    QList<LogRecord> records;
    try {
        records = readLogRecords(ids);
    } catch (const DatabaseError &e) {
        warnDatabase(QStringLiteral("刷新下载记录失败"), e);
        return;
    }
    // Filling must not show details row by row.
    const QSignalBlocker block(ctrl_treeLogs);
    ctrl_treeLogs->clear();
    int serial = 0;
    QList<QTreeWidgetItem *> items;
    for (const LogRecord &r : records) {
        auto *item = new QTreeWidgetItem;
        const QString icon = logStateIcon(r.chapter, r.capture);
        item->setData(0, kLogIdRole, r.id);
        item->setData(0, kStateIconRole, icon);
        item->setIcon(0, stateIcon(icon));
        item->setText(0, QString::number(++serial));
        item->setText(1, r.time);
        item->setText(2, r.name);
        item->setText(3, QString::number(r.chapter));
        item->setText(4, QString::number(r.capture));
        item->setText(5, r.savePath);
        item->setText(kUrlColumn, r.url);
        item->setText(kTaskIdColumn, QString::number(r.taskId));
        alignRow(ctrl_treeLogs, item);
        items.append(item);
    }
    ctrl_treeLogs->addTopLevelItems(items);
}

QWidget *captureLogManager::detailButton(const QString &label, std::function<void()> action)
{
    auto *button = new QPushButton(label);
    button->setObjectName(QStringLiteral("detail_") + label);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    // Enter in the keyword entry searches; it must not press a button of the details.
    button->setAutoDefault(false);
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(10);
    button->setFont(f);
    connect(button, &QPushButton::clicked, this, std::move(action));
    return button;
}

void captureLogManager::onChangeItem()
{
    QTreeWidgetItem *item = currentRow();
    if (!item)
        return;
    const LogRecord record = rowRecord(item);
    const LogTaskInfo task = readLogTask(record.taskId);
    const QList<DetailPiece> pieces = logDetails(record, task, QFileInfo(logFolder(record)).isDir());
    setStatusContent(ctrl_textDetails, QString());
    for (const DetailPiece &piece : pieces) {
        if (!piece.button.isEmpty()) {
            std::function<void()> action;
            if (piece.button == STR_LOG_BUTTON_TASK)
                action = [this] { onOpenTaskWindwo(); };
            else if (piece.button == STR_LOG_BUTTON_LINK)
                action = [url = record.url] { openWebFromUrl(url); };
            else if (piece.button == STR_LOG_BUTTON_HOME)
                action = [url = record.url] { openWebFromUrl(getDomainFromeUrl(url)); };
            else
                action = [path = logFolder(record)] { openFileRelationApp(path); };
            setStatusContent(ctrl_textDetails, QString(), {}, {}, detailButton(piece.button, std::move(action)), 0);
            continue;
        }
        // Record texts are shown as they are: a book name with "@1" in it is not emphasis.
        QTextCursor cursor(ctrl_textDetails->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(piece.text, detailFormat(piece.style));
    }
    ctrl_textDetails->moveCursor(QTextCursor::Start);
}

void captureLogManager::onSearchKeyword()
{
    const QString keyword = ctrl_entryKeyword->text();
    const int count = ctrl_treeLogs->topLevelItemCount();
    if (keyword.isEmpty() || count == 0)
        return;
    QList<LogRecord> shown;
    for (int i = 0; i < count; ++i)
        shown.append(rowRecord(ctrl_treeLogs->topLevelItem(i)));
    const QList<int> found = searchLogRecords(shown, keyword);
    if (found.isEmpty()) {
        setStatus(QStringLiteral("未能匹配到@1%1@1关键字的记录，请修改关键字后重试！").arg(keyword));
        return;
    }
    QList<qint64> ids;
    for (int position : found)
        ids.append(shown[position].id);
    onRefreshLogs(ids);
    setStatus(QStringLiteral("已匹配筛选到@1%1@1条记录加载在列表中，可用@2刷新@2命令恢复全部记录显示。").arg(ids.size()));
}

void captureLogManager::onDeleteLogs(bool all)
{
    if (all) {
        const QString question = QStringLiteral("是否确定要清空所有下载记录？\n"
                                                "【是】删除全部下载记录，下载任务本身不受影响\n"
                                                "【否】不删除，返回窗口\n"
                                                "【取消】不删除，返回窗口");
        if (prompter().askYesNoCancel(this, QStringLiteral("清空下载记录"), question) != Answer::Yes)
            return;
        if (!clearLogRecords()) {
            setStatus(QStringLiteral("@1清空下载记录失败@1，记录未被删除！"));
            return;
        }
        deleteTableItem(ctrl_treeLogs, 1);
        setStatus(QStringLiteral("已清空所有下载记录。"));
        return;
    }
    const QList<QTreeWidgetItem *> selected = ctrl_treeLogs->selectedItems();
    if (selected.isEmpty()) {
        setStatus(kNoSelection);
        return;
    }
    if (prompter().askYesNoCancel(this, QStringLiteral("删除选中下载记录"),
                                  QStringLiteral("是否确定要删除当前选中的下载记录？\n当前选中 %1 条记录。").arg(selected.size())) !=
        Answer::Yes)
        return;
    QList<qint64> ids;
    for (const QTreeWidgetItem *item : selected)
        ids.append(rowLogId(item));
    if (!deleteLogRecords(ids)) {
        setStatus(QStringLiteral("@1删除下载记录失败@1，记录未被删除！"));
        return;
    }
    {
        const QSignalBlocker block(ctrl_treeLogs);
        deleteTableItem(ctrl_treeLogs);
    }
    showInterlacedStyle(ctrl_treeLogs);
    setStatus(QStringLiteral("已删除@1%1@1条下载记录。").arg(ids.size()));
}

void captureLogManager::onOpenTaskWindwo()
{
    QTreeWidgetItem *item = currentRow();
    if (!item) {
        setStatus(kNoRecord);
        return;
    }
    const qint64 taskId = rowRecord(item).taskId;
    if (!readLogTask(taskId).exists) {
        setStatus(kTaskDeleted);
        return;
    }
    m_reopenTaskId = taskId;
    close();
}

void captureLogManager::onItemOperation(int operation)
{
    QTreeWidgetItem *item = currentRow();
    if (!item) {
        setStatus(kNoRecord);
        return;
    }
    const LogRecord r = rowRecord(item);
    switch (operation) {
    case 0: {
        const QString home = getDomainFromeUrl(r.url);
        if (openWebFromUrl(home))
            setStatus(QStringLiteral("已在浏览器中打开网站首页：@1%1@1").arg(home));
        else
            setStatus(QStringLiteral("无法在浏览器中打开：@1%1@1").arg(home));
        break;
    }
    case 1:
        if (openWebFromUrl(r.url))
            setStatus(QStringLiteral("已在浏览器中打开目录页链接：@1%1@1").arg(r.url));
        else
            setStatus(QStringLiteral("无法在浏览器中打开：@1%1@1").arg(r.url));
        break;
    case 2:
        setClipboard(r.url);
        setStatus(QStringLiteral("已将链接“@1%1@1”复制到剪贴板中").arg(r.url));
        break;
    case 3:
        if (openFileRelationApp(logFolder(r)))
            setStatus(QStringLiteral("已打开“@1%1@1”目录").arg(logFolder(r)));
        else
            setStatus(QStringLiteral("目录“@1%1@1”不存在，无法打开！").arg(logFolder(r)));
        break;
    default:
        break;
    }
}

QMenu *captureLogManager::prepareMenuAt(const QPoint &viewportPos)
{
    QTreeWidgetItem *item = ctrl_treeLogs->itemAt(viewportPos);
    if (item) {
        ctrl_treeLogs->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        ctrl_treeLogs->clearSelection();
        ctrl_treeLogs->setCurrentItem(nullptr);
    }
    return ctrl_popMenu;
}

bool captureLogManager::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ctrl_treeLogs && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::NoModifier) {
            switch (key->key()) {
            case Qt::Key_Delete:
                onDeleteLogs(false);
                return true;
            case Qt::Key_Home:
                ctrl_treeLogs->scrollToTop();
                return true;
            case Qt::Key_End:
                ctrl_treeLogs->scrollToBottom();
                return true;
            case Qt::Key_Escape:
                ctrl_treeLogs->clearSelection();
                return true;
            default:
                break;
            }
        } else if (mods == Qt::ControlModifier && key->key() == Qt::Key_A) {
            ctrl_treeLogs->selectAll();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tess
