#include "app/mainwindow.h"

#include "base/constants.h"
#include "base/programfolder.h"
#include "dialogs/about.h"
#include "dialogs/capturelogmanager.h"
#include "dialogs/readme.h"
#include "dialogs/systemsetup.h"
#include "run/taskstart.h"
#include "sites/websitemanager.h"
#include "storage/database.h"
#include "storage/schema.h"
#include "storage/settings.h"
#include "storage/tasklock.h"
#include "storage/taskrecords.h"
#include "tasks/tasklist.h"
#include "tasks/taskupdate.h"
#include "ui/desktop.h"
#include "ui/images.h"
#include "ui/listhelpers.h"
#include "ui/prompter.h"
#include "ui/status.h"
#include "ui/tooltip.h"
#include "wizard/capturetask.h"

#include <QFileInfo>
#include <QStyle>
#include <QApplication>
#include <QStyledItemDelegate>
#include <QPainter>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>

namespace tess {

namespace {

constexpr int kTaskIdRole = Qt::UserRole;
constexpr int kChaptersRole = Qt::UserRole + 1;
constexpr int kCompleteRole = Qt::UserRole + 2;
constexpr int kRowHeight = 20;
constexpr int kProgressColumn = 4;

// The progress column's text bar in the theme's blue, its percentage in the list's own colour.
class ProgressBarDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        const qsizetype split = text.lastIndexOf(u' ');
        const QString bar = split > 0 ? text.left(split) : text;
        const QString rest = split > 0 ? text.mid(split) : QString();
        const bool selected = opt.state & QStyle::State_Selected;
        const QColor plain = selected ? opt.palette.color(QPalette::HighlightedText) : opt.palette.color(QPalette::Text);
        const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(selected ? plain : QColor(0x34, 0x65, 0xa4));
        painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft, bar);
        painter->setPen(plain);
        painter->drawText(area.adjusted(opt.fontMetrics.horizontalAdvance(bar), 0, 0, 0),
                          Qt::AlignVCenter | Qt::AlignLeft, rest);
        painter->restore();
    }
};

struct ToolDef {
    const char *label;
    const char *picture;
    const char *tip; // nullptr: no tooltip
};

// The four groups of the toolbar, left to right.
const QList<QList<ToolDef>> &toolGroups()
{
    static const QList<QList<ToolDef>> groups = {
        {
            {"新建", "new.ico", "@1新建下载任务@1，可根据导航窗口设定规则"},
            {"任务", "task.ico", "打开当前@1任务面板@1，可查看任务信息，提供下载操作\n与@2双击任务@2命令相同"},
        },
        {
            {"开始1", "start.png", "以@1智能模式@1开始下载当前选中的任务\n优先@2多线程@2，出错较多时自动切换回@2单线程@2"},
            {"开始2", "start2.png",
             "以@1多线程@1模式开始下载当前@2选中@2的任务\n注意：不是每个网站都支持多线程下载\n若出错次数达到设定值后将跳过该任务"},
            {"开始3", "start3.png",
             "以@1单线程@1模式开始下载当前@2选中@2的任务\n单线程速度慢但@2稳定@2，时间充裕建议使用\n若出错次数达到设定值后将跳过该任务"},
            {"全开1", "all_start.png", "以@1智能模式@1开始下载所有未完成任务\n优先@2多线程@2，出错较多时自动切换回@2单线程@2"},
            {"全开2", "all_start2.png",
             "以@1多线程@1模式开始下载所有未完成任务\n注意：不是每个网站都支持多线程下载\n若出错次数达到设定值后将跳过该任务"},
            {"全开3", "all_start3.png",
             "以@1单线程@1模式开始下载所有未完成任务\n单线程速度慢但@2稳定@2，时间充裕建议使用\n若出错次数达到设定值后将跳过该任务"},
        },
        {
            {"重下", "redown.png", "@1重置任务@1，@2重新下载@2所有章节\n允许在任务面板中修改输出设置"},
            {"删除", "delete.png", "@1删除@1选中的任务，可选择是否删除已下载的数据"},
            {"刷新", "refresh.png", "@1刷新@1列表中所有任务信息\n右键菜单中的@2刷新@2仅针对选中任务"},
            {"目录", "path.png", "打开任务的@1保存目录@1"},
        },
        {
            {"网站", "web.ico", "打开@1预设网站@1管理窗口\n支持导入上版本的数据"},
            {"记录", "log.ico", "打开@1下载记录@1管理窗口\n可查看历史下载记录"},
            {"设置", "setup.ico", "打开@1系统设置@1管理窗口\n可改变线程数量、重试次数等"},
            {"帮助", "help.png", nullptr},
            {"关于", "about.png", "打开软件@1关于窗口@1支持作者"},
        },
    };
    return groups;
}

void consoleLine(const QString &text) { std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData()); }

} // namespace

main::main(QWidget *parent) : QMainWindow(parent)
{
    setFixedSize(INT_MAIN_WINDOW_WIDTH, INT_MAIN_WINDOW_HEIGHT);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move((area.width() - INT_MAIN_WINDOW_WIDTH) / 2, (area.height() - INT_MAIN_WINDOW_HEIGHT) / 2);
    }
    setWindowTitle(mainWindowTitle());
    initUI();
    initDatas();
    setWindowIcon(programIcon());
    initPopMenu();
    showLegend();
    // The readme opens over the main window once the event loop runs.
    QTimer::singleShot(0, this, &main::showReadmeAtStart);
}

void main::initUI()
{
    initToolbar();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(4);

    auto *frame = new QGroupBox(QStringLiteral("下载任务列表"), central);
    auto *frameLayout = new QHBoxLayout(frame);
    frameLayout->setContentsMargins(4, 4, 4, 4);
    ctrl_treeTasks = new QTreeWidget(frame);
    ctrl_treeTasks->setObjectName(QStringLiteral("ctrl_treeTasks"));
    ctrl_treeTasks->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ctrl_treeTasks->verticalScrollBar()->setFixedWidth(16);
    ctrl_treeTasks->setContextMenuPolicy(Qt::CustomContextMenu);
    ctrl_treeTasks->installEventFilter(this);
    frameLayout->addWidget(ctrl_treeTasks);
    layout->addWidget(frame, 1);

    ctrl_textStatus = createStatusField(central);
    layout->addWidget(ctrl_textStatus);
    setCentralWidget(central);

    connect(ctrl_treeTasks, &QTreeWidget::itemDoubleClicked, this, [this] { onOpenTask(); });
    connect(ctrl_treeTasks, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        updatePopMenuStates();
        ctrl_popMenu->popup(ctrl_treeTasks->viewport()->mapToGlobal(pos));
    });
}

void main::initToolbar()
{
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("toolbar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    bar->setIconSize(QSize(32, 32));
    addToolBar(Qt::TopToolBarArea, bar);

    const QList<std::function<void()>> commands = {
        [this] { onNewTask(); },          [this] { onOpenTask(); },
        [this] { onStartTasks(1, false); }, [this] { onStartTasks(2, false); },
        [this] { onStartTasks(3, false); }, [this] { onStartTasks(1, true); },
        [this] { onStartTasks(2, true); },  [this] { onStartTasks(3, true); },
        [this] { onRestartTask(); },      [this] { onDeleteTask(); },
        [this] { refreshTasks(); },       [this] { onOpenSavePath(); },
        [this] { onWebSites(); },         [this] { onCaptureLog(); },
        [this] { onSystemSetup(); },      [this] { onHelp(); },
        [this] { onAbout(); },
    };
    int index = 0;
    bool firstGroup = true;
    for (const auto &group : toolGroups()) {
        if (!firstGroup)
            bar->addSeparator();
        firstGroup = false;
        for (const ToolDef &def : group) {
            auto *button = new QToolButton(bar);
            button->setText(QString::fromUtf8(def.label));
            button->setObjectName(QStringLiteral("tool_") + QString::fromUtf8(def.label));
            button->setAutoRaise(true);
            // A button without its picture shows its label.
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
            const QPixmap picture = loadImage(QString::fromLatin1(def.picture));
            if (!picture.isNull()) {
                button->setIcon(QIcon(picture));
                button->setIconSize(picture.size().boundedTo(QSize(32, 32)));
                button->setToolButtonStyle(Qt::ToolButtonIconOnly);
            }
            if (def.tip)
                createToolTip(button, QString::fromUtf8(def.tip), [this] { return m_tipTime; });
            connect(button, &QToolButton::clicked, this, commands[index]);
            bar->addWidget(button);
            m_toolButtons.append(button);
            ++index;
        }
    }
}

QToolButton *main::toolButton(const QString &label) const
{
    for (QToolButton *b : m_toolButtons) {
        if (b->text() == label)
            return b;
    }
    return nullptr;
}

void main::initDatas()
{
    using namespace settings;
    schema::createSetupTable();
    schema::createTaskTablesAtStartup();
    m_tipTime = readInt(Key::TipTime, Reader::MainWindow);
    m_timeout = readInt(Key::Timeout, Reader::MainWindow);
    m_tryTime = readInt(Key::TryTime, Reader::MainWindow);
    m_thread = readInt(Key::Thread, Reader::MainWindow);
    m_code = readText(Key::Code, Reader::MainWindow);

    setColumns(ctrl_treeTasks,
               {QStringLiteral("序号"), QStringLiteral("任务名"), QStringLiteral("章节数"), QStringLiteral("已下载"),
                QStringLiteral("进度")},
               {52, 250, 52, 52, 320}, kRowHeight, 0,
               {Qt::AlignRight, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft});
    ctrl_treeTasks->setItemDelegateForColumn(kProgressColumn, new ProgressBarDelegate(ctrl_treeTasks));
    refreshTasks();
}

void main::initPopMenu()
{
    ctrl_popMenu = new QMenu(this);
    auto add = [this](QMenu *menu, const QString &label, const char *picture, std::function<void()> command) {
        QAction *a = menu->addAction(loadIcon(QString::fromLatin1(picture)), label);
        connect(a, &QAction::triggered, this, std::move(command));
        return a;
    };
    m_menuActions.clear();
    m_menuActions << add(ctrl_popMenu, QStringLiteral(" 新建任务"), "new.ico", [this] { onNewTask(); });
    m_menuActions << add(ctrl_popMenu, QStringLiteral(" 查看任务"), "task.ico", [this] { onOpenTask(); });
    m_menuActions << add(ctrl_popMenu, QStringLiteral(" 删除任务"), "delete.png", [this] { onDeleteTask(); });
    m_menuActions << add(ctrl_popMenu, QStringLiteral(" 刷新任务"), "refresh.png", [this] { onRefreshSelected(); });
    m_menuActions << add(ctrl_popMenu, QStringLiteral(" 检查更新"), "redown.png", [this] { onCheckUpdates(); });
    m_menuActions << add(ctrl_popMenu, QStringLiteral(" 打开目录"), "path.png", [this] { onOpenSavePath(); });
    ctrl_popMenu->addSeparator();

    auto *startMenu = new QMenu(QStringLiteral(" 开始任务"), ctrl_popMenu);
    startMenu->setIcon(loadIcon(QStringLiteral("start3.png")));
    add(startMenu, QStringLiteral(" 智能下载"), "start.png", [this] { onStartTasks(1, false); });
    add(startMenu, QStringLiteral(" 多线程下载"), "start2.png", [this] { onStartTasks(2, false); });
    add(startMenu, QStringLiteral(" 单线程下载"), "start3.png", [this] { onStartTasks(3, false); });
    m_menuActions << ctrl_popMenu->addMenu(startMenu);

    auto *allMenu = new QMenu(QStringLiteral(" 全部开始"), ctrl_popMenu);
    allMenu->setIcon(loadIcon(QStringLiteral("all_start3.png")));
    add(allMenu, QStringLiteral(" 智能下载"), "all_start.png", [this] { onStartTasks(1, true); });
    add(allMenu, QStringLiteral(" 多线程下载"), "all_start2.png", [this] { onStartTasks(2, true); });
    add(allMenu, QStringLiteral(" 单线程下载"), "all_start3.png", [this] { onStartTasks(3, true); });
    m_menuActions << ctrl_popMenu->addMenu(allMenu);
}

void main::updatePopMenuStates()
{
    const bool selected = !ctrl_treeTasks->selectedItems().isEmpty();
    const bool any = ctrl_treeTasks->topLevelItemCount() > 0;
    // new, open, delete, refresh, check for updates, folder, start selected, start all
    const bool states[] = {true, selected, selected, selected, selected && !m_updateThread, selected, selected, any};
    for (int i = 0; i < m_menuActions.size(); ++i)
        m_menuActions[i]->setEnabled(states[i]);
}

void main::showLegend()
{
    const QPair<const char *, const char *> entries[] = {{"empty.png", "：表示未开始下载任务"},
                                                         {"part.png", "：表示下载中任务"},
                                                         {"complete.png", "：表示下载完成任务"}};
    int clear = 1;
    for (const auto &[picture, text] : entries) {
        QPixmap image = loadImage(QString::fromLatin1(picture));
        if (image.height() > 16)
            image = image.scaledToHeight(16, Qt::SmoothTransformation);
        // Without its picture the explanation still shows.
        if (image.isNull())
            setStatusContent(ctrl_textStatus, QStringLiteral("\t") + QString::fromUtf8(text), {}, {}, nullptr, clear);
        else
            setStatusContent(ctrl_textStatus, QStringLiteral("\t"), image, QString::fromUtf8(text), nullptr, clear);
        clear = 0;
    }
}

void main::setStatus(const QString &text, int clear) { setStatusContent(ctrl_textStatus, text, {}, {}, nullptr, clear); }

void main::notAvailable(const QString &windowName)
{
    setStatus(QStringLiteral("“@2%1@2”窗口尚未提供，暂时无法打开。").arg(windowName));
}

// ---- rows

QIcon main::statusIcon(const QString &name)
{
    // Read once per window: a refresh of a long list should not read the same file again and again.
    auto it = m_statusIcons.find(name);
    if (it == m_statusIcons.end())
        it = m_statusIcons.insert(name, loadIcon(name));
    return it.value();
}

qint64 main::rowTaskId(const QTreeWidgetItem *item) { return item ? item->data(0, kTaskIdRole).toLongLong() : 0; }

QTreeWidgetItem *main::taskRow(qint64 id) const
{
    for (int i = 0; i < ctrl_treeTasks->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = ctrl_treeTasks->topLevelItem(i);
        if (rowTaskId(item) == id)
            return item;
    }
    return nullptr;
}

void main::fillRow(QTreeWidgetItem *item, int serial, const QString &name, int chapters, int complete)
{
    item->setText(0, QStringLiteral(" %1").arg(serial));
    item->setText(1, name);
    item->setText(2, QString::number(chapters));
    item->setData(0, kChaptersRole, chapters);
    alignRow(ctrl_treeTasks, item);
    setRowProgress(item, chapters, complete);
}

void main::setRowProgress(QTreeWidgetItem *item, int chapters, int complete)
{
    item->setData(0, kCompleteRole, complete);
    item->setText(3, QString::number(complete));
    item->setIcon(0, statusIcon(statusIconName(complete, chapters)));
    item->setText(kProgressColumn, progressText(complete, chapters));
}

void main::refreshTasks(const QList<qint64> &ids)
{
    QList<TaskCounts> tasks;
    if (ids.isEmpty())
        ctrl_treeTasks->clear();
    try {
        tasks = readTaskCounts(ids);
    } catch (const DatabaseError &e) {
        consoleLine(QString::fromUtf8(e.what()));
        return;
    }
    if (ids.isEmpty()) {
        int serial = 0;
        for (const TaskCounts &t : tasks) {
            auto *item = new QTreeWidgetItem;
            item->setData(0, kTaskIdRole, t.id);
            ctrl_treeTasks->insertTopLevelItem(0, item);
            fillRow(item, ++serial, t.name, t.chapters, t.complete);
        }
    } else {
        for (const TaskCounts &t : tasks) {
            if (QTreeWidgetItem *item = taskRow(t.id))
                setRowProgress(item, item->data(0, kChaptersRole).toInt(), t.complete);
        }
    }
    showInterlacedStyle(ctrl_treeTasks);
}

void main::addTaskToMainWindow(qint64 id, bool start)
{
    QList<TaskCounts> tasks;
    try {
        tasks = readTaskCounts({id});
    } catch (const DatabaseError &e) {
        consoleLine(QString::fromUtf8(e.what()));
        return;
    }
    if (tasks.isEmpty())
        return;
    const TaskCounts &t = tasks.first();
    auto *item = new QTreeWidgetItem;
    item->setData(0, kTaskIdRole, t.id);
    const int serial = ctrl_treeTasks->topLevelItemCount() + 1;
    ctrl_treeTasks->insertTopLevelItem(0, item);
    fillRow(item, serial, t.name, t.chapters, t.complete);
    showInterlacedStyle(ctrl_treeTasks);
    setStatus(QStringLiteral("成功添加“@1%1@1”任务！").arg(t.name));
    if (start)
        openTaskWindow(id);
}

void main::setTaskInfo(qint64 id, int complete)
{
    if (complete != 0)
        return;
    if (QTreeWidgetItem *item = taskRow(id))
        item->setIcon(0, statusIcon(QStringLiteral("empty.png")));
}

void main::receiveDatas(const QVariantList &values)
{
    if (values.size() < 5)
        return;
    m_timeout = values[0].toInt();
    m_tryTime = values[1].toInt();
    m_thread = values[2].toInt();
    m_code = values[3].toString();
    m_tipTime = values[4].toInt();
}

QList<qint64> main::selectedTaskIds() const
{
    QList<qint64> ids;
    for (int i = 0; i < ctrl_treeTasks->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = ctrl_treeTasks->topLevelItem(i);
        if (item->isSelected())
            ids.append(rowTaskId(item));
    }
    return ids;
}

// ---- windows

bool main::runTask(qint64 id, bool viewMode, int startMode)
{
    if (!m_runWindowOpener) {
        notAvailable(QStringLiteral("任务面板"));
        return false;
    }
    const RunRequest request{id, viewMode, startMode, m_tipTime, m_timeout, m_tryTime};
    const bool ok = m_runWindowOpener(*this, request);
    refreshTasks({id});
    return ok;
}

void main::openTaskWindow(qint64 id)
{
    bool view = false;
    if (const QTreeWidgetItem *item = taskRow(id)) {
        view = item->data(0, kChaptersRole).toInt() == item->data(0, kCompleteRole).toInt();
    } else {
        try {
            const auto tasks = readTaskCounts({id});
            if (tasks.isEmpty())
                return;
            view = tasks.first().chapters == tasks.first().complete;
        } catch (const DatabaseError &e) {
            consoleLine(QString::fromUtf8(e.what()));
            return;
        }
    }
    runTask(id, view, 0);
}

void main::onNewTask()
{
    captureTask wizard(this, this, m_tipTime, m_timeout, m_tryTime);
    wizard.exec();
    // The user chose to open a task that already holds the address.
    if (const qint64 id = wizard.taskToOpen())
        openTaskWindow(id);
}

void main::onOpenTask()
{
    QTreeWidgetItem *item = ctrl_treeTasks->currentItem();
    if (!item) {
        setStatus(QStringLiteral("请@2选择@2要查看的任务后再使用此命令"));
        return;
    }
    openTaskWindow(rowTaskId(item));
}

void main::onStartTasks(int startMode, bool all)
{
    QList<QTreeWidgetItem *> rows;
    for (int i = 0; i < ctrl_treeTasks->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = ctrl_treeTasks->topLevelItem(i);
        if (all || item->isSelected())
            rows.append(item);
    }
    if (rows.isEmpty())
        return;
    QList<qint64> ids;
    for (const QTreeWidgetItem *item : rows) {
        if (item->data(0, kChaptersRole).toInt() != item->data(0, kCompleteRole).toInt())
            ids.append(rowTaskId(item));
    }
    int done = 0;
    for (qint64 id : ids) {
        if (!m_runWindowOpener) {
            notAvailable(QStringLiteral("任务面板"));
            return;
        }
        if (!runTask(id, false, startMode))
            break;
        ++done;
    }
    if (done == 0)
        setStatus(QStringLiteral("任务均未下载成功！"));
    else
        setStatus(QStringLiteral("已成功下载 @1%1@1 个任务！").arg(done));
}

void main::onRestartTask()
{
    const QList<qint64> ids = selectedTaskIds();
    if (ids.isEmpty())
        return;
    const Answer answer = prompter().askYesNoCancel(
        this, QStringLiteral("任务重新下载"),
        QStringLiteral("是否将选中的 %1 个任务重新下载？重新下载将覆盖原已下载的章节内容！\n"
                       "【是】先删除原已下载的章节文件；\n【否】不删除章节文件，只进行覆盖；\n【取消】放弃本次操作。")
            .arg(ids.size()));
    if (answer == Answer::Cancel)
        return;
    int removed = 0;
    QList<qint64> reset;
    QStringList refused;
    for (qint64 id : ids) {
        // A task being captured or updated elsewhere keeps its files and marks.
        const FileLock lock = lockTask(id, QStringLiteral("重置"));
        if (!lock.held()) {
            refused.append(taskLockRefusal(id, lock));
            continue;
        }
        if (answer == Answer::Yes)
            removed += deleteChapterFile(id, 0);
        if (resetTaskChapters(id))
            reset.append(id);
        else
            refused.append(QStringLiteral("任务 %1 无法重置：%2").arg(id).arg(lastDbFailureText()));
    }
    refreshTasks(ids);
    setStatus(QStringLiteral("已将“@1%1@1”个任务@2重置@2，可选择@2智能、多线程、单线程@2三种方式进行下载。").arg(reset.size()));
    if (removed > 0)
        setStatus(QStringLiteral("同时已删除已下载章节文件共@1%1@1个！").arg(removed), 0);
    for (const QString &line : std::as_const(refused))
        setStatus(line, 0);
}

void main::onDeleteTask()
{
    const QList<qint64> ids = selectedTaskIds();
    if (ids.isEmpty())
        return;
    const Answer answer = prompter().askYesNoCancel(
        this, QStringLiteral("删除任务"),
        QStringLiteral("是否确定要删除任务以及已下载的章节文件？\n【是】删除任务，保留章节文件；\n"
                       "【否】删除任务以及章节文件！！！；【取消】放弃操作。"));
    if (answer == Answer::Cancel)
        return;
    int removed = 0;
    int deleted = 0;
    QStringList refused;
    for (qint64 id : ids) {
        const FileLock lock = lockTask(id, QStringLiteral("删除"));
        if (!lock.held()) {
            refused.append(taskLockRefusal(id, lock));
            continue;
        }
        if (answer == Answer::No)
            removed += deleteChapterFile(id, 1);
        if (!deleteTaskRows(id)) {
            refused.append(QStringLiteral("任务 %1 无法删除：%2").arg(id).arg(lastDbFailureText()));
            continue;
        }
        delete taskRow(id);
        ++deleted;
    }
    setStatus(QStringLiteral("已成功删除“@1%1@1”个任务！").arg(deleted));
    if (removed > 0)
        setStatus(QStringLiteral("同时删除“@1%1@1”个已下载章节以及任务最终输出的文件！").arg(removed), 0);
    for (const QString &line : std::as_const(refused))
        setStatus(line, 0);
    showInterlacedStyle(ctrl_treeTasks);
}

void main::onRefreshSelected()
{
    const QList<qint64> ids = selectedTaskIds();
    if (!ids.isEmpty())
        refreshTasks({ids.first()});
}

main::~main()
{
    // An update check in flight finishes the task it is on (its fetch has a deadline) and stops.
    if (m_updateThread) {
        m_stopUpdates = true;
        m_updateThread->wait();
    }
}

void main::onCheckUpdates()
{
    if (m_updateThread)
        return;
    const QList<qint64> ids = selectedTaskIds();
    if (ids.isEmpty()) {
        setStatus(QStringLiteral("请@2选择@2要检查更新的任务后再使用此命令"));
        return;
    }
    setStatus(QStringLiteral("正在检查@1 %1 @1个任务的新章节……").arg(ids.size()));
    for (const qint64 id : ids) {
        if (QTreeWidgetItem *item = taskRow(id))
            item->setText(4, QStringLiteral("检查更新中…"));
    }
    m_stopUpdates = false;
    m_updateReports = 0;
    const int timeout = m_timeout, tries = m_tryTime;
    // Contents pages can be slow: the fetches run on a helper thread and each result comes back
    // to the window thread as it is ready.
    m_updateThread = QThread::create([this, ids, timeout, tries] {
        for (const qint64 id : ids) {
            if (m_stopUpdates)
                return;
            const TaskUpdateResult r = updateTaskChapters(id, timeout, tries);
            QMetaObject::invokeMethod(this, [this, r] {
                QList<TaskCounts> counts;
                try {
                    counts = readTaskCounts({r.taskId});
                } catch (const DatabaseError &e) {
                    consoleLine(QString::fromUtf8(e.what()));
                }
                QTreeWidgetItem *item = taskRow(r.taskId);
                if (item && !counts.isEmpty())
                    fillRow(item, item->text(0).trimmed().toInt(), counts[0].name, counts[0].chapters, counts[0].complete);
                // The first result replaces the "checking" line; later ones follow it.
                const bool first = m_updateReports++ == 0;
                setStatus(first ? r.message : QStringLiteral("  ") + r.message, first ? 1 : 0);
            }, Qt::QueuedConnection);
        }
    });
    connect(m_updateThread, &QThread::finished, this, [this] {
        m_updateThread->deleteLater();
        m_updateThread = nullptr;
        setStatus(QStringLiteral("  检查更新完毕，有新章节的任务可照常开始下载。"), 0);
    });
    m_updateThread->start();
}

void main::onOpenSavePath()
{
    const QTreeWidgetItem *item = ctrl_treeTasks->currentItem();
    if (!item)
        return;
    const QString save = taskSavePath(rowTaskId(item));
    if (!save.isEmpty() && QFileInfo(save).isDir() && !openFileRelationApp(save))
        setStatus(folderFailedMessage(save));
}

void main::onWebSites() { WebSiteManager::showWindow(this, m_tipTime, m_timeout, m_tryTime); }
void main::onCaptureLog()
{
    captureLogManager window(this, m_tipTime);
    window.openTaskWindow = [this](qint64 id) { openTaskWindow(id); };
    window.showWindow();
}

void main::onSystemSetup()
{
    systemSetup dialog(this, m_tipTime);
    dialog.receiveSetups({m_timeout, m_tryTime, m_thread, m_code});
    dialog.receiveDatas = [this](const QVariantList &values) { receiveDatas(values); };
    dialog.showWindow();
}

void main::onHelp() { readme::showWindow(this, 1); }
void main::onAbout() { about::showWindow(this); }

void main::showReadmeAtStart()
{
    if (QFileInfo::exists(dataPath(STR_HELP_DIR + QLatin1Char('/') + STR_README_FILENAME)))
        readme::showWindow(this, 0);
}

// ---- keys

bool main::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ctrl_treeTasks && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const auto mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::NoModifier) {
            switch (key->key()) {
            case Qt::Key_Delete:
                onDeleteTask();
                return true;
            case Qt::Key_Escape:
                ctrl_treeTasks->clearSelection();
                return true;
            case Qt::Key_Home:
                ctrl_treeTasks->scrollToTop();
                return true;
            case Qt::Key_End:
                ctrl_treeTasks->scrollToBottom();
                return true;
            case Qt::Key_F5:
                refreshTasks();
                return true;
            default:
                break;
            }
        } else if (mods == Qt::ControlModifier && key->key() == Qt::Key_A) {
            ctrl_treeTasks->selectAll();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool openRunWindow(main &window, const main::RunRequest &request) { return showRunWindow(&window, window, request); }

} // namespace tess
