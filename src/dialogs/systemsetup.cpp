#include "dialogs/systemsetup.h"

#include "base/constants.h"
#include "base/programfolder.h"
#include "storage/schema.h"
#include "ui/bookform.h"
#include "ui/images.h"
#include "ui/prompter.h"
#include "ui/tooltip.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace tess {

namespace {

// A spin box whose arrows keep to the setting's range while typing may go past it: a typed
// value out of range is corrected on confirming, as the user expects to see it corrected.
class RangeSpinBox final : public QSpinBox {
public:
    RangeSpinBox(int min, int max, std::function<void()> stepped, QWidget *parent)
        : QSpinBox(parent), m_min(min), m_max(max), m_stepped(std::move(stepped))
    {
        setRange(-999999, 999999);
        setSingleStep(1);
        setValue(min);
    }
    void stepBy(int steps) override
    {
        setValue(checkValue(value() + steps, m_min, m_max));
        if (m_stepped)
            m_stepped();
    }

protected:
    StepEnabled stepEnabled() const override
    {
        StepEnabled e = StepNone;
        if (value() < m_max)
            e |= StepUpEnabled;
        if (value() > m_min)
            e |= StepDownEnabled;
        return e;
    }

private:
    int m_min;
    int m_max;
    std::function<void()> m_stepped;
};

// Width of a control that holds `chars` characters of its font.
int charsWidth(const QWidget *w, int chars) { return w->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars; }

QHBoxLayout *centredRow(QVBoxLayout *parent)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    parent->addLayout(row);
    row->addStretch();
    return row;
}

} // namespace

systemSetup::systemSetup(QWidget *parent, int tipTime) : QDialog(parent), m_tipTime(tipTime)
{
    setModal(true);
    setWindowTitle(STR_DIALOG_WINDOW_TITLE);
    setFixedSize(INT_DIALOG_WINDOW_WIDTH, INT_DIALOG_WINDOW_HEIGHT);
    const QIcon icon = loadIcon(QStringLiteral("setup.ico"));
    if (!icon.isNull())
        setWindowIcon(icon);
    if (parent) {
        const QRect p = parent->frameGeometry();
        move(p.left() + (p.width() - INT_DIALOG_WINDOW_WIDTH) / 2, p.top() + (p.height() - INT_DIALOG_WINDOW_HEIGHT) / 2);
    } else {
        move(250, 100);
    }
    askBook = [](QWidget *over, const BookInfo &info) -> std::optional<BookInfo> {
        BookDialog dialog(over, QStringLiteral("新任务的电子书与输出选项"), info, false);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.info();
    };
    initUI();
}

void systemSetup::initUI()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    const auto tip = [this](QWidget *control, const char *text) {
        createToolTip(control, QString::fromUtf8(text), [this] { return tipSeconds(); });
    };
    const auto spin = [this](int min, int max, int chars) {
        auto *s = new RangeSpinBox(min, max, [this] { markChanged(); }, this);
        // Room for the digits and the arrows.
        s->setFixedWidth(charsWidth(s, chars) + 28);
        return s;
    };

    // Row 1: tooltip time and encoding.
    QHBoxLayout *row = centredRow(layout);
    row->addWidget(new QLabel(QStringLiteral("工具提示显示时间"), this));
    ctrl_spinTipTime = spin(INT_SPINBOX_MIN_TIPTIME, INT_SPINBOX_MAX_TIPTIME, 4);
    row->addWidget(ctrl_spinTipTime);
    tip(ctrl_spinTipTime, "设定本提示框的显示时间\n @10@1 表示不显示提示信息");
    // Little room: the row fills the dialog's width, and its first label must be read whole.
    row->addSpacing(2);
    row->addWidget(new QLabel(QStringLiteral("目录页编码"), this));
    ctrl_comboCode = new QComboBox(this);
    ctrl_comboCode->addItems(outputCodes());
    ctrl_comboCode->setEditable(false);
    ctrl_comboCode->setFixedWidth(charsWidth(ctrl_comboCode, 8) + 24);
    row->addWidget(ctrl_comboCode);
    tip(ctrl_comboCode, "设置保存小说文件的@1默认编码@1\n生成任务时还可改变编码");
    connect(ctrl_comboCode, &QComboBox::activated, this, [this] { markChanged(); });
    row->addStretch();

    // Row 2: save folder.
    row = centredRow(layout);
    row->addWidget(new QLabel(QStringLiteral("保存位置"), this));
    ctrl_entrySavePath = new QLineEdit(this);
    // 28 characters where the dialog has room for them; the row must not run past its edges.
    ctrl_entrySavePath->setMinimumWidth(std::min(charsWidth(ctrl_entrySavePath, 28), 150));
    ctrl_entrySavePath->setMaximumWidth(charsWidth(ctrl_entrySavePath, 28));
    ctrl_entrySavePath->installEventFilter(this);
    row->addWidget(ctrl_entrySavePath);
    tip(ctrl_entrySavePath, "设置保存小说的@1默认位置@1\n生成任务时还可修改路径");
    ctrl_btnBrowse = new QPushButton(QStringLiteral("浏览"), this);
    QFont small = ctrl_btnBrowse->font();
    small.setPointSize(10);
    ctrl_btnBrowse->setFont(small);
    // Clicking a button leaves the keyboard focus where it was, so the folder is not checked twice.
    ctrl_btnBrowse->setFocusPolicy(Qt::TabFocus);
    ctrl_btnBrowse->setAutoDefault(false);
    ctrl_btnBrowse->setFixedWidth(ctrl_btnBrowse->fontMetrics().horizontalAdvance(ctrl_btnBrowse->text()) + 24);
    row->addWidget(ctrl_btnBrowse);
    connect(ctrl_btnBrowse, &QPushButton::clicked, this, &systemSetup::onBrowsePath);
    row->addStretch();

    // Row 3: retry budget and workers.
    row = centredRow(layout);
    row->addWidget(new QLabel(QStringLiteral("自动下载重试次数"), this));
    ctrl_spinAutoTry = spin(INT_SPINBOX_MIN_AUTOTRY, INT_SPINBOX_MAX_AUTOTRY, 3);
    row->addWidget(ctrl_spinAutoTry);
    tip(ctrl_spinAutoTry, "任务下载时@1自动重试次数@1\n下载出错时暂跳过到下一章，下载完所有后再重试出错章节\n"
                          "重试次数达到本设定值后，任务暂停转到下一任务");
    row->addSpacing(6);
    row->addWidget(new QLabel(QStringLiteral("线程数（多线程）"), this));
    ctrl_spinThread = spin(INT_SPINBOX_MIN_THREAD, INT_SPINBOX_MAX_THREAD, 3);
    row->addWidget(ctrl_spinThread);
    tip(ctrl_spinThread, "设置多线程下载时的@1线程数量@1\n设置太多可能会被服务器视为爬虫被屏蔽\n建设设置在 10 以内");
    row->addStretch();

    // Row 4: page time-out and retries.
    row = centredRow(layout);
    row->addWidget(new QLabel(QStringLiteral("链接访问超时时间"), this));
    ctrl_spinTimeout = spin(INT_SPINBOX_MIN_TIMEOUT, INT_SPINBOX_MAX_TIMEOUT, 3);
    row->addWidget(ctrl_spinTimeout);
    tip(ctrl_spinTimeout, "设定访问链接时的@1超时时间@1\n不建议修改");
    row->addSpacing(6);
    row->addWidget(new QLabel(QStringLiteral("访问链接尝试次数"), this));
    ctrl_spinTry = spin(INT_SPINBOX_MIN_TRY, INT_SPINBOX_MAX_TRY, 3);
    row->addWidget(ctrl_spinTry);
    tip(ctrl_spinTry, "设定访问链接失败时的@1重试次数@1\n不建议修改");
    row->addStretch();

    // Row 5: save models.
    auto *frame = new QGroupBox(QStringLiteral("章节保存方式"), this);
    auto *models = new QVBoxLayout(frame);
    models->setContentsMargins(10, 4, 10, 4);
    models->setSpacing(1);
    ctrl_groupSaveModel = new QButtonGroup(this);
    for (int i = 0; i < STRS_RADIOBUTTON_TEXT_LIST.size(); ++i) {
        auto *radio = new QRadioButton(STRS_RADIOBUTTON_TEXT_LIST[i].leftJustified(30, u' '), frame);
        ctrl_groupSaveModel->addButton(radio, i);
        models->addWidget(radio, 0, Qt::AlignLeft);
    }
    connect(ctrl_groupSaveModel, &QButtonGroup::idClicked, this, [this](int id) {
        markChanged();
        onSelectSaveModel(id);
    });
    tip(frame, "设置下载任务的@1默认输出模式@1\n生成任务时还可修改输出结果");
    layout->addWidget(frame);

    // Row 6: confirm and cancel.
    row = centredRow(layout);
    ctrl_btnOK = new QPushButton(QStringLiteral("确定"), this);
    ctrl_btnCancel = new QPushButton(QStringLiteral("取消"), this);
    for (QPushButton *b : {ctrl_btnOK, ctrl_btnCancel}) {
        b->setFixedWidth(charsWidth(b, 8) + 16);
        b->setFocusPolicy(Qt::TabFocus);
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    row->insertSpacing(2, 20);
    // The e-book options of new tasks, beside the buttons that save them (the window keeps its size).
    ctrl_btnBook = new QPushButton(QStringLiteral("电子书选项"), this);
    ctrl_btnBook->setAutoDefault(false);
    ctrl_btnBook->setFocusPolicy(Qt::TabFocus);
    ctrl_btnBook->setFixedWidth(charsWidth(ctrl_btnBook, 8) + 16);
    tip(ctrl_btnBook, "新任务默认的@1EPUB 版本、章节标题、分卷、插图、简繁转换@1\n生成任务时还可逐个修改");
    row->insertWidget(1, ctrl_btnBook);
    row->insertSpacing(2, 12);
    row->addStretch();
    connect(ctrl_btnBook, &QPushButton::clicked, this, &systemSetup::onEditBookDefaults);
    connect(ctrl_btnOK, &QPushButton::clicked, this, &systemSetup::OK);
    connect(ctrl_btnCancel, &QPushButton::clicked, this, &QDialog::close);
}

void systemSetup::receiveSetups(const QVariantList &datas) { m_mainValues = datas; }

void systemSetup::initUI_datas()
{
    schema::createSetupTable();
    m_opened = readDialogSetups(m_tipTime, m_mainValues);
    m_bookDefaults = newTaskBookInfo();
    showValues(m_opened);
    m_isOK = true;
}

void systemSetup::showValues(const SetupValues &v)
{
    m_filling = true;
    ctrl_spinTipTime->setValue(v.tipTime);
    ctrl_spinTimeout->setValue(v.timeout);
    ctrl_spinTry->setValue(v.tryTime);
    ctrl_spinThread->setValue(v.thread);
    ctrl_spinAutoTry->setValue(v.autoTry);
    ctrl_comboCode->setCurrentIndex(outputCodeIndex(v.code));
    ctrl_entrySavePath->setText(v.savePath);
    ctrl_entrySavePath->setCursorPosition(0);
    setSaveModel(v.saveModel);
    m_filling = false;
}

void systemSetup::setSaveModel(int model)
{
    if (QAbstractButton *b = ctrl_groupSaveModel->button(checkValue(model, 0, int(STRS_RADIOBUTTON_TEXT_LIST.size()) - 1)))
        b->setChecked(true);
}

bool systemSetup::showWindow()
{
    initUI_datas();
    exec();
    return m_confirmed;
}

SetupValues systemSetup::currentValues() const
{
    const auto number = [](const QSpinBox *box, int opened) {
        const std::optional<int> n = wholeNumber(box->cleanText());
        return n ? *n : opened;
    };
    SetupValues v;
    v.tipTime = number(ctrl_spinTipTime, m_opened.tipTime);
    v.timeout = number(ctrl_spinTimeout, m_opened.timeout);
    v.tryTime = number(ctrl_spinTry, m_opened.tryTime);
    v.thread = number(ctrl_spinThread, m_opened.thread);
    v.autoTry = number(ctrl_spinAutoTry, m_opened.autoTry);
    v.code = ctrl_comboCode->currentText();
    v.savePath = ctrl_entrySavePath->text();
    v.saveModel = std::max(0, ctrl_groupSaveModel->checkedId());
    return v;
}

void systemSetup::onSelectSaveModel(int model)
{
    if (model != 6 && model != 7)
        return;
    const QStringList missing = missingTemplateMessages();
    for (const QString &message : missing) {
        prompter().showError(this, QStringLiteral("保存输出模式"), message);
        setSaveModel(0);
    }
}

bool systemSetup::checkSavePath()
{
    if (isSaveFolder(ctrl_entrySavePath->text()))
        return true;
    m_checking = true;
    prompter().showError(this, QStringLiteral("保存路径不正确"), QStringLiteral("输入的路不正确，请重新指定！"));
    onBrowsePath();
    m_checking = false;
    return false;
}

void systemSetup::onBrowsePath()
{
    const QString current = ctrl_entrySavePath->text();
    const QString start = isSaveFolder(current) ? absoluteInProgramFolder(current) : programPath(STR_DOWNLOAD_DIR);
    const QString chosen = prompter().getExistingDirectory(this, QStringLiteral("指定存放位置"), start);
    if (chosen.isEmpty())
        return;
    ctrl_entrySavePath->setText(QDir::toNativeSeparators(chosen));
    markChanged();
}

void systemSetup::OK()
{
    // Text that is not a whole number goes back to what the box showed on opening; then every
    // number is brought into its range and shown as it will be saved.
    const SetupValues values = isCorrectSetup(currentValues());
    m_filling = true;
    ctrl_spinTipTime->setValue(values.tipTime);
    ctrl_spinTimeout->setValue(values.timeout);
    ctrl_spinTry->setValue(values.tryTime);
    ctrl_spinThread->setValue(values.thread);
    ctrl_spinAutoTry->setValue(values.autoTry);
    m_filling = false;
    if (!checkSavePath())
        return;
    // The folder may have been chosen just now.
    SetupValues saved = values;
    saved.savePath = ctrl_entrySavePath->text();
    QString reason;
    QStringList failed = writeSetups(saved, &reason);
    // Stored only once the user set them: until then new tasks take the program's defaults.
    if (m_bookChanged && !writeBookDefaults(m_bookDefaults)) {
        failed.append(QStringLiteral("电子书与输出选项"));
        if (reason.isEmpty())
            reason = QStringLiteral("无法写入 %1").arg(STR_SETUP_DB);
    }
    if (receiveDatas)
        receiveDatas(receiveList(saved));
    if (!failed.isEmpty()) {
        // The values hold for this run (writeSetups keeps them for every window); the user should
        // know they will not be there after a restart.
        prompter().showError(this, QStringLiteral("保存设置"),
                             QStringLiteral("设置未能全部保存到数据库：%1。\n未保存的设置（%2）本次运行中仍然有效，"
                                            "重新启动后将恢复原来的设置！")
                                 .arg(reason, failed.join(QStringLiteral("、"))));
    }
    m_confirmed = true;
    m_closing = true;
    close();
}

void systemSetup::reject() { close(); }

void systemSetup::onEditBookDefaults()
{
    const std::optional<BookInfo> edited = askBook(this, m_bookDefaults);
    if (!edited || *edited == m_bookDefaults)
        return;
    m_bookDefaults = *edited;
    m_bookChanged = true;
    markChanged();
}

void systemSetup::closeEvent(QCloseEvent *event)
{
    if (!m_closing && !m_isOK &&
        prompter().askYesNoCancel(this, QStringLiteral("放弃改动"), QStringLiteral("是否确定放弃本次改动关闭窗口？")) !=
            Answer::Yes) {
        event->ignore();
        return;
    }
    event->accept();
    // The entry loses the focus as the dialog goes; that is no reason to check the folder.
    m_closing = true;
    if (m_confirmed)
        QDialog::accept();
    else
        QDialog::reject();
}

bool systemSetup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ctrl_entrySavePath && event->type() == QEvent::FocusOut && !m_checking && !m_filling && !m_closing &&
        isVisible()) {
        // Another window taking the focus (the error box, the chooser) is not the user leaving the entry.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            markChanged();
            checkSavePath();
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tess
