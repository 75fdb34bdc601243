#include "run/taskstart.h"

#include "base/constants.h"
#include "ui/bookform.h"
#include "ui/desktop.h"
#include "ui/images.h"
#include "ui/listhelpers.h"
#include "ui/look.h"
#include "ui/prompter.h"
#include "ui/status.h"
#include "ui/windowplace.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtDebug>

namespace tess {

const QString STR_DIALOG_START_TITLE = QStringLiteral("任务捕获窗口——《%1》");
const QString STR_TIP_MESSAGE_TEXT = QStringLiteral(
    "@1双击@1@1列表栏@1动作：【@1章节名@1】@2复制链接@2；【@1链接@1】浏览器在@2打开链接@2；【@1文件名@1】@2打开@2已捕获文件");

namespace {
constexpr int kChapterIdRole = Qt::UserRole + 1;

int charWidth(const QWidget *w, int chars) { return w->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars + 12; }
} // namespace

TaskStart::TaskStart(QWidget *parent, qint64 taskId, int see, int tipTime, int timeout, int _try, int autoMode)
    : QDialog(parent), m_taskId(taskId), m_tipTime(tipTime), m_timeout(timeout), m_try(_try)
{
    m_scheduler.setEngine(defaultRunEngine());
    m_loaded = m_scheduler.load(taskId, see != 0, autoMode);
    // The main window's own reading of Timeout and TryTime: every page of the run uses them.
    m_scheduler.setFetchLimits(timeout, _try);
    if (!m_loaded)
        qWarning().noquote() << "run window:" << m_scheduler.lastError();
    setModal(true);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move((area.width() - INT_DIALOG_START_WIDTH) / 2, (area.height() - INT_DIALOG_START_HEIGHT) / 2);
    }
    keepWindowPlace(this, QSize(INT_DIALOG_START_WIDTH, INT_DIALOG_START_HEIGHT), QStringLiteral("run"));
    setWindowIcon(loadIcon(QStringLiteral("task.ico")));
    askBook = [](QWidget *over, const BookInfo &info) -> std::optional<BookInfo> {
        BookDialog dialog(over, QStringLiteral("书籍与输出选项"), info);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.info();
    };
    initUI();
    initPopMenu();
    connectScheduler();
}

TaskStart::~TaskStart() = default;

void TaskStart::initUI()
{
    auto *layout = new QVBoxLayout(this);

    auto *output = new QGroupBox(QStringLiteral("输出设置"), this);
    auto *outputRows = new QVBoxLayout(output);
    auto *outputRow = new QHBoxLayout;
    outputRows->addLayout(outputRow);
    outputRow->addWidget(new QLabel(QStringLiteral(" 保存位置"), output));
    ctrl_entrySavePath = new QLineEdit(output);
    ctrl_entrySavePath->setMinimumWidth(charWidth(ctrl_entrySavePath, 16));
    outputRow->addWidget(ctrl_entrySavePath, 1);
    ctrl_btnBrowse = new QPushButton(QStringLiteral("浏览"), output);
    QFont small = ctrl_btnBrowse->font();
    small.setPointSize(10);
    ctrl_btnBrowse->setFont(small);
    ctrl_btnBrowse->setFixedWidth(charWidth(ctrl_btnBrowse, 5));
    outputRow->addWidget(ctrl_btnBrowse);
    outputRow->addWidget(new QLabel(QStringLiteral(" 输出方式"), output));
    ctrl_comboSaveModel = new QComboBox(output);
    ctrl_comboSaveModel->addItems(STRS_RADIOBUTTON_TEXT_LIST);
    // As wide as its longest label: CJK characters are about twice the width of a digit.
    int longest = 0;
    for (const QString &label : STRS_RADIOBUTTON_TEXT_LIST)
        longest = qMax(longest, ctrl_comboSaveModel->fontMetrics().horizontalAdvance(label));
    ctrl_comboSaveModel->setFixedWidth(longest + 36);
    ctrl_comboSaveModel->view()->setMinimumWidth(longest + 24);
    outputRow->addWidget(ctrl_comboSaveModel);
    outputRow->addWidget(new QLabel(QStringLiteral(" 输出编码"), output));
    ctrl_comboCode = new QComboBox(output);
    ctrl_comboCode->addItems(outputCodes());
    ctrl_comboCode->setFixedWidth(charWidth(ctrl_comboCode, 9));
    outputRow->addWidget(ctrl_comboCode);
    // The book's information and the options of its output, beside the output settings.
    auto *bookRow = new QHBoxLayout;
    ctrl_labelBook = new ElidedLabel(output);
    bookRow->addWidget(new QLabel(QStringLiteral(" 书籍信息"), output));
    bookRow->addWidget(ctrl_labelBook, 1);
    ctrl_btnBook = new QPushButton(QStringLiteral("书籍与输出选项"), output);
    ctrl_btnBook->setAutoDefault(false);
    bookRow->addWidget(ctrl_btnBook);
    ctrl_btnRewrite = new QPushButton(QStringLiteral("重新生成输出"), output);
    ctrl_btnRewrite->setAutoDefault(false);
    ctrl_btnRewrite->setToolTip(QStringLiteral("按当前的输出方式与选项，由章节文件重新生成输出文件"));
    bookRow->addWidget(ctrl_btnRewrite);
    outputRows->addLayout(bookRow);
    layout->addWidget(output);

    auto *listFrame = new QGroupBox(QStringLiteral("章节捕获信息列表"), this);
    auto *listLayout = new QVBoxLayout(listFrame);
    ctrl_treeChapters = new QTreeWidget(listFrame);
    setColumns(ctrl_treeChapters, {QStringLiteral("序号"), QStringLiteral("章节名"), QStringLiteral("链接"),
                                   QStringLiteral("文件名"), QStringLiteral("尺寸"), QStringLiteral("状态")},
               {52, 180, 250, 180, 40, 0}, 20, 1); // 序号 wide enough for icon and three digits
    ctrl_treeChapters->setContextMenuPolicy(Qt::CustomContextMenu);
    ctrl_treeChapters->verticalScrollBar()->setFixedWidth(16);
    ctrl_treeChapters->setMinimumHeight(7 * 20 + ctrl_treeChapters->header()->sizeHint().height());
    listLayout->addWidget(ctrl_treeChapters);
    layout->addWidget(listFrame, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto button = [&](const QString &text, const char *picture) {
        auto *b = new QPushButton(text, this);
        b->setAutoDefault(false);
        loadImage(QString::fromLatin1(picture), b, true);
        // 85 px holds picture and text in a 9-point SimSun; CJK fonts here are wider.
        b->setFixedWidth(qMax(85, b->sizeHint().width()));
        buttons->addWidget(b);
        return b;
    };
    ctrl_btnMulti = button(QStringLiteral("多线程开始"), "start2.png");
    ctrl_btnSingle = button(QStringLiteral("单线程开始"), "start3.png");
    ctrl_btnPause = button(QStringLiteral(" 暂  停"), "pause.png");
    ctrl_btnClose = button(QStringLiteral("放弃任务"), "leave.png");
    ctrl_btnRedown = button(QStringLiteral("重新下载"), "redown.png");
    buttons->addStretch();
    layout->addLayout(buttons);

    auto *progressFrame = new QGroupBox(this);
    auto *progressLayout = new QVBoxLayout(progressFrame);
    ctrl_textProgress = new QTextEdit(progressFrame);
    ctrl_textProgress->setReadOnly(true);
    ctrl_textProgress->setFrameStyle(QFrame::Box | QFrame::Sunken); // a groove
    QFont progressFont = ctrl_textProgress->font();
    progressFont.setPointSize(11);
    ctrl_textProgress->setFont(progressFont);
    // Two lines, wrapped: long messages ("…已捕获文件", "…被删除！") are shown whole.
    ctrl_textProgress->setLineWrapMode(QTextEdit::WidgetWidth);
    ctrl_textProgress->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ctrl_textProgress->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ctrl_textProgress->document()->setDocumentMargin(3);
    ctrl_textProgress->setFixedHeight(2 * QFontMetrics(progressFont).lineSpacing() + 2 * ctrl_textProgress->frameWidth() + 10);
    QPalette palette = ctrl_textProgress->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    ctrl_textProgress->setPalette(palette);
    progressLayout->addWidget(ctrl_textProgress);
    ctrl_progressBar = new QProgressBar(progressFrame);
    ctrl_progressBar->setRange(0, INT_PROGRESSBAR_MAX);
    ctrl_progressBar->setTextVisible(false);
    progressLayout->addWidget(ctrl_progressBar);
    layout->addWidget(progressFrame);

    connect(ctrl_btnBrowse, &QPushButton::clicked, this, [this] { onBrowseSavePath(); });
    connect(ctrl_btnBook, &QPushButton::clicked, this, [this] { onEditBookInfo(); });
    connect(ctrl_btnRewrite, &QPushButton::clicked, this, [this] { onRewriteOutput(); });
    connect(ctrl_entrySavePath, &QLineEdit::textChanged, this, [this](const QString &t) { m_scheduler.setSavePath(t); });
    connect(ctrl_comboSaveModel, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_loading)
            onSelectSaveModel(i);
    });
    connect(ctrl_comboCode, &QComboBox::currentTextChanged, this, [this](const QString &c) { m_scheduler.setCode(c); });
    connect(ctrl_btnMulti, &QPushButton::clicked, this, [this] { m_scheduler.multithreadingStart(0); });
    connect(ctrl_btnSingle, &QPushButton::clicked, this, [this] { m_scheduler.generalCaptureStart(0); });
    connect(ctrl_btnPause, &QPushButton::clicked, this, [this] { m_scheduler.stop(); });
    connect(ctrl_btnClose, &QPushButton::clicked, this, [this] { onClose(); });
    connect(ctrl_btnRedown, &QPushButton::clicked, this, [this] { onRecapture(); });
    connect(ctrl_treeChapters, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item, int column) { onImplementCommand(item, column); });
}

void TaskStart::initPopMenu()
{
    ctrl_popMenu = new QMenu(this);
    auto add = [this](const QString &label, const char *picture, std::function<void()> command) {
        QAction *action = ctrl_popMenu->addAction(loadIcon(QString::fromLatin1(picture)), label);
        connect(action, &QAction::triggered, this, std::move(command));
        m_menuActions.append(action);
    };
    add(QStringLiteral("打开章节链接"), "step01.png", [this] { selectOpeartionAction(0); });
    add(QStringLiteral("复制章节链接"), "copy.png", [this] { selectOpeartionAction(1); });
    add(QStringLiteral("打开下载章节"), "notepad.png", [this] { selectOpeartionAction(2); });
    m_menuActions.append(ctrl_popMenu->addSeparator());
    auto select = [this](int mode, bool forced) {
        return [this, mode, forced] { m_scheduler.onCaptureSelectionChapters(selectedChapterIds(), mode, forced); };
    };
    add(QStringLiteral("多线下载章节"), "start2.png", select(0, false));
    add(QStringLiteral("单线下载章节"), "start3.png", select(1, false));
    add(QStringLiteral("强制多线重下"), "start2.png", select(0, true));
    add(QStringLiteral("强制单线重下"), "start3.png", select(1, true));
    connect(ctrl_treeChapters, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        updatePopMenuStates();
        ctrl_popMenu->popup(ctrl_treeChapters->viewport()->mapToGlobal(pos));
    });
}

void TaskStart::updatePopMenuStates()
{
    const bool idle = !m_scheduler.passRunning();
    for (int i = 4; i < m_menuActions.size(); ++i)
        m_menuActions[i]->setEnabled(idle);
}

void TaskStart::connectScheduler()
{
    m_scheduler.setSwitchQuestion([this] {
        return prompter().askYesNo(this, QStringLiteral("出错章节过多"),
                                   QStringLiteral("当前网站可能不支持多线程下载，是否切换到单线种下载模式？")) == Answer::Yes;
    });
    connect(&m_scheduler, &CaptureScheduler::progress, this, [this](int bar, const QString &line) {
        ctrl_progressBar->setValue(bar);
        setProgressLine(line);
    });
    connect(&m_scheduler, &CaptureScheduler::message, this, [this](const QString &line) { setProgressLine(line); });
    connect(&m_scheduler, &CaptureScheduler::chapterReported, this, [this](qint64 id, qint64 size, bool show) {
        markRow(id, size);
        QTreeWidgetItem *item = rowItem(id);
        // A chapter that failed in an earlier pass and is captured now is no failure any more.
        if (item && size >= 0 && rowTag(item).startsWith(QLatin1String("err")))
            setRowTag(item, rowTag(item) == QLatin1String("err_odd") ? QStringLiteral("odd") : QString());
        if (show && item)
            ctrl_treeChapters->scrollToItem(item);
    });
    connect(&m_scheduler, &CaptureScheduler::passEnded, this, [this](const QList<qint64> &failed) {
        if (failed.isEmpty())
            return;
        QList<int> rows;
        for (const qint64 id : failed) {
            if (QTreeWidgetItem *item = rowItem(id))
                rows.append(ctrl_treeChapters->indexOfTopLevelItem(item));
        }
        std::sort(rows.begin(), rows.end());
        showInterlacedStyle(ctrl_treeChapters, rows);
    });
    connect(&m_scheduler, &CaptureScheduler::controlsChanged, this, [this] { updateControls(); });
    connect(&m_scheduler, &CaptureScheduler::outputWritten, this, [this](const QString &message, const QString &) {
        auto *open = new QPushButton(QStringLiteral("打开目录"));
        open->setFlat(true);
        open->setCursor(Qt::PointingHandCursor);
        open->setFont(QFont(QStringLiteral("宋体"), 8));
        setEnabledTextColour(open, QStringLiteral("blue"), QStringLiteral("border: none; padding: 0 2px;"));
        connect(open, &QPushButton::clicked, this, [this] {
            if (!openFileRelationApp(m_scheduler.savePath()))
                setProgressLine(folderFailedMessage(m_scheduler.savePath()));
        });
        setStatusContent(ctrl_textProgress, message + QStringLiteral(" "), QPixmap(), QString(), open, 0);
    });
    connect(&m_scheduler, &CaptureScheduler::resetDone, this, [this] {
        for (int i = 0; i < ctrl_treeChapters->topLevelItemCount(); ++i)
            unmarkRow(ctrl_treeChapters->topLevelItem(i));
        showInterlacedStyle(ctrl_treeChapters);
        if (setTaskInfo)
            setTaskInfo(m_taskId, 0);
    });
    connect(&m_scheduler, &CaptureScheduler::rowStatusChanged, this, [this](qint64 id) {
        if (QTreeWidgetItem *item = rowItem(id))
            unmarkRow(item);
    });
    connect(&m_scheduler, &CaptureScheduler::finished, this, [this] { finishWindow(); });
}

bool TaskStart::init_datas()
{
    if (m_filled)
        return true;
    m_filled = true;
    m_loading = true;
    m_baseTitle = STR_DIALOG_START_TITLE.arg(m_scheduler.bookName());
    setWindowTitle(m_baseTitle);
    ctrl_entrySavePath->setText(m_scheduler.savePath());

    const QList<RunChapter> &rows = m_scheduler.chapters();
    const bool showSizes = m_scheduler.capturedAtOpening() > 0;
    QList<QTreeWidgetItem *> items;
    items.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const RunChapter &row = rows[i];
        auto *item = new QTreeWidgetItem;
        item->setText(ColSerial, QStringLiteral(" %1").arg(i + 1));
        item->setText(ColName, row.name);
        item->setText(ColUrl, row.url);
        item->setText(ColFile, row.filename);
        item->setText(ColStatus, QString::number(row.status));
        item->setIcon(ColSerial, loadIcon(row.status == 1 ? QStringLiteral("success.png") : QStringLiteral("empty.png")));
        if (showSizes) {
            const QFileInfo file(m_scheduler.chapterPath(row));
            if (file.isFile())
                item->setText(ColSize, QString::number(file.size()));
        }
        item->setData(ColSerial, kChapterIdRole, row.id);
        m_items.insert(row.id, item);
        items.append(item);
    }
    ctrl_treeChapters->addTopLevelItems(items);
    for (QTreeWidgetItem *item : std::as_const(items))
        alignRow(ctrl_treeChapters, item);
    showInterlacedStyle(ctrl_treeChapters);
    fitSerialColumn();

    ctrl_labelBook->setFullText(bookSummary(m_scheduler.book()));
    ctrl_comboSaveModel->setCurrentIndex(m_scheduler.saveModel());
    ctrl_comboCode->setCurrentIndex(qMax(0, outputCodes().indexOf(m_scheduler.code().toUpper())));
    m_scheduler.setCode(ctrl_comboCode->currentText());
    m_loading = false;

    if (showSizes) {
        m_scheduler.showProgress(QStringLiteral("下载进度！") + STR_TIP_MESSAGE_TEXT);
        if (!m_scheduler.queue().isEmpty()) {
            if (QTreeWidgetItem *item = rowItem(m_scheduler.queue().first()))
                ctrl_treeChapters->scrollToItem(item);
        }
    } else {
        setProgressLine(STR_TIP_MESSAGE_TEXT);
    }
    updateControls();
    return true;
}

bool TaskStart::showWindow()
{
    if (!m_loaded) {
        // A task captured or updated elsewhere is said so; one that cannot be read has nothing
        // to show.
        if (m_scheduler.lockRefused())
            prompter().showError(parentWidget(), QStringLiteral("任务正在下载"), m_scheduler.lastError());
        return false;
    }
    init_datas();
    m_scheduler.begin();
    if (!m_finished)
        exec();
    return m_scheduler.isOK();
}

void TaskStart::updateControls()
{
    const bool output = m_scheduler.outputEnabled();
    ctrl_entrySavePath->setEnabled(output);
    ctrl_btnBrowse->setEnabled(output);
    ctrl_comboSaveModel->setEnabled(output);
    ctrl_comboCode->setEnabled(output);
    // A finished book can be given other options and written again, but not while chapters come in.
    const bool idle = !m_scheduler.passRunning();
    ctrl_btnBook->setEnabled(idle);
    ctrl_btnRewrite->setEnabled(idle && m_scheduler.queue().isEmpty() && m_scheduler.saveModel() != 0);
    const bool start = m_scheduler.startEnabled();
    ctrl_btnMulti->setEnabled(start);
    ctrl_btnSingle->setEnabled(start);
    ctrl_btnMulti->setText(m_scheduler.retryLabels() ? QStringLiteral("多线程重试") : QStringLiteral("多线程开始"));
    ctrl_btnSingle->setText(m_scheduler.retryLabels() ? QStringLiteral("单线程重试") : QStringLiteral("单线程开始"));
    ctrl_btnPause->setEnabled(m_scheduler.pauseEnabled());
    ctrl_btnClose->setText(m_scheduler.see() ? QStringLiteral(" 关  闭") : QStringLiteral("放弃任务"));
    if (!m_baseTitle.isEmpty())
        setWindowTitle(m_baseTitle + m_scheduler.titleSuffix());
    // The next chapter's line soon replaces a slow-down on the progress line; its tooltip keeps it.
    ctrl_textProgress->setToolTip(QString(m_scheduler.slowDownNote()).remove(QLatin1String("@1")).remove(QLatin1String("@2")));
}

void TaskStart::setProgressLine(const QString &line)
{
    setStatusContent(ctrl_textProgress, line);
    // A long line shows its beginning, where the figures are.
    QTextCursor start = ctrl_textProgress->textCursor();
    start.movePosition(QTextCursor::Start);
    ctrl_textProgress->setTextCursor(start);
    ctrl_textProgress->horizontalScrollBar()->setValue(0);
}

void TaskStart::fitSerialColumn()
{
    // Long books have four- or five-digit positions; the last row has the widest one.
    const int rows = ctrl_treeChapters->topLevelItemCount();
    if (rows == 0)
        return;
    QStyleOptionViewItem option;
    option.initFrom(ctrl_treeChapters->viewport());
    option.font = ctrl_treeChapters->font();
    const int icon = ctrl_treeChapters->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, ctrl_treeChapters);
    option.decorationSize = QSize(icon, icon);
    const QModelIndex last = ctrl_treeChapters->indexFromItem(ctrl_treeChapters->topLevelItem(rows - 1), ColSerial);
    const int needed = ctrl_treeChapters->itemDelegate()->sizeHint(option, last).width() + 4;
    if (needed > ctrl_treeChapters->columnWidth(ColSerial))
        ctrl_treeChapters->setColumnWidth(ColSerial, needed);
}

QTreeWidgetItem *TaskStart::rowItem(qint64 chapterId) const { return m_items.value(chapterId, nullptr); }

void TaskStart::markRow(qint64 chapterId, qint64 size)
{
    QTreeWidgetItem *item = rowItem(chapterId);
    if (!item || size < 0)
        return;
    item->setText(ColSize, QString::number(size));
    item->setText(ColStatus, QStringLiteral("1"));
    item->setIcon(ColSerial, loadIcon(QStringLiteral("success.png")));
}

void TaskStart::unmarkRow(QTreeWidgetItem *item)
{
    item->setText(ColSize, QString());
    item->setText(ColStatus, QStringLiteral("0"));
    item->setIcon(ColSerial, loadIcon(QStringLiteral("empty.png")));
}

QList<qint64> TaskStart::selectedChapterIds() const
{
    QList<qint64> ids;
    for (int i = 0; i < ctrl_treeChapters->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = ctrl_treeChapters->topLevelItem(i);
        if (item->isSelected())
            ids.append(item->data(ColSerial, kChapterIdRole).toLongLong());
    }
    return ids;
}

void TaskStart::finishWindow()
{
    m_finished = true;
    if (isVisible())
        done(QDialog::Accepted);
}

void TaskStart::closeEvent(QCloseEvent *event)
{
    if (m_finished) {
        event->accept();
        return;
    }
    event->ignore();
    onClose();
}

void TaskStart::reject()
{
    if (m_finished)
        QDialog::reject();
    else
        onClose();
}

bool showRunWindow(QWidget *parent, RunWindowHost &host, const RunRequest &request)
{
    TaskStart run(parent, request.taskId, request.viewMode ? 1 : 0, request.tipTime, request.timeout,
                  request.tryTime, request.startMode);
    run.setTaskInfo = [&host](qint64 id, int complete) { host.setTaskInfo(id, complete); };
    run.refreshTasks = [&host](const QList<qint64> &ids) { host.refreshTasks(ids); };
    return run.showWindow();
}

} // namespace tess
