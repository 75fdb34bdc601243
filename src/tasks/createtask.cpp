#include "tasks/createtask.h"

#include "base/constants.h"
#include "base/programfolder.h"
#include "capture/chapter.h"
#include "capture/output.h"
#include "storage/settings.h"
#include "storage/taskrecords.h"
#include "tasks/chapterindexformat.h"
#include "tasks/taskexport.h"
#include "tasks/taskstore.h"
#include "ui/bookform.h"
#include "ui/busywait.h"
#include "ui/desktop.h"
#include "ui/images.h"
#include "ui/listhelpers.h"
#include "ui/look.h"
#include "ui/prompter.h"
#include "ui/ruleinfo.h"
#include "ui/status.h"
#include "ui/tooltip.h"
#include "ui/windowplace.h"
#include "web/htmltree.h"
#include "web/tags.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

namespace tess {

const QString STR_DIALOG_TASK_TITLE = QStringLiteral("生成捕获任务");

namespace {

QTextEdit *textField(QWidget *parent, int lines)
{
    auto *field = new QTextEdit(parent);
    field->setReadOnly(true);
    QFont font = field->font();
    font.setPointSize(9);
    field->setFont(font);
    field->document()->setDefaultFont(font);
    field->setLineWrapMode(QTextEdit::WidgetWidth);
    // Measured on CJK text: the fallback font of Chinese lines is taller than the Latin one.
    QStringList sample;
    for (int i = 0; i < lines; ++i)
        sample << QStringLiteral("中Ag");
    field->setPlainText(sample.join(u'\n'));
    field->document()->setTextWidth(1000);
    const int height = int(std::ceil(field->document()->size().height())) + 2 * field->frameWidth();
    field->clear();
    field->setFixedHeight(height);
    return field;
}

} // namespace

createTask::createTask(QWidget *parent, TaskEditorHost *host, const QString &url, int tipTime, int timeout, int _try)
    : QDialog(parent), m_host(host), m_url(url), m_tipTime(tipTime), m_timeout(timeout), m_try(_try)
{
    setModal(true);
    setWindowTitle(STR_DIALOG_TASK_TITLE);
    setWindowIcon(loadIcon(QStringLiteral("new.ico")));
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move((area.width() - INT_DIALOG_TASK_WIDTH) / 2, (area.height() - INT_DIALOG_TASK_HEIGHT) / 2);
    }
    keepWindowPlace(this, QSize(INT_DIALOG_TASK_WIDTH, INT_DIALOG_TASK_HEIGHT), QStringLiteral("editor"));
    askIndexFormat = [this](QWidget *over) { return chapterIndexFormat::ask(over, m_tipTime); };
    askBook = [](QWidget *over, const BookInfo &info) -> std::optional<BookInfo> {
        BookDialog dialog(over, QStringLiteral("书籍信息与输出选项"), info);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.info();
    };
    initUI();
}

createTask::~createTask() = default;

void createTask::initUI()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(3);
    auto seconds = [this] { return m_tipTime; };

    auto *info = new QGroupBox(QStringLiteral("任务信息"), this);
    auto *infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(6, 2, 6, 4);
    auto *fields = new QGridLayout;
    fields->setVerticalSpacing(3);
    fields->addWidget(new QLabel(QStringLiteral("书籍名称"), info), 0, 0);
    ctrl_entryBookName = new QLineEdit(info);
    fields->addWidget(ctrl_entryBookName, 0, 1, 1, 2);
    fields->addWidget(new QLabel(QStringLiteral("保存位置"), info), 1, 0);
    ctrl_entrySavePath = new QLineEdit(info);
    fields->addWidget(ctrl_entrySavePath, 1, 1);
    ctrl_btnBrowse = new QPushButton(QStringLiteral("浏览"), info);
    ctrl_btnBrowse->setAutoDefault(false);
    ctrl_btnBrowse->setFixedWidth(ctrl_btnBrowse->fontMetrics().horizontalAdvance(QStringLiteral("浏览")) + 20);
    fields->addWidget(ctrl_btnBrowse, 1, 2);
    fields->addWidget(new QLabel(QStringLiteral("书籍信息"), info), 2, 0);
    ctrl_labelBook = new ElidedLabel(info);
    fields->addWidget(ctrl_labelBook, 2, 1);
    ctrl_btnBook = new QPushButton(QStringLiteral("设置"), info);
    ctrl_btnBook->setAutoDefault(false);
    ctrl_btnBook->setFixedWidth(ctrl_btnBrowse->width());
    fields->addWidget(ctrl_btnBook, 2, 2);
    infoRow->addLayout(fields, 5);
    ctrl_textRules = textField(info, 4);
    ctrl_textRules->setStyleSheet(QStringLiteral("QTextEdit { background: palette(button); }"));
    ctrl_textRules->setLineWrapMode(QTextEdit::NoWrap);
    infoRow->addWidget(ctrl_textRules, 6);
    layout->addWidget(info);
    createToolTip(ctrl_entryBookName, QStringLiteral("@1下载任务名@1，可直接引用小说名称\n也可以手动加入作者名或其他信息"),
                  seconds);
    createToolTip(ctrl_entrySavePath,
                  QStringLiteral("任务的@1保存路径@1，建议以小说名作为目录名\n建议设定为@2空目录@2（最后一级目录会自动创建）"),
                  seconds);

    auto *bar = new QHBoxLayout;
    bar->setSpacing(1);
    initToolbar(bar);
    layout->addLayout(bar);

    ctrl_treeChapters = new QTreeWidget(this);
    setColumns(ctrl_treeChapters, {QStringLiteral("序号"), QStringLiteral("章节名"), QStringLiteral("链接")},
               {20, 200, 250}, 20);
    ctrl_treeChapters->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ctrl_treeChapters->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ctrl_treeChapters->header()->setStretchLastSection(true);
    ctrl_treeChapters->installEventFilter(this);
    connect(ctrl_treeChapters, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item, int) { onEditChapterName(item); });
    layout->addWidget(ctrl_treeChapters, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto button = [&](const QString &text, const char *picture, const QString &tip) {
        auto *b = new QPushButton(text, this);
        b->setAutoDefault(false);
        loadImage(QString::fromLatin1(picture), b, true);
        b->setMinimumWidth(qMax(90, b->sizeHint().width()));
        createToolTip(b, tip, seconds);
        buttons->addWidget(b);
        return b;
    };
    ctrl_btnStart = button(QStringLiteral(" 开始捕获"), "start.png",
                           QStringLiteral("生成任务后自动@1进入任务面板@1\n建议先@2多线程@2下载，出错较多时工具会询问是否切换为"
                                          "@2单线程@2下载\n若时间充足就选@2单线程@2下载，速度慢但稳定"));
    ctrl_btnSave = button(QStringLiteral(" 保存任务"), "save.png", QStringLiteral("@1生成任务@1后回到主界面等待下载操作"));
    ctrl_btnCancel = button(QStringLiteral(" 取  消"), "cancel.png", QStringLiteral("关闭本窗口，回到规则导航窗口"));
    ctrl_btnGiveUp = button(QStringLiteral(" 放弃任务"), "leave.png", QStringLiteral("@1放弃@1本次新建任务，退回主界面"));
    buttons->addStretch();
    layout->addLayout(buttons);

    ctrl_textStatus = textField(this, 2);
    ctrl_textStatus->setFrameShape(QFrame::Panel);
    ctrl_textStatus->setFrameShadow(QFrame::Sunken);
    layout->addWidget(ctrl_textStatus);

    connect(ctrl_btnBrowse, &QPushButton::clicked, this, &createTask::onBrowseSavePath);
    connect(ctrl_btnBook, &QPushButton::clicked, this, &createTask::onEditBookInfo);
    createToolTip(ctrl_btnBook,
                  QStringLiteral("书籍的@1作者、简介、封面@1，以及@1EPUB 版本、章节标题、分卷、插图、简繁转换@1等输出选项"),
                  seconds);
    connect(ctrl_btnStart, &QPushButton::clicked, this, [this] { OK(1); });
    connect(ctrl_btnSave, &QPushButton::clicked, this, [this] { OK(0); });
    connect(ctrl_btnCancel, &QPushButton::clicked, this, [this] { close(); });
    connect(ctrl_btnGiveUp, &QPushButton::clicked, this, &createTask::onGivetUpTask);
}

void createTask::initToolbar(QHBoxLayout *bar)
{
    struct ToolDef {
        const char *label;
        const char *picture;
        const char *tip;
        std::function<void()> command;
    };
    const QList<QList<ToolDef>> groups = {
        {{"刷新", "refresh.png", "@1刷新@1目录信息，即重新读并加载章节信息", [this] { onResreshTask(); }}},
        {{"置项", "top.png", "将所选章节移到列表最顶部", [this] { onChapterMoveTop(); }},
         {"上移", "up.png", "将所选章节向上移动一行", [this] { onChapterMoveUp(); }},
         {"下移", "down.png", "将所选章节向下移动一行", [this] { onChapterMoveDown(); }},
         {"置底", "bottom.png", "将所选章节移到列表最底部", [this] { onChapterMoveBottom(); }},
         {"删除", "delete.png", "删除所选的章节", [this] { onDeleteChapters(); }}},
        {{"全选", "all_sel.png", "@1全选@1/@1空选@1，即选中所有章节或取消选择", [this] { onAllSelectItem(); }},
         {"反选", "rev_sel.png", "@1反选@1当前选择状态，即选中当前未选择的项目", [this] { onReverseSelectChapter(); }}},
        {{"序号", "audir.png", "为章节标题前@1添加章节号@1\n将按当前章节顺序添加章节号\n@1注意@1会清除原有章节号",
          [this] { onAddChapterIndex(); }},
         {"标题", "title.png", "@1查找非正文章节@1并选中\n按常规章节号格式匹配\n存在@2不规范章节标题@2时方便修改",
          [this] { onSearchChapterTitle(); }},
         {"转换1", "index1.png", "将@1章节序号@1转换为@1阿拉伯数字@1\n如“@2第一百二十三章@2”转换为“@2第123章@2”",
          [this] { onConvertChapterIndex(0); }},
         {"转换2", "index2.png", "将@1章节序号@1转换为@1中文数字@1\n如“@2第123章@2”转换为“@2第一百二十三章@2”",
          [this] { onConvertChapterIndex(1); }},
         {"删重2", "del_rep2.png", "@1删除重复@1章节，优先保留@2后面@2的章节\n适用于将最后部分章节置前的目录页",
          [this] { onDeleteRepeatChapterReverse(); }},
         {"删重1", "del_rep1.png", "@1删除重复@1章节，优先保留@2前面@2的章节\n按@2链接内容@2判断是否重复而非章节名",
          [this] { onDeleteRepeatChapter(); }}},
        {{"文本", "notepad.png", "将列表内的章节信息导出到@1文本文件@1", [this] { onExportToText(); }},
         {"Excel", "excel.png", "将列表内的章节信息导出到@1Excel 文档@1", [this] { onExportToExcel(); }}},
    };
    bool firstGroup = true;
    for (const QList<ToolDef> &group : groups) {
        if (!firstGroup) {
            auto *line = new QFrame(this);
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            bar->addWidget(line);
        }
        firstGroup = false;
        for (const ToolDef &def : group) {
            auto *b = new QToolButton(this);
            const QString label = QString::fromUtf8(def.label);
            b->setText(label);
            b->setAutoRaise(true);
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
            // A button whose picture is missing shows its label.
            const QPixmap picture = loadImage(QString::fromLatin1(def.picture));
            if (!picture.isNull()) {
                b->setIcon(QIcon(picture));
                b->setIconSize(picture.size().boundedTo(QSize(24, 24)));
                b->setToolButtonStyle(Qt::ToolButtonIconOnly);
            }
            createToolTip(b, QString::fromUtf8(def.tip), [this] { return m_tipTime; });
            connect(b, &QToolButton::clicked, this, def.command);
            bar->addWidget(b);
            m_toolButtons.insert(label, b);
        }
    }
    bar->addStretch();
}

QToolButton *createTask::toolButton(const QString &label) const
{
    if (QToolButton *b = m_toolButtons.value(label))
        return b;
    // "全选" is relabelled "空选" while every row is selected.
    if (label == QLatin1String("空选") || label == QLatin1String("全选"))
        return m_toolButtons.value(QStringLiteral("全选"));
    return nullptr;
}

void createTask::receiveRules(const WizardRuleList &rules)
{
    m_rules = rules;
    while (m_rules.size() < INT_WIZARD_RULE_COUNT)
        m_rules.append(QString());
}

void createTask::show()
{
    QDialog::show();
    init_datas();
    exec();
}

void createTask::setStatus(const QString &text) { setStatusContent(ctrl_textStatus, text); }

std::optional<TaskContents> createTask::fetchContents()
{
    const QString url = m_url;
    const WizardRuleList rules = m_rules;
    const int timeout = m_timeout, tries = m_try;
    setStatus(QStringLiteral("正在读取目录页“@2%1@2”…").arg(url));
    std::optional<TaskContents> contents = runBusy(this, QStringLiteral("正在读取目录页 %1 …").arg(url),
                                                   [url, rules, timeout, tries] { return readTaskContents(url, rules, timeout, tries); });
    if (!contents)
        setStatus(QStringLiteral("已停止读取目录页“@2%1@2”，章节列表保持不变，可用“刷新”命令重试。").arg(url));
    return contents;
}

void createTask::init_datas()
{
    m_book = newTaskBookInfo();
    const std::optional<TaskContents> fetched = fetchContents();
    if (!fetched) {
        writeRuleSummary();
        return;
    }
    const TaskContents &contents = *fetched;
    if (contents.fetched)
        m_contentsCode = contents.code;
    ctrl_entryBookName->setText(contents.book);
    ctrl_entrySavePath->setText(QDir::toNativeSeparators(defaultSavePath(contents.book)));
    m_book = newTaskBookInfo();
    applyBookMeta(m_book, contents.meta);
    // The rule's "保存插图" (a preset's or the wizard's) turns it on for this book.
    m_book.images = m_book.images || m_rules.value(INT_WIZARD_RULE_IMAGES) == QLatin1String("1");
    showBookInfo();
    writeRuleSummary();
    if (!showContentsProblem(contents))
        fillList(contents.chapters);
}

bool createTask::showContentsProblem(const TaskContents &contents)
{
    if (!contents.ruleError.isEmpty()) {
        setStatus(contents.ruleError);
        return true;
    }
    if (!contents.fetched) {
        showFetchFailed();
        return true;
    }
    if (contents.refused) {
        setStatusContent(ctrl_textStatus, STR_HTML_TOO_MANY_ELEMENTS);
        return true;
    }
    return false;
}

void createTask::showFetchFailed()
{
    const QString text = QStringLiteral("访问@1%1@1链接出错，请稍后用 ").arg(m_url);
    const QString rest = QStringLiteral(" 命令重试！");
    const QPixmap refresh = loadImage(QStringLiteral("refresh.png"));
    // Without its picture the command is named by its label.
    if (refresh.isNull())
        setStatusContent(ctrl_textStatus, text + QStringLiteral("“刷新”") + rest);
    else
        setStatusContent(ctrl_textStatus, text, refresh, rest);
}

void createTask::writeRuleSummary()
{
    ctrl_textRules->setReadOnly(false);
    ctrl_textRules->clear();
    QTextCursor cursor(ctrl_textRules->document());
    const WizardRuleList &r = m_rules;
    auto label = [&](const QString &text, bool first) {
        if (!first)
            cursor.insertBlock();
        insertStyled(cursor, text, QStringLiteral("blue"));
    };
    label(QStringLiteral("目录页规则:"), true);
    insertRuleInfos(cursor, intFromStr(r.value(0)), r.value(1), r.value(2), r.value(3), intFromStr(r.value(4)) == 1);
    label(QStringLiteral("书籍名规则:"), false);
    insertRuleInfos(cursor, intFromStr(r.value(INT_WIZARD_RULE_BOOK_MODEL)) == INT_TAG_MODEL_CSS ? INT_TAG_MODEL_CSS : 3,
                    r.value(5), r.value(6), r.value(7));
    label(QStringLiteral("章节页规则:"), false);
    insertRuleInfos(cursor, intFromStr(r.value(8)), r.value(9), r.value(10), r.value(11));
    label(QStringLiteral("  章节分页:"), false);
    if (intFromStr(r.value(12)) > 1) {
        insertRule(cursor, QStringLiteral("总页数"), r.value(12));
        insertRule(cursor, QStringLiteral("方式"), STRS_COMBOBOX_PAGES_MODEL.value(intFromStr(r.value(13))));
        insertRule(cursor, QStringLiteral("插入格式"), r.value(14));
    } else {
        insertRule(cursor, QString(), QStringLiteral("不分页"));
    }
    ctrl_textRules->setReadOnly(true);
    ctrl_textRules->moveCursor(QTextCursor::Start);
}

void createTask::fillList(const ChapterRows &rows)
{
    ctrl_treeChapters->clear();
    const QIcon icon(loadImage(QStringLiteral("part.png")));
    QList<QTreeWidgetItem *> items;
    items.reserve(rows.size());
    for (const ChapterRow &row : rows) {
        auto *item = new QTreeWidgetItem;
        item->setText(1, row.name);
        item->setText(2, row.url);
        item->setIcon(0, icon);
        items.append(item);
    }
    ctrl_treeChapters->addTopLevelItems(items);
    resetIndexs();
    setStatus(QStringLiteral("已捕获到@1%1@1条章节链接信息，请将多余、重复的章节删除后生成任务！").arg(rows.size()));
}

void createTask::onResreshTask()
{
    const std::optional<TaskContents> fetched = fetchContents();
    if (!fetched)
        return;
    const TaskContents &contents = *fetched;
    if (contents.fetched) {
        m_contentsCode = contents.code;
        applyBookMeta(m_book, contents.meta);
        showBookInfo();
    }
    if (!showContentsProblem(contents))
        fillList(contents.chapters);
}

void createTask::showBookInfo()
{
    ctrl_labelBook->setFullText(bookSummary(m_book));
}

void createTask::onEditBookInfo()
{
    const std::optional<BookInfo> edited = askBook(this, m_book);
    if (!edited)
        return;
    m_book = *edited;
    showBookInfo();
}

ChapterRows createTask::chapterRows() const
{
    ChapterRows rows;
    for (int i = 0; i < ctrl_treeChapters->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = ctrl_treeChapters->topLevelItem(i);
        rows.append({item->text(1), item->text(2)});
    }
    return rows;
}

void createTask::onBrowseSavePath()
{
    QString start = QDir::cleanPath(absoluteInProgramFolder(ctrl_entrySavePath->text().trimmed()));
    if (!QFileInfo(start).isDir()) {
        const QFileInfo info(start);
        const QString above = info.dir().path();
        if (!info.fileName().isEmpty() && QFileInfo(above).isDir()) {
            const Answer a = prompter().askYesNo(
                this, QStringLiteral("创建文件夹"),
                QStringLiteral("“%1”文件夹不存在，是否要创建？\n捕获时文件夹不存在会自动创建，此处可设定为其他路径。"
                               "建议将保存位置设在空文件夹上")
                    .arg(info.fileName()));
            const bool made = a == Answer::Yes && QDir(above).mkdir(info.fileName());
            if (!made)
                start = above;
        } else {
            start = programPath(STR_DOWNLOAD_DIR);
        }
    }
    const QString chosen = prompter().getExistingDirectory(this, QStringLiteral("指定存放位置"), start);
    if (!chosen.isEmpty())
        ctrl_entrySavePath->setText(QDir::toNativeSeparators(chosen));
}

void createTask::OK(int start)
{
    NewTask task;
    task.chapters = chapterRows();
    if (task.chapters.isEmpty()) {
        setStatus(QStringLiteral("未发现有章节链接存在，无法创建任务！"));
        return;
    }
    task.name = ctrl_entryBookName->text();
    task.url = m_url;
    task.save = ctrl_entrySavePath->text();
    task.code = settings::readText(settings::Key::Code, settings::Reader::TaskGeneration);
    task.saveModel = settings::readInt(settings::Key::SaveModel, settings::Reader::TaskGeneration);
    task.rules = m_rules;
    // The wizard asked about a task of the same contents page when the address was queried.
    task.again = true;
    if (const TaskRef other = taskUsingFolder(task.save); other.id > 0) {
        const Answer a = prompter().askYesNo(
            this, QStringLiteral("保存文件夹已被使用"),
            QStringLiteral("保存文件夹“%1”已被任务“%2”使用。\n两个任务保存在同一文件夹中，章节文件和输出文件可能互相覆盖，"
                           "重下或删除时也可能删除对方的文件。\n【是】仍使用该文件夹；\n【否】返回修改保存路径。")
                .arg(QDir::toNativeSeparators(absoluteInProgramFolder(task.save.trimmed())), other.name));
        if (a != Answer::Yes) {
            setStatus(QStringLiteral("请修改@2保存路径@2：该文件夹已被任务“@1%1@1”使用。").arg(other.name));
            return;
        }
        task.sharedFolder = true;
    }
    task.book = m_book;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    resolveTaskCodes(task.rules, m_contentsCode, task.chapters.first().url, m_timeout, m_try);
    const StoreResult stored = saveRulesInDatabase(task);
    QApplication::restoreOverrideCursor();
    if (stored.id == 0) {
        // Nothing was written: the list stays for another try.
        setStatus(stored.message);
        return;
    }
    m_isOK = true;
    if (!stored.message.isEmpty())
        setStatus(stored.message);
    if (m_host)
        m_host->addTaskToMainWindow(stored.id, start != 0);
    m_leaving = true;
    done(QDialog::Accepted);
}

bool createTask::close(int op)
{
    Q_UNUSED(op);
    return QDialog::close();
}

void createTask::closeEvent(QCloseEvent *event)
{
    if (!m_isOK && !m_leaving &&
        prompter().askYesNoCancel(this, QStringLiteral("放弃改动"), QStringLiteral("是否确定放弃本次改动关闭窗口？")) !=
            Answer::Yes) {
        event->ignore();
        return;
    }
    m_leaving = true;
    QDialog::closeEvent(event);
}

void createTask::reject()
{
    // Esc and the window's close button ask as " 取  消" does.
    if (m_leaving || m_isOK) {
        QDialog::reject();
        return;
    }
    close();
}

void createTask::onGivetUpTask()
{
    if (prompter().askYesNoCancel(this, QStringLiteral("放弃任务创建"),
                                  QStringLiteral("放弃后前面的设置将丢失，是否仍要放弃任务？")) != Answer::Yes)
        return;
    m_leaving = true;
    done(QDialog::Rejected);
    if (m_host)
        m_host->giveUpTask();
}

QString createTask::proposedExportPath(const QString &suffix) const
{
    const QString name = outputBaseName(ctrl_entryBookName->text()) + u'.' + suffix;
    const QString save = absoluteInProgramFolder(ctrl_entrySavePath->text().trimmed());
    if (!save.isEmpty() && QFileInfo(save).isDir())
        return QDir(save).filePath(name);
    return name;
}

void createTask::showOpenButton(const QString &message, const QString &file)
{
    auto *open = new QPushButton(QStringLiteral("打开"));
    open->setFlat(true);
    open->setCursor(Qt::PointingHandCursor);
    QFont font = open->font();
    font.setPointSize(8);
    open->setFont(font);
    setEnabledTextColour(open, QStringLiteral("blue"), QStringLiteral("border: none; padding: 0 2px;"));
    open->setFixedSize(open->sizeHint());
    connect(open, &QPushButton::clicked, this, [this, file] {
        if (!desktop().openPath(file))
            setStatus(QStringLiteral("@1未能启动@1打开该文件的程序，可复制后手动打开：@2%1@2").arg(QDir::toNativeSeparators(file)));
    });
    setStatusContent(ctrl_textStatus, message, QPixmap(), QStringLiteral(" "), open);
}

void createTask::onExportToText()
{
    const ChapterRows rows = chapterRows();
    if (rows.isEmpty())
        return;
    const QString file = prompter().getSaveFileName(this, QStringLiteral("指定导出文件路径"), proposedExportPath(QStringLiteral("txt")),
                                                    QStringLiteral("文本文件 (*.txt);;所有文件 (*.*)"));
    if (file.isEmpty())
        return;
    QString reason;
    const QString code = settings::readText(settings::Key::Code, settings::Reader::TextExport);
    if (!exportToTextFile(file, m_rules, rows, code, &reason)) {
        setStatus(QStringLiteral("导出文本文件失败：") + reason + QStringLiteral("！"));
        return;
    }
    showOpenButton(exportedTextMessage(file), file);
}

void createTask::onExportToExcel()
{
    const ChapterRows rows = chapterRows();
    if (rows.isEmpty())
        return;
    const QString file = prompter().getSaveFileName(this, QStringLiteral("指定导出文件路径"), proposedExportPath(QStringLiteral("xlsx")),
                                                    QStringLiteral("Excel 文档 (*.xls?);;所有文件 (*.*)"));
    if (file.isEmpty())
        return;
    QString reason;
    if (!exportToExcelFile(file, m_rules, rows, &reason)) {
        setStatus(QStringLiteral("导出Excel 文档失败：") + reason + QStringLiteral("！"));
        return;
    }
    showOpenButton(exportedExcelMessage(file), file);
}

} // namespace tess
