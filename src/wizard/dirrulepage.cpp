#include "wizard/dirrulepage.h"

#include "base/constants.h"
#include "web/tags.h"
#include "wizard/pagehelpers.h"
#include "wizard/wizardrules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tess::wizard {

const QString STR_TOOLTIP_TAG_MODEL = QStringLiteral(
    "为了更好理解规则设定，选择后自动屏蔽不需要填写的规则\n\n"
    "@1CSS选择器@1：在@2值@2中填写选择器，可用浏览器开发者工具的“复制选择器”\n"
    "或【原代码】右键菜单的“复制CSS选择器”得到，如：\n"
    "目录 @2#list dd > a@2、@2div.listmain dd:nth-of-type(n+13) a@2\n正文 @2#content@2、@2div.read > p:not(.ad)@2");
const QString STR_TOOLTIP_TAG_NAME =
    QStringLiteral("根据 HTML @1标签名@1来确定规则，如：\n\n@2<@2@1dd@1@2 class=\"list\" id=\"c1\">@2\n"
                   "@2<a href=\"1.html\">第一章 XXX</a></dd>@2");
const QString STR_TOOLTIP_TAG_ATTRI =
    QStringLiteral("根据 HTML 标签中的@1属性名@1来确定规则，如：\n\n@2<dd @2@1class@1@2=\"list\" id=\"c1\">@2\n"
                   "@2<a href=\"1.html\">第一章 XXX</a></dd>@2");
const QString STR_TOOLTIP_TAG_VALUE =
    QStringLiteral("根据 HTML 标签中的属性的@1值@1来确定规则，如：\n\n@2<dd class=\"@2@1list@1@2\" id=\"c1\">@2\n"
                   "@2<a href=\"1.html\">第一章 XXX</a></dd>@2");

DirRulePage::DirRulePage(const std::function<int()> &tipSeconds, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    // The window has a fixed height: the rows of three rules must fit without being squeezed.
    layout->setSpacing(4);
    layout->setContentsMargins(6, 4, 6, 2);

    auto *presets = optionalGroup(QStringLiteral("常用规则（快速选用）"), this);
    auto *presetRow = new QHBoxLayout(presets);
    // Tight, so that the longest preset is read whole in its box at the window's least width.
    presetRow->setSpacing(3);
    presetRow->setContentsMargins(6, 2, 6, 4);
    presetRow->addWidget(new QLabel(QStringLiteral("常用规则"), presets));
    ctrl_presets = dropDown(STRS_COMBOBOX_TOC_RULES, false, presets);
    ctrl_presets->setCurrentIndex(-1);
    // The longest preset must be read whole in the box at the window's least width (as the tabs,
    // in a slightly smaller font).
    QFont presetFont = ctrl_presets->font();
    presetFont.setPointSizeF(presetFont.pointSizeF() * 0.9);
    ctrl_presets->setFont(presetFont);
    presetRow->addWidget(ctrl_presets, 1);
    presetRow->addWidget(new QLabel(QStringLiteral("目录页编码"), presets));
    ctrl_code = dropDown(STRS_COMBOBOX_CODE, true, presets);
    ctrl_code->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    presetRow->addWidget(ctrl_code);
    ctrl_source = colouredButton(QStringLiteral(" 原代码"), QStringLiteral("#800080"), presets, QStringLiteral("scode.ico"));
    ctrl_source->setFixedWidth(ctrl_source->fontMetrics().horizontalAdvance(ctrl_source->text()) + ctrl_source->iconSize().width() + 16);
    presetRow->addWidget(ctrl_source);
    layout->addWidget(presets);

    auto *rule = requiredGroup(QStringLiteral("规则设定（必填）"), this);
    auto *ruleLayout = new QVBoxLayout(rule);
    ruleLayout->setSpacing(3);
    ruleLayout->setContentsMargins(8, 4, 8, 4);
    auto *row1 = new QHBoxLayout;
    const TagRuleRow tagRule = addTagRuleRow(row1, STRS_COMBOBOX_MODEL, rule);
    ctrl_model = tagRule.model;
    ctrl_tagName = tagRule.tagName;
    ctrl_attrName = tagRule.attrName;
    ctrl_value = tagRule.value;
    m_names = tagRule.names;
    ctrl_regular = new QCheckBox(QStringLiteral("正则"), rule);
    row1->addWidget(ctrl_regular);
    ruleLayout->addLayout(row1);
    auto *line = new QFrame(rule);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    ruleLayout->addWidget(line);
    auto *row2 = new QHBoxLayout;
    auto *bookLabel = new QLabel(QStringLiteral("书籍名称："), rule);
    bookLabel->setStyleSheet(QStringLiteral("color: blue;"));
    row2->addWidget(bookLabel);
    ctrl_bookModel = dropDown(STRS_COMBOBOX_BOOK_MODEL, false, rule);
    row2->addWidget(ctrl_bookModel);
    auto *bookTagLabel = new QLabel(QStringLiteral("标签名称"), rule);
    row2->addWidget(bookTagLabel);
    ctrl_bookTag = dropDown(STRS_COMBOBOX_NAMES, true, rule);
    ctrl_bookTag->setCurrentText(QStringLiteral("h2"));
    ctrl_bookTag->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ctrl_bookTag->setMinimumContentsLength(3);
    row2->addWidget(ctrl_bookTag);
    auto *bookAttrLabel = new QLabel(QStringLiteral("属性名称"), rule);
    row2->addWidget(bookAttrLabel);
    ctrl_bookAttr = dropDown(STRS_COMBOBOX_ATTRIBUTES, true, rule);
    ctrl_bookAttr->setCurrentIndex(-1);
    ctrl_bookAttr->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ctrl_bookAttr->setMinimumContentsLength(3);
    row2->addWidget(ctrl_bookAttr);
    m_bookNames = {bookTagLabel, ctrl_bookTag, bookAttrLabel, ctrl_bookAttr};
    row2->addWidget(new QLabel(QStringLiteral("值"), rule));
    ctrl_bookValue = new QLineEdit(rule);
    row2->addWidget(ctrl_bookValue, 1);
    ctrl_test = colouredButton(QStringLiteral("测试"), QStringLiteral("red"), rule);
    ctrl_test->setMaximumWidth(56);
    row2->addWidget(ctrl_test);
    ruleLayout->addLayout(row2);
    auto *row3 = new QHBoxLayout;
    auto *nextLabel = new QLabel(QStringLiteral("目录分页："), rule);
    nextLabel->setStyleSheet(QStringLiteral("color: blue;"));
    row3->addWidget(nextLabel);
    row3->addWidget(new QLabel(QStringLiteral("下一页链接文字"), rule));
    ctrl_dirNext = new QLineEdit(rule);
    ctrl_dirNext->setPlaceholderText(QStringLiteral("目录只有一页时留空，如：下一页"));
    row3->addWidget(ctrl_dirNext, 1);
    ruleLayout->addLayout(row3);
    layout->addWidget(rule);

    ctrl_note = stepNote(QStringLiteral("第二步：设定目录页规则。红框中填写找出章节链接的规则（方式、标签名、属性名、值），"
                                        "以及书籍名称的规则；绿框中可选用常用规则或用【原代码】分析网页。按【测试】或【下一步】检测规则。"), this);
    layout->addWidget(ctrl_note);
    layout->addStretch(1);

    tip(ctrl_presets, QStringLiteral("常用规则适用于最常见的网站目录页结构\n前两项同时设定@2章节规则@2\n其他项仅影响@1目录规则@1"),
        tipSeconds);
    tip(ctrl_code, QStringLiteral("目录页编码设定，不建议改动\n在测试时发现有乱码可切换尝试"), tipSeconds);
    tip(ctrl_source, QStringLiteral("查看目录页的@2源代码@2，可从中提取标签规则"), tipSeconds);
    tip(ctrl_model, STR_TOOLTIP_TAG_MODEL, tipSeconds);
    tip(ctrl_tagName, STR_TOOLTIP_TAG_NAME, tipSeconds);
    tip(ctrl_attrName, STR_TOOLTIP_TAG_ATTRI, tipSeconds);
    tip(ctrl_value, STR_TOOLTIP_TAG_VALUE, tipSeconds);
    tip(ctrl_regular, QStringLiteral("标签名、属性、值支持正则表达\n常用在@2链接@2、@2关键字@2方式中"), tipSeconds);
    tip(ctrl_bookModel,
        QStringLiteral("书籍名称的查找方式：@2按标签@2填写标签名称、属性名称与值；\n@1CSS选择器@1只填写@2值@2，"
                       "取第一个匹配元素的文字，如：@2#info h1@2"),
        tipSeconds);
    tip(ctrl_bookTag, STR_TOOLTIP_TAG_NAME, tipSeconds);
    tip(ctrl_bookAttr, STR_TOOLTIP_TAG_ATTRI, tipSeconds);
    tip(ctrl_bookValue, STR_TOOLTIP_TAG_VALUE, tipSeconds);
    tip(ctrl_test, QStringLiteral("对设定好的规则进行@1测试@1\n测试正确后会跳到下一导航页"), tipSeconds);
    tip(ctrl_dirNext,
        QStringLiteral("目录分为@1多页@1时，填写翻到下一页目录的链接文字，如“@2下一页@2”\n多个文字用“|”分隔；"
                       "各页章节按顺序合并，重复的链接只留一个\n目录只有一页时@1留空@1"),
        tipSeconds);

    connect(ctrl_model, &QComboBox::currentIndexChanged, this, [this] { onSelectedDirModel(); });
    connect(ctrl_bookModel, &QComboBox::currentIndexChanged, this, [this] { onSelectedBookModel(); });
    onSelectedDirModel();
    onSelectedBookModel();
}

void DirRulePage::readRules(WizardRules &r) const
{
    r.dirModel = ctrl_model->currentIndex();
    r.dirTagName = ctrl_tagName->currentText();
    r.dirAttrName = ctrl_attrName->currentText();
    r.dirAttrValue = ctrl_value->text();
    r.dirRegular = ctrl_regular->isChecked();
    r.bookNameTag = ctrl_bookTag->currentText();
    r.bookNameAttr = ctrl_bookAttr->currentText();
    r.bookNameValue = ctrl_bookValue->text();
    r.bookNameModel = bookModelAt(ctrl_bookModel->currentIndex());
    r.dirCode = ctrl_code->currentText();
    r.dirNext = ctrl_dirNext->text().trimmed();
}

void DirRulePage::writeRules(const WizardRules &r)
{
    ctrl_model->setCurrentIndex(r.dirModel);
    ctrl_tagName->setCurrentText(r.dirTagName);
    ctrl_attrName->setCurrentText(r.dirAttrName);
    ctrl_value->setText(r.dirAttrValue);
    ctrl_regular->setChecked(r.dirRegular);
    ctrl_bookTag->setCurrentText(r.bookNameTag);
    ctrl_bookAttr->setCurrentText(r.bookNameAttr);
    ctrl_bookValue->setText(r.bookNameValue);
    ctrl_bookModel->setCurrentIndex(bookModelIndex(r.bookNameModel));
    setBoxText(ctrl_code, r.dirCode);
    ctrl_dirNext->setText(r.dirNext);
    onSelectedDirModel();
    onSelectedBookModel();
}

void DirRulePage::onSelectedDirModel()
{
    const RuleFields f = dirFieldsEnabled(ctrl_model->currentIndex());
    ctrl_tagName->setEnabled(f.tagName);
    ctrl_attrName->setEnabled(f.attrName);
    ctrl_value->setEnabled(f.value);
    ctrl_value->setPlaceholderText(valuePlaceholder(ctrl_model->currentIndex(), SelectorRule::Contents));
    showNameFields(m_names, ctrl_model->currentIndex() != INT_TAG_MODEL_CSS);
    ctrl_regular->setEnabled(f.regular);
}

void DirRulePage::onSelectedBookModel()
{
    const int model = bookModelAt(ctrl_bookModel->currentIndex());
    ctrl_bookTag->setEnabled(model != INT_TAG_MODEL_CSS);
    ctrl_bookAttr->setEnabled(model != INT_TAG_MODEL_CSS);
    ctrl_bookValue->setPlaceholderText(valuePlaceholder(model, SelectorRule::BookName));
    showNameFields(m_bookNames, model != INT_TAG_MODEL_CSS);
}

} // namespace tess::wizard
