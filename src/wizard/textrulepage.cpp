#include "wizard/textrulepage.h"

#include "capture/chapter.h"
#include "capture/nextpage.h"
#include "web/tags.h"
#include "wizard/dirrulepage.h"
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

LooseSpinBox::LooseSpinBox(int arrowLow, int arrowHigh, QWidget *parent)
    : QSpinBox(parent), m_low(arrowLow), m_high(arrowHigh)
{
    setRange(-999, 999);
    setValue(arrowLow);
}

void LooseSpinBox::stepBy(int steps) { setValue(qBound(m_low, value() + steps, m_high)); }

QAbstractSpinBox::StepEnabled LooseSpinBox::stepEnabled() const
{
    StepEnabled e = StepNone;
    if (value() > m_low)
        e |= StepDownEnabled;
    if (value() < m_high)
        e |= StepUpEnabled;
    return e;
}

TextRulePage::TextRulePage(const std::function<int()> &tipSeconds, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    // The window has a fixed height: the rows of three rules must fit without being squeezed.
    layout->setSpacing(4);
    layout->setContentsMargins(6, 4, 6, 2);

    auto *presets = optionalGroup(QStringLiteral("常用规则（快速选用）"), this);
    auto *presetRow = new QHBoxLayout(presets);
    presetRow->addWidget(new QLabel(QStringLiteral("常用章节规则"), presets));
    ctrl_presets = dropDown(STRS_COMBOBOX_TEXT_RULES, false, presets);
    ctrl_presets->setCurrentIndex(-1);
    presetRow->addWidget(ctrl_presets, 1);
    presetRow->addWidget(new QLabel(QStringLiteral("章节页编码"), presets));
    ctrl_code = dropDown(textCodeEntries(), true, presets);
    presetRow->addWidget(ctrl_code);
    ctrl_source = colouredButton(QStringLiteral(" 原代码"), QStringLiteral("#800080"), presets, QStringLiteral("scode.ico"));
    presetRow->addWidget(ctrl_source);
    layout->addWidget(presets);

    auto *rule = requiredGroup(QStringLiteral("规则设定（必填）"), this);
    auto *ruleLayout = new QVBoxLayout(rule);
    ruleLayout->setSpacing(3);
    ruleLayout->setContentsMargins(8, 4, 8, 4);
    auto *row1 = new QHBoxLayout;
    const TagRuleRow tagRule = addTagRuleRow(row1, textModelLabels(), rule);
    ctrl_model = tagRule.model;
    ctrl_tagName = tagRule.tagName;
    ctrl_attrName = tagRule.attrName;
    ctrl_value = tagRule.value;
    m_names = tagRule.names;
    ctrl_test = colouredButton(QStringLiteral("测试"), QStringLiteral("red"), rule);
    ctrl_test->setMaximumWidth(56);
    row1->addWidget(ctrl_test);
    ruleLayout->addLayout(row1);
    auto *line = new QFrame(rule);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    ruleLayout->addWidget(line);
    auto *row2 = new QHBoxLayout;
    ctrl_paging = new QCheckBox(QStringLiteral("存在分页"), rule);
    row2->addWidget(ctrl_paging);
    row2->addWidget(new QLabel(QStringLiteral("链接变化方式"), rule));
    ctrl_pageModel = dropDown(STRS_COMBOBOX_PAGES_MODEL, false, rule);
    row2->addWidget(ctrl_pageModel);
    row2->addWidget(new QLabel(QStringLiteral("分页总数"), rule));
    ctrl_pageCount = new LooseSpinBox(INT_PAGE_COUNT_MIN, INT_PAGE_COUNT_ARROW_MAX, rule);
    ctrl_pageCount->setMinimumWidth(48);
    row2->addWidget(ctrl_pageCount);
    row2->addWidget(new QLabel(QStringLiteral("插入链接部分"), rule));
    ctrl_pageUrl = dropDown({QStringLiteral("_2"), QStringLiteral("_1"), QStringLiteral("2"), QStringLiteral("1")},
                            true, rule);
    row2->addWidget(ctrl_pageUrl, 1);
    ruleLayout->addLayout(row2);
    auto *row3 = new QHBoxLayout;
    row3->addWidget(new QLabel(QStringLiteral("下一页链接文字"), rule));
    ctrl_pageNext = new QLineEdit(rule);
    ctrl_pageNext->setPlaceholderText(STRS_NEXT_PAGE_TEXTS.join(u'|'));
    row3->addWidget(ctrl_pageNext, 1);
    ctrl_images = new QCheckBox(QStringLiteral("保存插图"), rule);
    row3->addWidget(ctrl_images);
    ruleLayout->addLayout(row3);
    layout->addWidget(rule);

    ctrl_note = stepNote(QStringLiteral("第四步：设定章节页规则。有的网站把一章分为多页，网页中有“【下一页】”链接即为分页；"
                                        "“插入后缀页”只填第二页链接比章节链接多出的部分，不含扩展名；"
                                        "“下一页链接”跟随页上的翻页链接，分页数为最多跟随的页数。"), this);
    layout->addWidget(ctrl_note);
    layout->addStretch(1);

    tip(ctrl_presets, QStringLiteral("快速@2套用@2常见的章节规则\n建议尝试前两项无果后再手续设定规则"), tipSeconds);
    tip(ctrl_code, QStringLiteral("章节页的编码，不建议改动\n一般会与目录页相同，但个别网站存在差异"), tipSeconds);
    tip(ctrl_source, QStringLiteral("查看选中章节的@2源代码@2，可从中提取标签规则"), tipSeconds);
    tip(ctrl_model, STR_TOOLTIP_TAG_MODEL, tipSeconds);
    tip(ctrl_tagName, STR_TOOLTIP_TAG_NAME, tipSeconds);
    tip(ctrl_attrName, STR_TOOLTIP_TAG_ATTRI, tipSeconds);
    tip(ctrl_value, STR_TOOLTIP_TAG_VALUE, tipSeconds);
    tip(ctrl_test, QStringLiteral("测试@1章节页@1规则，与【@2下一步@2】按键同效果"), tipSeconds);
    tip(ctrl_paging,
        QStringLiteral("章节存在@1分页@1时需要启用，否则下载的小说不完整\n网页中有“@1下一页@1”关键字表示有分页\n"
                       "而出现“@1下一章@1”的则没有分页"),
        tipSeconds);
    tip(ctrl_pageModel, QStringLiteral("分页链接变化方式，需要分析@2主页@2与@2分页@2链接的区别"), tipSeconds);
    tip(ctrl_pageCount,
        QStringLiteral("即@1分页总页数@1，需要在浏览器一直点@1下一页@1确认\n非固定分页数量的，可把值设大些，"
                       "捕获不到内容后自动停止\n注意分页数会影响下载速度"),
        tipSeconds);
    tip(ctrl_pageNext,
        QStringLiteral("链接变化方式为“@2下一页链接@2”时，章节页上翻页链接的文字\n多个文字用“|”分隔，留空即"
                       "“@2%1@2”\n只跟随本网站的链接，直到没有下一页、回到已下载的页（或正文相同）、目录页或下一章，分页总数为最多跟随的页数（至多%2页）")
            .arg(STRS_NEXT_PAGE_TEXTS.join(u'|'))
            .arg(INT_MAX_NEXT_PAGES),
        tipSeconds);
    tip(ctrl_images,
        QStringLiteral("章节正文中的@1图片@1一并下载，保存在保存位置的“@2插图@2”文件夹，EPUB 中显示在原处\n"
                       "只有图片的章节（如轻小说的“插图”章）也能下载；每张至多 5 MiB，每章至多 50 张"),
        tipSeconds);
    tip(ctrl_pageUrl,
        QStringLiteral("当@2分页链接变化@2为@1插入链接部分@1时，需要填写增加的链接部分\n填写时不用填写网页的扩展名，"
                       "如：“@2.html@2”\n多个分页的将自动转化为后续分布的链接"),
        tipSeconds);

    connect(ctrl_model, &QComboBox::currentIndexChanged, this, [this] { onSelectedTextModel(); });
    connect(ctrl_paging, &QCheckBox::toggled, this, [this] { onSetTextPage(); });
    connect(ctrl_pageModel, &QComboBox::currentIndexChanged, this, [this] { onSetTextPage(); });
    connect(ctrl_pageCount, &QSpinBox::editingFinished, this, [this] { onSetPageCount(); });
    onSelectedTextModel();
    onSetTextPage();
}

void TextRulePage::readRules(WizardRules &r) const
{
    r.contentModel = textModelAt(ctrl_model->currentIndex());
    r.contentTagName = ctrl_tagName->currentText();
    r.contentAttrName = ctrl_attrName->currentText();
    r.contentAttrValue = ctrl_value->text();
    r.textCode = ctrl_code->currentText();
    r.paging = ctrl_paging->isChecked();
    r.pageModel = ctrl_pageModel->currentIndex();
    // A count that is not a whole number counts as 2.
    r.pageCount = correctPageCount(ctrl_pageCount->cleanText(), r.pageModel);
    r.pageUrl = ctrl_pageUrl->currentText();
    r.pageNext = ctrl_pageNext->text().trimmed();
    r.images = ctrl_images->isChecked();
}

void TextRulePage::writeRules(const WizardRules &r)
{
    ctrl_model->setCurrentIndex(textModelIndex(r.contentModel));
    ctrl_tagName->setCurrentText(r.contentTagName);
    ctrl_attrName->setCurrentText(r.contentAttrName);
    ctrl_value->setText(r.contentAttrValue);
    setBoxText(ctrl_code, r.textCode);
    ctrl_paging->setChecked(r.paging);
    ctrl_pageModel->setCurrentIndex(r.pageModel);
    ctrl_pageCount->setValue(r.pageCount);
    ctrl_pageUrl->setCurrentText(r.pageUrl);
    ctrl_pageNext->setText(r.pageNext);
    ctrl_images->setChecked(r.images);
    onSelectedTextModel();
    onSetTextPage();
}

void TextRulePage::onSelectedTextModel()
{
    const int model = textModelAt(ctrl_model->currentIndex());
    const RuleFields f = textFieldsEnabled(model);
    ctrl_tagName->setEnabled(f.tagName);
    ctrl_attrName->setEnabled(f.attrName);
    ctrl_value->setEnabled(f.value);
    ctrl_value->setPlaceholderText(valuePlaceholder(model, SelectorRule::ChapterText));
    showNameFields(m_names, model != INT_TAG_MODEL_CSS);
}

void TextRulePage::onSetTextPage()
{
    const PagingFields f = pagingFieldsEnabled(ctrl_paging->isChecked(), ctrl_pageModel->currentIndex());
    ctrl_pageModel->setEnabled(f.pageModel);
    ctrl_pageCount->setEnabled(f.pageCount);
    ctrl_pageUrl->setEnabled(f.pageUrl);
    ctrl_pageNext->setEnabled(f.pageNext);
}

void TextRulePage::onSetPageCount()
{
    ctrl_pageCount->setValue(correctPageCount(ctrl_pageCount->cleanText(), ctrl_pageModel->currentIndex()));
}

} // namespace tess::wizard
