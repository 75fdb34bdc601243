#include "wizard/savepage.h"

#include "capture/chapter.h"
#include "capture/nextpage.h"
#include "capture/texttools.h"
#include "ui/ruleinfo.h"
#include "web/tags.h"
#include "web/url.h"
#include "wizard/pagehelpers.h"
#include "wizard/wizardrules.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>

namespace tess::wizard {

namespace {

// Moves the cursor to the end of line `line` (counted from 1).
QTextCursor endOfLine(QTextEdit *field, int line)
{
    QTextCursor cursor(field->document()->findBlockByNumber(line - 1));
    cursor.movePosition(QTextCursor::EndOfBlock);
    return cursor;
}

} // namespace

void writeRuleSummary(QTextEdit *field, const WizardRules &r, const QString &url)
{
    field->setReadOnly(false);
    field->clear();
    QTextCursor frame(field->document());
    insertStyled(frame,
                 QStringLiteral("参考链接：\n\n域名：\n\n目录规则： \n\n书名规则： \n\n章节规则：\n\n分页规则：\n\n文本规则：\n\n"
                                "         \n\n         \n\n         "),
                 QStringLiteral("bold"));
    QTextCursor c = endOfLine(field, 1);
    insertStyled(c, url, QStringLiteral("blue"));
    c = endOfLine(field, 3);
    insertStyled(c, getDomainFromeUrl(url, 1), QStringLiteral("blue"));
    const QString colon = QStringLiteral("：");
    c = endOfLine(field, 5);
    insertRuleInfos(c, r.dirModel, r.dirTagName, r.dirAttrName, r.dirAttrValue, r.dirRegular, 25, colon);
    if (!r.dirNext.isEmpty())
        insertRule(c, QStringLiteral("  下一页"), r.dirNext, colon, 25);
    c = endOfLine(field, 7);
    insertRuleInfos(c, r.bookNameModel == INT_TAG_MODEL_CSS ? INT_TAG_MODEL_CSS : 3, r.bookNameTag, r.bookNameAttr,
                    r.bookNameValue, false, 25, colon);
    c = endOfLine(field, 9);
    insertRuleInfos(c, r.contentModel, r.contentTagName, r.contentAttrName, r.contentAttrValue, false, 25, colon);
    c = endOfLine(field, 11);
    if (r.paging) {
        insertRule(c, QStringLiteral("页数"), QString::number(r.pageCount), colon);
        insertRule(c, QStringLiteral("变化方式"), STRS_COMBOBOX_PAGES_MODEL.value(r.pageModel), colon);
        if (r.pageModel == 0)
            insertRule(c, QStringLiteral("=>"), r.pageUrl, QString());
        else if (r.pageModel == INT_PAGE_MODEL_NEXT_LINK)
            insertRule(c, QStringLiteral("=>"), r.pageNext.isEmpty() ? STRS_NEXT_PAGE_TEXTS.join(u'|') : r.pageNext,
                       QString(), 25);
    } else {
        insertRule(c, QString(), QStringLiteral("不分页"), QString());
    }
    c = endOfLine(field, 13);
    insertRule(c, QStringLiteral("修整方式"), STRS_COMBOBOX_TRIM_TEXT.value(r.trimModel), colon);
    c = endOfLine(field, 15);
    insertRule(c, QStringLiteral("删前行数"), QString::number(r.delAhead), colon);
    insertRule(c, QStringLiteral("删后行数"), QString::number(r.delBehind), colon);
    c = endOfLine(field, 17);
    insertRule(c, QStringLiteral("广告清除1"), r.cleanAd1, colon, 25);
    if (r.adRegular)
        insertStyled(c, QStringLiteral("  正则"), QStringLiteral("blue"));
    c = endOfLine(field, 19);
    insertRule(c, QStringLiteral("广告清除2"), r.cleanAd2, colon, 25);
    if (r.adRegular)
        insertStyled(c, QStringLiteral("  正则"), QStringLiteral("blue"));
    field->setReadOnly(true);
}

SavePage::SavePage(const std::function<int()> &tipSeconds, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    auto *info = requiredGroup(QStringLiteral("预设网站信息"), this);
    auto *infoLayout = new QVBoxLayout(info);
    infoLayout->addWidget(new QLabel(QStringLiteral("名称"), info));
    ctrl_name = dropDown({}, true, info);
    ctrl_name->setMinimumWidth(QFontMetrics(ctrl_name->font()).horizontalAdvance(QString(25, u'x')));
    infoLayout->addWidget(ctrl_name);
    infoLayout->addWidget(new QLabel(QStringLiteral("备注信息"), info));
    ctrl_note = new QTextEdit(info);
    ctrl_note->setAcceptRichText(false);
    ctrl_note->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    infoLayout->addWidget(ctrl_note, 1);
    layout->addWidget(info);

    auto *summary = optionalGroup(QStringLiteral("规则信息汇总"), this);
    auto *summaryLayout = new QVBoxLayout(summary);
    ctrl_summary = new QTextEdit(summary);
    ctrl_summary->setReadOnly(true);
    QFont font = ctrl_summary->font();
    font.setPointSize(9);
    ctrl_summary->setFont(font);
    ctrl_summary->setStyleSheet(QStringLiteral("QTextEdit { background: palette(button); }"));
    summaryLayout->addWidget(ctrl_summary);
    layout->addWidget(summary, 1);

    tip(ctrl_name,
        QStringLiteral("预设网站的名称，将分析目录页标题信息并切分成若干个组合供选用\n也可以手动填写，但建议加上@2网站域名@2好区分"),
        tipSeconds);
    tip(ctrl_note,
        QStringLiteral("填写网站的其他信息，建议填写一些注意事项\n如：广告较多、屏蔽文字过多、存在删减、垃圾信息多等"),
        tipSeconds);
}

void SavePage::writeAllRuleInfos(const WizardRules &rules, const QString &url)
{
    writeRuleSummary(ctrl_summary, rules, url);
}

void SavePage::setReadOnlyInfo(bool readOnly)
{
    ctrl_name->setEnabled(!readOnly);
    ctrl_note->setReadOnly(readOnly);
}

} // namespace tess::wizard
