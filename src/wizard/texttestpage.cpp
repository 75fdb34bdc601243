#include "wizard/texttestpage.h"

#include "capture/texttools.h"
#include "ui/ruleinfo.h"
#include "ui/status.h"
#include "wizard/pagehelpers.h"
#include "wizard/textrulepage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace tess::wizard {

TextTestPage::TextTestPage(const std::function<int()> &tipSeconds, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *group = optionalGroup(QStringLiteral("章节正文页规则测试结果"), this);
    auto *groupLayout = new QVBoxLayout(group);
    ctrl_view = new QTextEdit(group);
    ctrl_view->setReadOnly(true);
    ctrl_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    groupLayout->setContentsMargins(4, 2, 4, 2);
    groupLayout->addWidget(ctrl_view);
    layout->addWidget(group, 1);

    auto *bottom = new QHBoxLayout;
    ctrl_note = stepNote(QStringLiteral("第五步：章节页规则检测结果。正文不正确说明规则有误；分页的章节只显示各页的首尾部分。"
                                        "按【工具】打开文本工具面板，可修整文本、删除首尾行与清除广告。"), this);
    bottom->addWidget(ctrl_note, 1);

    ctrl_panel = new QGroupBox(QStringLiteral("章节正文辅助工具"), this);
    // Three short rows: the labels are long and the window is narrow.
    auto *panel = new QGridLayout(ctrl_panel);
    panel->setContentsMargins(6, 2, 6, 2);
    panel->setVerticalSpacing(2);
    panel->addWidget(new QLabel(QStringLiteral("文本修整方式"), ctrl_panel), 0, 0);
    ctrl_trim = dropDown(STRS_COMBOBOX_TRIM_TEXT, false, ctrl_panel);
    panel->addWidget(ctrl_trim, 0, 1);
    ctrl_adRegular = new QCheckBox(QStringLiteral("支持正则"), ctrl_panel);
    ctrl_adRegular->setChecked(true);
    panel->addWidget(ctrl_adRegular, 0, 2, 1, 2, Qt::AlignRight);
    panel->addWidget(new QLabel(QStringLiteral("删除前面非空行数"), ctrl_panel), 1, 0);
    ctrl_ahead = new LooseSpinBox(0, INT_SPINBOX_MAX_DELETE, ctrl_panel);
    panel->addWidget(ctrl_ahead, 1, 1, Qt::AlignLeft);
    panel->addWidget(new QLabel(QStringLiteral("删除未尾非空行数"), ctrl_panel), 1, 2);
    ctrl_behind = new LooseSpinBox(0, INT_SPINBOX_MAX_DELETE, ctrl_panel);
    panel->addWidget(ctrl_behind, 1, 3, Qt::AlignLeft);
    panel->addWidget(new QLabel(QStringLiteral("清除广告1"), ctrl_panel), 2, 0);
    ctrl_ad1 = dropDown(STRS_COMBOBOX_CLEAN_AD, true, ctrl_panel);
    ctrl_ad1->setCurrentIndex(-1);
    ctrl_ad1->setInsertPolicy(QComboBox::NoInsert);
    ctrl_ad1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ctrl_ad1->setMinimumContentsLength(8);
    panel->addWidget(ctrl_ad1, 2, 1);
    panel->addWidget(new QLabel(QStringLiteral("清除广告2"), ctrl_panel), 2, 2);
    ctrl_ad2 = new QLineEdit(ctrl_panel);
    panel->addWidget(ctrl_ad2, 2, 3);
    panel->setColumnStretch(1, 1);
    panel->setColumnStretch(3, 1);
    ctrl_panel->hide();
    bottom->addWidget(ctrl_panel, 1);

    auto *buttons = new QVBoxLayout;
    ctrl_tool = new QPushButton(QStringLiteral("工具"), this);
    ctrl_refresh = new QPushButton(QStringLiteral("刷新"), this);
    buttons->addWidget(ctrl_tool);
    buttons->addWidget(ctrl_refresh);
    buttons->addStretch(1);
    bottom->addLayout(buttons);
    layout->addLayout(bottom);

    tip(ctrl_tool,
        QStringLiteral("切换@1标签页说明@1、@1文本工具@1面板\n工具面板提供简单的文本处理功能\n可清除空行和广告信息（支持正则）"),
        tipSeconds);
    tip(ctrl_refresh, QStringLiteral("配合@2工具面板@2中的设定，@1刷新@1捕获章节文本后的处理结果"), tipSeconds);
    tip(ctrl_trim, QStringLiteral("对捕获到的章节文本进行简单的后期处理"), tipSeconds);
    tip(ctrl_ahead, QStringLiteral("清除章节正文@1前@1的@1行数@1（忽略空行）\n方便清除固定的前置广告"), tipSeconds);
    tip(ctrl_behind, QStringLiteral("清除章节正文@1后@1的@1行数@1（忽略空行）\n方便清除固定的末尾广告"), tipSeconds);
    tip(ctrl_ad1,
        QStringLiteral("选择常用的@2正则式@2清除广告\n选择后自动转换为表达式，可手动修改\n也可以为不启用@2正则@2的固定广告文本"),
        tipSeconds);
    tip(ctrl_ad2, QStringLiteral("清除广告表达式2，提供同时清除2个广告的功能\n与@2清除广告1@2一样支持@2正则式@2"), tipSeconds);
    tip(ctrl_adRegular, QStringLiteral("启用正则支持，同时生效于@2清除广告1、2@2"), tipSeconds);

    connect(ctrl_ahead, &QSpinBox::editingFinished, this, [this] { onSetDeleteLines(ctrl_ahead); });
    connect(ctrl_behind, &QSpinBox::editingFinished, this, [this] { onSetDeleteLines(ctrl_behind); });
}

void TextTestPage::readRules(WizardRules &r) const
{
    r.trimModel = ctrl_trim->currentIndex();
    r.delAhead = correctDeleteLines(ctrl_ahead->cleanText());
    r.delBehind = correctDeleteLines(ctrl_behind->cleanText());
    r.cleanAd1 = ctrl_ad1->currentText();
    r.cleanAd2 = ctrl_ad2->text();
    r.adRegular = ctrl_adRegular->isChecked();
}

void TextTestPage::writeRules(const WizardRules &r)
{
    ctrl_trim->setCurrentIndex(r.trimModel);
    ctrl_ahead->setValue(r.delAhead);
    ctrl_behind->setValue(r.delBehind);
    ctrl_ad1->setCurrentText(r.cleanAd1);
    ctrl_ad2->setText(r.cleanAd2);
    ctrl_adRegular->setChecked(r.adRegular);
}

void TextTestPage::showTest(const QList<StyledPiece> &pieces)
{
    for (QPushButton *b : std::as_const(m_browse))
        b->deleteLater();
    m_browse.clear();
    ctrl_view->clear();
    QTextCursor cursor(ctrl_view->document());
    for (const StyledPiece &piece : pieces) {
        cursor.movePosition(QTextCursor::End);
        if (piece.style == QLatin1String("browse")) {
            auto *button = new QPushButton(QStringLiteral("浏览"));
            QFont font = button->font();
            font.setPointSize(9);
            button->setFont(font);
            button->setCursor(Qt::PointingHandCursor);
            button->setStyleSheet(QStringLiteral("QPushButton { padding: 0px 6px; }"));
            button->setFixedHeight(QFontMetrics(font).height() + 4);
            const QString url = piece.text;
            connect(button, &QPushButton::clicked, this, [this, url] { emit browseRequested(url); });
            m_browse.append(button);
            setStatusContent(ctrl_view, QString(), QPixmap(), QString(), button, 0);
        } else if (piece.style == QLatin1String("purple")) {
            QTextCharFormat f;
            f.setForeground(QColor(0x80, 0x00, 0x80));
            f.setFontWeight(QFont::Bold);
            f.setFontPointSize(11);
            cursor.insertText(piece.text, f);
        } else if (piece.style.isEmpty()) {
            cursor.insertText(piece.text, QTextCharFormat());
        } else {
            insertStyled(cursor, piece.text, piece.style);
        }
    }
    ctrl_view->moveCursor(QTextCursor::Start);
}

bool TextTestPage::onChangeTextPanel()
{
    const bool showPanel = !ctrl_panel->isVisibleTo(this);
    ctrl_note->setVisible(!showPanel);
    ctrl_panel->setVisible(showPanel);
    ctrl_tool->setText(showPanel ? QStringLiteral("说明") : QStringLiteral("工具"));
    ctrl_tool->setFocus();
    return showPanel;
}

void TextTestPage::onSetDeleteLines(LooseSpinBox *box) { box->setValue(correctDeleteLines(box->cleanText())); }

} // namespace tess::wizard
