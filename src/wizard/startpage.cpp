#include "wizard/startpage.h"

#include "wizard/pagehelpers.h"
#include "wizard/wizardrules.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tess::wizard {

StartPage::StartPage(const std::function<int()> &tipSeconds, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);

    auto *entry = requiredGroup(QStringLiteral("入口网址设置（必填）"), this);
    auto *entryRow = new QHBoxLayout(entry);
    entryRow->addWidget(new QLabel(QStringLiteral("目录页链接"), entry));
    ctrl_address = new QLineEdit(entry);
    entryRow->addWidget(ctrl_address, 1);
    ctrl_query = colouredButton(QStringLiteral(" 查询"), QStringLiteral("#800080"), entry, QStringLiteral("sreach.png"));
    entryRow->addWidget(ctrl_query);
    layout->addWidget(entry);

    auto *search = optionalGroup(QStringLiteral("小说搜索辅助工具（选用）"), this);
    auto *grid = new QGridLayout(search);
    grid->addWidget(new QLabel(QStringLiteral("小说名/作者"), search), 0, 0);
    ctrl_searchText = new QLineEdit(search);
    grid->addWidget(ctrl_searchText, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("附加条件"), search), 0, 2);
    ctrl_extra = dropDown(STRS_COMBOBOX_ADDITI, true, search);
    ctrl_extra->setCurrentIndex(-1);
    grid->addWidget(ctrl_extra, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("搜索引擎"), search), 0, 4);
    ctrl_engine = dropDown(STRS_COMBOBOX_ENGINES, false, search);
    grid->addWidget(ctrl_engine, 0, 5);
    grid->addWidget(new QLabel(QStringLiteral("预设网站内搜索"), search), 1, 0);
    ctrl_site = dropDown({}, false, search);
    grid->addWidget(ctrl_site, 1, 1, 1, 3);
    ctrl_search = new QPushButton(QStringLiteral("浏览器中搜索"), search);
    grid->addWidget(ctrl_search, 1, 4, 1, 2);
    grid->setColumnStretch(1, 1);
    layout->addWidget(search);

    ctrl_note = stepNote(QStringLiteral("第一步：粘贴入目录页的网址。红框中填入书籍目录页（列出全部章节的页面）的链接后按【下一步】；"
                                        "按【查询】可查找已有的任务或预设网站。绿框中的工具可在浏览器中搜索小说。"), this);
    layout->addWidget(ctrl_note);
    layout->addStretch(1);

    tip(ctrl_address, QStringLiteral("从浏览器中复制书籍的@1目录页@1链接粘贴到此处"), tipSeconds);
    tip(ctrl_query, QStringLiteral("分析链接中网站是否已已存在@1预设网站@1中，是则可直接@2套用@2现成规则，否则需要手动设定"),
        tipSeconds);
    tip(ctrl_searchText, QStringLiteral("填写要搜索的@2小说名@2或@2作者名@2，用空格格开"), tipSeconds);
    tip(ctrl_extra, QStringLiteral("搜索时附加的关键字，可手动填写"), tipSeconds);
    tip(ctrl_engine, QStringLiteral("选择搜索引擎"), tipSeconds);
    tip(ctrl_site, QStringLiteral("从@1预设网站@1中搜索小说\n优点是能@1直接套用@1现成的@2规则@2"), tipSeconds);
    tip(ctrl_search, QStringLiteral("在默认浏览器中打开搜索结果"), tipSeconds);
}

} // namespace tess::wizard
