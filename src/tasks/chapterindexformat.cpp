#include "tasks/chapterindexformat.h"

#include "ui/prompter.h"
#include "ui/tooltip.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tess {

namespace {
constexpr int kWidth = 250;
constexpr int kHeight = 105;
} // namespace

chapterIndexFormat::chapterIndexFormat(QWidget *parent, int tipTime) : QDialog(parent), m_tipTime(tipTime)
{
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setWindowTitle(QStringLiteral("章节号格式"));
    setModal(true);
    // CJK fonts here are taller than the 9-point SimSun the size was made for.
    resize(kWidth, kHeight);
    setMinimumSize(kWidth, kHeight);

    auto *layout = new QVBoxLayout(this);
    auto *first = new QHBoxLayout;
    first->addWidget(new QLabel(QStringLiteral("章节号格式"), this));
    ctrl_comboFormat = new QComboBox(this);
    ctrl_comboFormat->setEditable(true);
    ctrl_comboFormat->addItems(STRS_COMBOBOX_INDEX_TEXT);
    ctrl_comboFormat->setCurrentIndex(0);
    first->addWidget(ctrl_comboFormat, 1);
    layout->addLayout(first);

    auto *second = new QHBoxLayout;
    ctrl_chkCleanIndex = new QCheckBox(QStringLiteral("清除原章节号"), this);
    ctrl_chkCleanIndex->setChecked(true);
    ctrl_chkFill0 = new QCheckBox(QStringLiteral("章节号前补0对齐"), this);
    second->addWidget(ctrl_chkCleanIndex);
    second->addWidget(ctrl_chkFill0);
    layout->addLayout(second);

    auto *third = new QHBoxLayout;
    third->addStretch();
    ctrl_btnOK = new QPushButton(QStringLiteral("确定"), this);
    ctrl_btnCancel = new QPushButton(QStringLiteral("取消"), this);
    const int eight = fontMetrics().horizontalAdvance(QLatin1Char('0')) * 8 + 12;
    for (QPushButton *b : {ctrl_btnOK, ctrl_btnCancel}) {
        b->setMinimumWidth(eight);
        b->setAutoDefault(false);
        third->addWidget(b);
    }
    third->addStretch();
    layout->addLayout(third);

    auto seconds = [this] { return m_tipTime; };
    createToolTip(ctrl_comboFormat,
                  QStringLiteral("设定章节号@1表达式@1，表达式关键在于@2章节号数@2部分\n表达式中至少要存在下列其中一个字符\n"
                                 "@1 1 @1：章节号用阿拉伯数字表示\n @1一@1：章节号用中文表示\n @1壹@1：章节号用大写中文表示"),
                  seconds);
    createToolTip(ctrl_chkCleanIndex, QStringLiteral("若章节标题中存在章节号则先删除"), seconds);
    createToolTip(ctrl_chkFill0,
                  QStringLiteral("在选用阿拉伯章节号时前面自动@1补0@1\n即表达式中有 @11@1 字符时才生效"), seconds);

    connect(ctrl_btnOK, &QPushButton::clicked, this, &chapterIndexFormat::onOK);
    connect(ctrl_btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    adjustSize();
    if (parent) {
        const QRect over = parent->window()->frameGeometry();
        move(over.center() - QPoint(width() / 2, height() / 2));
    } else {
        move(250, 100);
    }
}

void chapterIndexFormat::onOK()
{
    const QString format = ctrl_comboFormat->currentText();
    if (!isIndexFormat(format)) {
        prompter().showError(this, QStringLiteral("章节号格式设置"),
                             QStringLiteral("章节号格式填写不正确！！！\n至少要保证表达式中存在“%1”其中一个。")
                                 .arg(STRS_LIST_FIND_STRING.join(QStringLiteral("、"))));
        return;
    }
    isOK = true;
    strText = format;
    int_chkCleanIndex = ctrl_chkCleanIndex->isChecked() ? 1 : 0;
    int_chkFill0 = ctrl_chkFill0->isChecked() ? 1 : 0;
    accept();
}

std::optional<IndexFormat> chapterIndexFormat::result() const
{
    if (!isOK)
        return std::nullopt;
    return IndexFormat{strText, int_chkCleanIndex != 0, int_chkFill0 != 0};
}

std::optional<IndexFormat> chapterIndexFormat::ask(QWidget *parent, int tipTime)
{
    chapterIndexFormat dialog(parent, tipTime);
    dialog.exec();
    return dialog.result();
}

} // namespace tess
