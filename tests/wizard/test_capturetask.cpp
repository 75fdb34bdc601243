#include "fixturesite.h"

#include "app/mainwindow.h"
#include "base/constants.h"
#include "dialogs/showsourcecode.h"
#include "sites/presetstore.h"
#include "sites/siteeditorhost.h"
#include "sites/websitemanager.h"
#include "storage/database.h"
#include "storage/schema.h"
#include "support/busycancel.h"
#include "support/testfolder.h"
#include "tasks/createtask.h"
#include "ui/busywait.h"
#include "ui/desktop.h"
#include "ui/prompter.h"
#include "ui/status.h"
#include "web/tags.h"
#include "wizard/capturetask.h"
#include "wizard/dirrulepage.h"
#include "wizard/dirtestpage.h"
#include "wizard/savepage.h"
#include "wizard/startpage.h"
#include "wizard/textrulepage.h"
#include "wizard/texttestpage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

using namespace tess;
using Kind = ScriptedPrompter::Kind;

namespace {

class RecordingSiteHost final : public SiteEditorHost {
public:
    QStringList names, notes;
    void setCurrentItemName(const QString &name) override { names << name; }
    void setNoteStatus(const QString &text) override { notes << text; }
};

// Runs `check` on the chapter list editor as soon as it is open (it runs modally, so the test
// waits for it on a timer). `check` must close it. Without an editor within the deadline, the
// open modal window is closed and the test fails.
void whenEditorOpens(std::function<void(createTask &)> check)
{
    auto *timer = new QTimer;
    auto *clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, check] {
        QWidget *modal = QApplication::activeModalWidget();
        // Once it has read its list.
        if (auto *editor = qobject_cast<createTask *>(modal); editor && !isBusyWaiting()) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            check(*editor);
            if (editor->isVisible()) {
                ADD_FAILURE() << "the chapter list editor is still open";
                editor->done(QDialog::Rejected);
            }
        } else if (clock->elapsed() > 10000) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            ADD_FAILURE() << "the chapter list editor did not open";
            if (modal)
                modal->close();
        }
    });
    timer->start(10);
}

class CaptureTaskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(site.start());
        ASSERT_TRUE(schema::createSiteTables());
    }

    static QString status(const captureTask &w) { return statusPlainText(w.ctrl_status); }

    // Walks a new wizard from the address to the tested chapter rule on page 4.
    void walkToTextTest(captureTask &w, bool paging)
    {
        w.startPage->ctrl_address->setText(site.contentsUrl());
        w.Next();
        ASSERT_EQ(w.intTaskTabIndex(), 1);
        w.onSelectedDirRules(0);
        w.Next();
        ASSERT_EQ(w.intTaskTabIndex(), 2) << status(w).toStdString();
        // Chapter 2 has three pages.
        w.dirTestPage->ctrl_list->setCurrentItem(w.dirTestPage->ctrl_list->topLevelItem(2));
        w.Next();
        ASSERT_EQ(w.intTaskTabIndex(), 3);
        w.textRulePage->ctrl_paging->setChecked(paging);
        w.textRulePage->ctrl_pageCount->setValue(3);
        w.Next();
        ASSERT_EQ(w.intTaskTabIndex(), 4) << status(w).toStdString();
    }

    test::TestProgramFolder folder;
    test::FixtureSite site;
    ScriptedPrompter prompts;
    ScopedPrompter scopedPrompts{prompts};
    RecordingDesktop desk;
    ScopedDesktop scopedDesk{desk};
};

TEST_F(CaptureTaskTest, NewTaskModeStartsOnTheAddressPageOnly)
{
    captureTask w(nullptr);
    EXPECT_EQ(w.windowTitle(), STR_DIALOG_NEW_TASK_TITLE);
    EXPECT_EQ(w.size(), QSize(wizard::INT_DIALOG_WINDOW_WIDTH, wizard::INT_DIALOG_WINDOW_HEIGHT));
    EXPECT_TRUE(w.ctrl_tabs->isTabEnabled(0));
    for (int i = 1; i < 6; ++i)
        EXPECT_FALSE(w.ctrl_tabs->isTabEnabled(i)) << i;
    EXPECT_FALSE(w.ctrl_save->isEnabled());
    EXPECT_FALSE(w.ctrl_previous->isEnabled());
    EXPECT_EQ(w.ctrl_next->text(), QStringLiteral("下一步"));

    // Too short for Next: an error box, the page stays.
    w.startPage->ctrl_address->setText(QStringLiteral("http"));
    w.Next();
    ASSERT_EQ(prompts.calls().size(), 1);
    EXPECT_EQ(prompts.calls().first().kind, Kind::Error);
    EXPECT_EQ(prompts.calls().first().title, QStringLiteral("目录页链接"));
    EXPECT_EQ(w.intTaskTabIndex(), 0);

    // 5 to 8 characters pass Next but not the query.
    w.startPage->ctrl_address->setText(QStringLiteral("http:/x"));
    w.onQueryWebsite();
    EXPECT_TRUE(status(w).contains(QStringLiteral("不正确，请复制正确的链接后再试！")));
    w.Next();
    EXPECT_EQ(w.intTaskTabIndex(), 1);
    EXPECT_TRUE(w.ctrl_tabs->isTabEnabled(1));
    EXPECT_TRUE(w.ctrl_previous->isEnabled());
    w.Previous();
    EXPECT_EQ(w.intTaskTabIndex(), 0);
    w.Previous(); // nothing on page 0
    EXPECT_EQ(w.intTaskTabIndex(), 0);
}

TEST_F(CaptureTaskTest, ContentsTestOnAGbkPageWritesTheEncodingAndReplacesTheList)
{
    captureTask w(nullptr);
    w.startPage->ctrl_address->setText(site.contentsUrl());
    w.Next();
    // The rule check comes first: model 3 without a tag name.
    w.Next();
    EXPECT_EQ(w.intTaskTabIndex(), 1);
    EXPECT_EQ(status(w), QStringLiteral("标签名填写不正确！"));
    EXPECT_EQ(site.server.requestCount(QStringLiteral("/book/7/")), 0);

    w.onSelectedDirRules(2);
    EXPECT_TRUE(status(w).startsWith(QStringLiteral("已将目录规则设定为 仅目录  dd,不设定内容")));
    EXPECT_EQ(w.dirRulePage->ctrl_code->currentText(), QStringLiteral("自动检测"));
    w.Next();
    ASSERT_EQ(w.intTaskTabIndex(), 2);
    EXPECT_EQ(w.dirRulePage->ctrl_code->currentText(), QStringLiteral("GB18030"));
    // Choosing "自动检测" again brings it back, to detect anew.
    w.dirRulePage->ctrl_code->setCurrentIndex(0);
    EXPECT_EQ(w.dirRulePage->ctrl_code->currentText(), QStringLiteral("自动检测"));
    QTreeWidget *list = w.dirTestPage->ctrl_list;
    ASSERT_EQ(list->topLevelItemCount(), 5);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral(" 山河录"));
    EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("第一章 出山"));
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("1"));
    EXPECT_EQ(list->topLevelItem(1)->text(2), site.chapterUrl(QStringLiteral("1.html")));
    EXPECT_EQ(list->currentItem(), list->topLevelItem(1));
    EXPECT_TRUE(status(w).contains(QStringLiteral("成功捕获到章节信息4条")));

    // A second test shows its result alone; a failing one leaves the list in place.
    w.Previous();
    w.dirRulePage->ctrl_bookTag->setCurrentText(QStringLiteral("span"));
    w.Next();
    ASSERT_EQ(list->topLevelItemCount(), 5);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral(" 未命名书籍"));
    EXPECT_TRUE(status(w).startsWith(QStringLiteral("书籍名称未能捕获，建议重设其规则。成功捕获")));
    w.Previous();
    w.dirRulePage->ctrl_tagName->setCurrentText(QStringLiteral("li"));
    w.Next();
    EXPECT_EQ(w.intTaskTabIndex(), 1);
    EXPECT_EQ(list->topLevelItemCount(), 5);
    EXPECT_TRUE(status(w).endsWith(QStringLiteral("未能捕获到章节链接，请重设规则。")));
    // A page once enabled stays reachable by its tab, without a test.
    w.ctrl_tabs->setCurrentIndex(2);
    EXPECT_EQ(w.intTaskTabIndex(), 2);
}

TEST_F(CaptureTaskTest, ClicksOnTheChapterList)
{
    captureTask w(nullptr);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTreeWidget *list = w.dirTestPage->ctrl_list;
    w.onSetChapterUrl();
    EXPECT_EQ(status(w), QStringLiteral("未能捕获到章节链接，请回到上一页重设规则！"));

    w.startPage->ctrl_address->setText(site.contentsUrl());
    w.Next();
    w.onSelectedDirRules(2);
    w.Next();
    ASSERT_EQ(w.intTaskTabIndex(), 2);
    QTest::qWait(20);
    auto rowCentre = [list](int row) { return list->visualItemRect(list->topLevelItem(row)).center(); };

    // The book row cannot be the test chapter.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(0));
    EXPECT_EQ(list->currentItem(), list->topLevelItem(1));
    EXPECT_EQ(status(w), QStringLiteral("书籍行不能设为章节测试页，已跳选到下一行！"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(3));
    EXPECT_TRUE(status(w).startsWith(QStringLiteral("已选中第三章 入城章节作为章节测试页")));
    // A row chosen with the arrow keys is named as well: the test uses it.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Up);
    ASSERT_EQ(list->currentItem(), list->topLevelItem(2));
    EXPECT_EQ(w.dirTestPage->selectedLink(), site.chapterUrl(QStringLiteral("2.html")));
    EXPECT_TRUE(status(w).startsWith(QStringLiteral("已选中%1章节作为章节测试页").arg(list->topLevelItem(2)->text(0))))
        << status(w).toStdString();
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_TRUE(status(w).startsWith(QStringLiteral("已选中第三章 入城章节作为章节测试页")));

    // A right click on the book row opens no menu and keeps the selection.
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, rowCentre(0));
    EXPECT_EQ(list->currentItem(), list->topLevelItem(3));
    EXPECT_FALSE(w.dirTestPage->ctrl_menu->isVisible());
    // On a chapter row it selects that row and opens the menu.
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, rowCentre(2));
    EXPECT_EQ(list->currentItem(), list->topLevelItem(2));
    EXPECT_TRUE(w.dirTestPage->ctrl_menu->isVisible());
    w.dirTestPage->ctrl_menu->hide();

    const QString link = site.chapterUrl(QStringLiteral("2.html"));
    const QList<QAction *> actions = w.dirTestPage->ctrl_menu->actions();
    ASSERT_EQ(actions.size(), 4);
    actions.at(0)->trigger();
    EXPECT_EQ(desk.urls, QStringList{link});
    EXPECT_EQ(status(w), QStringLiteral("已在浏览器中打开链接：%1。").arg(link));
    actions.at(1)->trigger();
    actions.at(2)->trigger();
    EXPECT_EQ(desk.clipboard, (QStringList{link, QStringLiteral("view-source:") + link}));
    actions.at(3)->trigger();
    EXPECT_EQ(status(w), QStringLiteral("已打开链接“%1”的源代码。").arg(link));
    showSourceCode *viewer = w.sourceViewer();
    ASSERT_TRUE(viewer);
    // One viewer per wizard: the contents page's source goes into the same one.
    QTest::mouseClick(w.dirRulePage->ctrl_source, Qt::LeftButton);
    EXPECT_EQ(w.sourceViewer(), viewer);
    viewer->close();
    EXPECT_TRUE(QTest::qWaitFor([&w] { return !w.sourceViewer(); }, 5000));

    // Next on page 2 with the book row selected refuses.
    list->setCurrentItem(list->topLevelItem(0));
    w.Next();
    EXPECT_EQ(w.intTaskTabIndex(), 2);
    EXPECT_EQ(status(w), QStringLiteral("当前选中的章节无链接信息，或选择了书籍名行，请重新选择后再试。"));
    w.done(0);
}

TEST_F(CaptureTaskTest, TextTestPagesButtonsAndNavigation)
{
    captureTask w(nullptr);
    walkToTextTest(w, true);
    EXPECT_EQ(w.textRulePage->ctrl_code->currentText(), QStringLiteral("GB18030"));
    EXPECT_TRUE(w.ctrl_save->isEnabled());
    EXPECT_EQ(w.ctrl_next->text(), QStringLiteral("生成任务"));
    EXPECT_TRUE(w.nextTooltip().contains(QStringLiteral("生成任务窗口")));
    EXPECT_EQ(w.saveTooltip(), QStringLiteral("将设定好的规则保存到@2预设网站@2中"));
    EXPECT_EQ(w.textTestPage->browseButtons().size(), 3);
    const QString view = w.textTestPage->ctrl_view->toPlainText();
    EXPECT_TRUE(view.startsWith(QStringLiteral("《第二章 下山》\n第1页链接：")));
    EXPECT_TRUE(view.contains(QStringLiteral("第3页链接：")));
    EXPECT_TRUE(view.contains(QStringLiteral("第三页正文")));
    EXPECT_TRUE(status(w).startsWith(QStringLiteral("共捕获到 3 个链接的章节正文信息")));
    w.textTestPage->browseButtons().at(1)->click();
    EXPECT_EQ(desk.urls, QStringList{site.chapterUrl(QStringLiteral("2_2.html"))});

    // Previous from 4 shows 3 with "下一步"; Next there tests again.
    w.Previous();
    EXPECT_EQ(w.intTaskTabIndex(), 3);
    EXPECT_EQ(w.ctrl_next->text(), QStringLiteral("下一步"));
    // A chapter whose second page breaks off: the test passes and counts the failure.
    w.ctrl_tabs->setCurrentIndex(2);
    w.dirTestPage->ctrl_list->setCurrentItem(w.dirTestPage->ctrl_list->topLevelItem(3));
    w.ctrl_tabs->setCurrentIndex(3);
    w.Next();
    ASSERT_EQ(w.intTaskTabIndex(), 4);
    EXPECT_TRUE(status(w).startsWith(QStringLiteral("共尝试打开 3 个分页链接，其中有 1 个链接无法打开！")));
    EXPECT_TRUE(w.textTestPage->ctrl_view->toPlainText().contains(QStringLiteral("未能捕获到章节正文！")));

    // Without paging one unnumbered block.
    w.textRulePage->ctrl_paging->setChecked(false);
    w.onTextTest();
    EXPECT_EQ(w.textTestPage->browseButtons().size(), 1);
    EXPECT_TRUE(w.textTestPage->ctrl_view->toPlainText().contains(QStringLiteral("章节链接：")));

    // The tool panel swaps with the note.
    w.onChangeTextPanel();
    EXPECT_TRUE(w.isTextTool());
    EXPECT_EQ(w.textTestPage->ctrl_tool->text(), QStringLiteral("说明"));
    w.onChangeTextPanel();
    EXPECT_FALSE(w.isTextTool());
    EXPECT_EQ(w.textTestPage->ctrl_tool->text(), QStringLiteral("工具"));

    // "保存规则" on page 4 opens page 5; Previous from there keeps "生成任务".
    w.onSaveRule();
    EXPECT_EQ(w.intTaskTabIndex(), 5);
    EXPECT_TRUE(w.isSeeLastPage());
    EXPECT_EQ(w.savePage->ctrl_name->count(), 3);
    EXPECT_EQ(w.savePage->ctrl_name->itemText(0), QStringLiteral("山河录 [127.0.0.1:%1]").arg(site.server.port()));
    EXPECT_TRUE(w.savePage->ctrl_summary->toPlainText().startsWith(QStringLiteral("参考链接：") + site.contentsUrl()));
    w.Previous();
    EXPECT_EQ(w.intTaskTabIndex(), 4);
    EXPECT_EQ(w.ctrl_next->text(), QStringLiteral("生成任务"));
    // The hand-over asks to save first, since page 5 was seen; Cancel stops.
    prompts.push(Answer::Cancel);
    w.Next();
    EXPECT_EQ(prompts.calls().last().title, QStringLiteral("保存为预设网站"));
    // "否" opens the chapter list editor with the 23 values; leaving it returns to the wizard.
    prompts.push(Answer::No);
    WizardRuleList handed;
    QString handedUrl;
    whenEditorOpens([&](createTask &editor) {
        handed = editor.rules();
        handedUrl = editor.url();
        prompts.push(Answer::Yes); // leave the editor without storing
        editor.close();
    });
    w.Next();
    EXPECT_EQ(handedUrl, site.contentsUrl());
    ASSERT_EQ(handed.size(), INT_WIZARD_RULE_BOOK_MODEL + 1); // the 23, the two next-page texts, illustrations, book name model
    EXPECT_EQ(handed, wizardRuleList(w.currentRules()));
    EXPECT_EQ(handed.at(12), QStringLiteral("1")); // paging was turned off above
    EXPECT_EQ(handed.at(21), QStringLiteral("GB18030"));
    EXPECT_TRUE(w.isOK());
    EXPECT_EQ(w.result(), 0);
}

TEST_F(CaptureTaskTest, TextTestWithoutAChapterGoesBack)
{
    captureTask w(nullptr);
    w.startPage->ctrl_address->setText(site.contentsUrl());
    w.Next();
    w.onSelectedDirRules(0);
    w.Next();
    w.Next();
    ASSERT_EQ(w.intTaskTabIndex(), 3);
    w.dirTestPage->ctrl_list->clear();
    w.Next();
    EXPECT_EQ(w.intTaskTabIndex(), 2);
    EXPECT_EQ(status(w), QStringLiteral("选择的章节链接不正确，请更换一章节再试！"));
}

TEST_F(CaptureTaskTest, AdvertConverterAndLineCutsInTheWindow)
{
    captureTask w(nullptr);
    w.textTestPage->ctrl_adRegular->setChecked(false);
    w.textTestPage->ctrl_ad2->setText(QStringLiteral("abc"));
    w.onSelectedCleanAD(2);
    EXPECT_EQ(w.textTestPage->ctrl_ad1->currentText(), STRS_COMBOBOX_CLEAN_AD.at(2));
    EXPECT_EQ(w.textTestPage->ctrl_ad2->text(), QStringLiteral("abc"));
    EXPECT_FALSE(w.textTestPage->ctrl_adRegular->isChecked());
    EXPECT_TRUE(status(w).contains(QStringLiteral("太少")));
    w.textTestPage->ctrl_ad2->setText(QStringLiteral("www.qingyun.example/ad/123.html"));
    w.onSelectedCleanAD(2);
    EXPECT_EQ(w.textTestPage->ctrl_ad1->currentText(), QStringLiteral("www\\.qingyun\\.example\\/ad\\/\\d+\\.html"));
    EXPECT_TRUE(w.textTestPage->ctrl_ad2->text().isEmpty());
    EXPECT_TRUE(w.textTestPage->ctrl_adRegular->isChecked());

    const QPair<QString, int> cuts[] = {{QStringLiteral("5"), 5}, {QStringLiteral("25"), 20}, {QStringLiteral("-3"), 0}};
    for (const auto &[typed, expected] : cuts) {
        w.textTestPage->ctrl_ahead->findChild<QLineEdit *>()->setText(typed);
        w.textTestPage->onSetDeleteLines(w.textTestPage->ctrl_ahead);
        EXPECT_EQ(w.textTestPage->ctrl_ahead->value(), expected) << typed.toStdString();
    }
    const QPair<QString, int> counts[] = {{QStringLiteral("15"), 15}, {QStringLiteral("25"), 12}, {QStringLiteral("1"), 2}};
    for (const auto &[typed, expected] : counts) {
        w.textRulePage->ctrl_pageCount->findChild<QLineEdit *>()->setText(typed);
        w.textRulePage->onSetPageCount();
        EXPECT_EQ(w.textRulePage->ctrl_pageCount->value(), expected) << typed.toStdString();
    }
    // The arrows stop at 12.
    w.textRulePage->ctrl_pageCount->setValue(12);
    w.textRulePage->ctrl_pageCount->stepUp();
    EXPECT_EQ(w.textRulePage->ctrl_pageCount->value(), 12);
}

TEST_F(CaptureTaskTest, EnabledFieldsOfBothRulesAndPickedTags)
{
    captureTask w(nullptr);
    w.textRulePage->ctrl_model->setCurrentIndex(0);
    EXPECT_FALSE(w.textRulePage->ctrl_attrName->isEnabledTo(w.textRulePage));
    w.onSelectedDirRules(0);
    EXPECT_EQ(w.textRulePage->ctrl_model->currentIndex(), 3);
    EXPECT_TRUE(w.textRulePage->ctrl_attrName->isEnabledTo(w.textRulePage));
    EXPECT_TRUE(w.textRulePage->ctrl_value->isEnabledTo(w.textRulePage));
    EXPECT_TRUE(w.dirRulePage->ctrl_tagName->isEnabledTo(w.dirRulePage));
    EXPECT_FALSE(w.dirRulePage->ctrl_regular->isEnabledTo(w.dirRulePage));

    w.receiveTagInfo(0, 2, QStringLiteral("ignored"), QStringLiteral("class"), QStringLiteral("list"));
    EXPECT_EQ(w.dirRulePage->ctrl_model->currentIndex(), 2);
    EXPECT_EQ(w.dirRulePage->ctrl_tagName->currentText(), QStringLiteral("dd"));
    EXPECT_EQ(w.dirRulePage->ctrl_attrName->currentText(), QStringLiteral("class"));
    EXPECT_EQ(w.dirRulePage->ctrl_value->text(), QStringLiteral("list"));
    EXPECT_FALSE(w.dirRulePage->ctrl_tagName->isEnabledTo(w.dirRulePage));
    EXPECT_TRUE(w.dirRulePage->ctrl_regular->isEnabledTo(w.dirRulePage));

    w.receiveTagInfo(1, 0, QStringLiteral("p"), {}, {});
    EXPECT_EQ(w.textRulePage->ctrl_tagName->currentText(), QStringLiteral("p"));
    EXPECT_EQ(w.textRulePage->ctrl_attrName->currentText(), QStringLiteral("id"));
    EXPECT_FALSE(w.textRulePage->ctrl_attrName->isEnabledTo(w.textRulePage));

    // A CSS selector: the value alone, in all three model boxes; the chapter box lists it after model 3.
    ASSERT_EQ(w.dirRulePage->ctrl_model->count(), 7);
    ASSERT_EQ(w.textRulePage->ctrl_model->count(), 5);
    EXPECT_EQ(w.textRulePage->ctrl_model->itemText(4), QStringLiteral("CSS选择器"));
    w.receiveTagInfo(0, 6, {}, {}, QStringLiteral("#list dd > a"));
    w.receiveTagInfo(1, 6, {}, {}, QStringLiteral("div#content"));
    for (auto *page : {static_cast<QWidget *>(w.dirRulePage), static_cast<QWidget *>(w.textRulePage)}) {
        SCOPED_TRACE(page == w.dirRulePage ? "contents" : "chapter");
        auto *tag = page == w.dirRulePage ? w.dirRulePage->ctrl_tagName : w.textRulePage->ctrl_tagName;
        auto *attr = page == w.dirRulePage ? w.dirRulePage->ctrl_attrName : w.textRulePage->ctrl_attrName;
        auto *value = page == w.dirRulePage ? w.dirRulePage->ctrl_value : w.textRulePage->ctrl_value;
        EXPECT_FALSE(tag->isEnabledTo(page));
        EXPECT_FALSE(attr->isEnabledTo(page));
        EXPECT_TRUE(value->isEnabledTo(page));
        EXPECT_TRUE(value->placeholderText().startsWith(QStringLiteral("CSS选择器，如：")));
    }
    EXPECT_FALSE(w.dirRulePage->ctrl_regular->isEnabledTo(w.dirRulePage));
    const WizardRules picked = w.currentRules();
    EXPECT_EQ(picked.dirModel, 6);
    EXPECT_EQ(picked.dirAttrValue, QStringLiteral("#list dd > a"));
    EXPECT_EQ(picked.contentModel, 6);
    EXPECT_EQ(picked.contentAttrValue, QStringLiteral("div#content"));
    EXPECT_EQ(picked.bookNameModel, 0);
    EXPECT_TRUE(w.dirRulePage->ctrl_bookTag->isEnabledTo(w.dirRulePage));
    w.dirRulePage->ctrl_bookModel->setCurrentIndex(1);
    EXPECT_FALSE(w.dirRulePage->ctrl_bookTag->isEnabledTo(w.dirRulePage));
    EXPECT_FALSE(w.dirRulePage->ctrl_bookAttr->isEnabledTo(w.dirRulePage));
    EXPECT_EQ(w.currentRules().bookNameModel, 6);
    // Written back (as a preset loads them), the boxes show the same rules.
    w.dirRulePage->writeRules(WizardRules{});
    w.textRulePage->writeRules(WizardRules{});
    WizardRules again = picked;
    again.bookNameModel = 6;
    w.dirRulePage->writeRules(again);
    w.textRulePage->writeRules(again);
    EXPECT_EQ(w.textRulePage->ctrl_model->currentIndex(), 4);
    EXPECT_EQ(w.dirRulePage->ctrl_bookModel->currentIndex(), 1);
    EXPECT_EQ(w.currentRules().contentModel, 6);
    w.textRulePage->ctrl_model->setCurrentIndex(0);
    w.dirRulePage->ctrl_model->setCurrentIndex(0);

    // Paging fields.
    EXPECT_FALSE(w.textRulePage->ctrl_pageModel->isEnabledTo(w.textRulePage));
    w.textRulePage->ctrl_paging->setChecked(true);
    EXPECT_TRUE(w.textRulePage->ctrl_pageUrl->isEnabledTo(w.textRulePage));
    w.textRulePage->ctrl_pageModel->setCurrentIndex(1);
    EXPECT_FALSE(w.textRulePage->ctrl_pageUrl->isEnabledTo(w.textRulePage));
    EXPECT_TRUE(w.textRulePage->ctrl_pageCount->isEnabledTo(w.textRulePage));
}

TEST_F(CaptureTaskTest, SavingAPresetTakesTwoPressesAndIsFoundAgain)
{
    {
        captureTask w(nullptr);
        walkToTextTest(w, true);
        w.textTestPage->ctrl_ad1->setEditText(QStringLiteral("广告"));
        w.textTestPage->ctrl_adRegular->setChecked(false);
        w.onSaveRule(); // first press: page 5 and the names
        EXPECT_EQ(getDataTableLastId(QStringLiteral("WebSites")), 0);
        w.savePage->ctrl_name->setEditText(QStringLiteral("青"));
        w.onSaveRule();
        ASSERT_EQ(prompts.calls().size(), 1);
        EXPECT_EQ(prompts.calls().first().title, QStringLiteral("预设网站信息填写"));
        w.savePage->ctrl_name->setCurrentIndex(1);
        w.savePage->ctrl_note->setPlainText(QStringLiteral("广告多\n有删减"));
        w.onSaveRule();
        EXPECT_TRUE(w.isSavedRule());
        EXPECT_FALSE(w.ctrl_save->isEnabled());
        EXPECT_TRUE(status(w).startsWith(QStringLiteral("预设网站“青云书馆 [")));
        // Saved: the hand-over asks nothing and opens the editor at once.
        bool opened = false;
        whenEditorOpens([&](createTask &editor) {
            opened = true;
            editor.onGivetUpTask(); // gives the task up: the wizard closes too
        });
        prompts.push(Answer::Yes);
        w.Next();
        EXPECT_TRUE(opened);
        EXPECT_EQ(prompts.calls().size(), 2);
        EXPECT_EQ(prompts.calls().last().title, QStringLiteral("放弃任务创建"));
        EXPECT_EQ(w.result(), int(QDialog::Accepted));
    }
    const std::optional<PresetSite> stored = getPresetSite(1);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->domain, site.server.url().chopped(1));
    EXPECT_EQ(stored->code, QStringLiteral("GB18030"));
    EXPECT_EQ(stored->textCode, QStringLiteral("GB18030"));
    EXPECT_EQ(stored->note, QStringLiteral("广告多\\n有删减"));
    const QStringList values = presetRuleValues(getDictFromDb(1));
    EXPECT_EQ(values.at(12), QStringLiteral("3"));
    EXPECT_EQ(values.at(18), QStringLiteral("广告"));
    EXPECT_EQ(values.at(20), QStringLiteral("0"));

    // Another book of the same site is refused.
    {
        captureTask w(nullptr);
        walkToTextTest(w, false);
        w.onSaveRule();
        w.savePage->ctrl_name->setEditText(QStringLiteral("另一本"));
        w.onSaveRule();
        EXPECT_EQ(status(w), QStringLiteral("预设网站“%1”已存在！").arg(stored->domain));
        EXPECT_EQ(getDataTableLastId(QStringLiteral("WebSites")), 1);
    }

    // The query finds it and applies it: direct mode.
    captureTask w(nullptr);
    EXPECT_EQ(w.websiteUrls(), QStringList{stored->domain});
    EXPECT_EQ(w.startPage->ctrl_site->count(), 1);
    const QString address = site.server.url(QStringLiteral("/book/8/"));
    w.startPage->ctrl_address->setText(address);
    prompts.push(Answer::Yes);
    w.onQueryWebsite();
    EXPECT_EQ(prompts.calls().last().title, QStringLiteral("查询预设网站"));
    EXPECT_TRUE(w.isDirectCreateTask());
    EXPECT_EQ(w.startPage->ctrl_address->text(), address);
    EXPECT_EQ(w.ctrl_save->text(), QStringLiteral("生成任务"));
    EXPECT_TRUE(w.ctrl_save->isEnabled());
    EXPECT_EQ(w.ctrl_tabs->tabText(5), QStringLiteral("预设网站信息"));
    for (int i = 1; i < 6; ++i)
        EXPECT_TRUE(w.ctrl_tabs->isTabEnabled(i));
    const WizardRules r = w.currentRules();
    EXPECT_TRUE(r.paging);
    EXPECT_EQ(r.pageCount, 3);
    EXPECT_EQ(r.dirTagName, QStringLiteral("dd"));
    EXPECT_EQ(r.cleanAd1, QStringLiteral("广告"));
    EXPECT_FALSE(r.adRegular);
    EXPECT_EQ(r.dirCode, QStringLiteral("GB18030"));
    EXPECT_EQ(w.savePage->ctrl_note->toPlainText(), QStringLiteral("广告多\\n有删减"));
    EXPECT_TRUE(w.savePage->ctrl_note->isReadOnly());
    EXPECT_TRUE(status(w).contains(stored->name));
    // "生成任务" hands over instead of saving; storing the task closes the wizard.
    whenEditorOpens([](createTask &editor) { editor.OK(0); });
    w.onSaveRule();
    EXPECT_EQ(w.result(), int(QDialog::Accepted));
    EXPECT_EQ(getDataTableLastId(QStringLiteral("CaptureTask"), STR_TASK_DB), 1);
    EXPECT_EQ(getDataTableLastId(QStringLiteral("WebSites")), 1);

    // The scheme is part of the domain: the https form of the address is not found.
    captureTask other(nullptr);
    QString https = address;
    https.replace(QStringLiteral("http://"), QStringLiteral("https://"));
    other.startPage->ctrl_address->setText(https);
    other.onQueryWebsite();
    EXPECT_EQ(status(other), QStringLiteral("设置的入口网址链接未能查询到存在的预设网站，请手动设定规则！"));
}

TEST_F(CaptureTaskTest, AFailedSaveSaysSoAndCanBeTriedAgain)
{
    captureTask w(nullptr);
    walkToTextTest(w, false);
    w.onSaveRule();
    w.savePage->ctrl_name->setEditText(QStringLiteral("青云书馆"));
    // The database cannot be written: a folder stands where the file was.
    const QString db = folder.file(STR_SETUP_DB);
    ASSERT_TRUE(QFile::remove(db));
    ASSERT_TRUE(QDir().mkpath(db));
    EXPECT_FALSE(w.onSaveRule());
    EXPECT_FALSE(w.isSavedRule());
    EXPECT_TRUE(w.ctrl_save->isEnabled());
    EXPECT_TRUE(status(w).contains(QStringLiteral("保存失败")));
    ASSERT_TRUE(QDir(db).removeRecursively());
    EXPECT_TRUE(w.onSaveRule());
    EXPECT_TRUE(w.isSavedRule());
    EXPECT_EQ(getDataTableLastId(QStringLiteral("WebSites")), 1);
}

TEST_F(CaptureTaskTest, TheSameHostUnderAnotherSchemeIsAnotherSite)
{
    PresetSite secure;
    secure.name = QStringLiteral("青云 https");
    secure.domain = QStringLiteral("HTTPS://127.0.0.1:%1").arg(site.server.port());
    ASSERT_GT(insertPresetSite(secure, presetValues(WizardRules{})), 0);
    captureTask w(nullptr);
    walkToTextTest(w, false);
    w.onSaveRule();
    w.savePage->ctrl_name->setEditText(QStringLiteral("青云 http"));
    EXPECT_TRUE(w.onSaveRule());
    EXPECT_TRUE(w.isSavedRule());
    EXPECT_EQ(getDataTableLastId(QStringLiteral("WebSites")), 2);
}

TEST_F(CaptureTaskTest, QueryAsksForAKnownTaskFirst)
{
    ASSERT_TRUE(schema::createTaskTablesAtStartup());
    ASSERT_TRUE(setDatabFromSQL(QStringLiteral("INSERT INTO CaptureTask (id, chapter, name, url) VALUES (7, 1, '山河录', ?)"),
                                {site.contentsUrl()}, STR_TASK_DB));
    PresetSite preset;
    preset.name = QStringLiteral("青云");
    preset.url = site.contentsUrl();
    preset.domain = site.server.url().chopped(1);
    ASSERT_GT(insertPresetSite(preset, presetValues(WizardRules{})), 0);

    captureTask w(nullptr);
    w.startPage->ctrl_address->setText(site.contentsUrl());
    prompts.push(Answer::Cancel);
    w.onQueryWebsite();
    ASSERT_EQ(prompts.calls().size(), 1);
    EXPECT_EQ(prompts.calls().at(0).title, QStringLiteral("任务已存在"));
    EXPECT_TRUE(prompts.calls().at(0).text.contains(QStringLiteral("发现任务“山河录”")));

    prompts.push(Answer::No);
    prompts.push(Answer::No);
    w.onQueryWebsite();
    ASSERT_EQ(prompts.calls().size(), 3);
    EXPECT_EQ(prompts.calls().at(2).title, QStringLiteral("查询预设网站"));
    EXPECT_EQ(status(w), QStringLiteral("该链接为“青云”预设网站中页面，已放弃引用该网站的规则。"));
    EXPECT_FALSE(w.isDirectCreateTask());

    prompts.push(Answer::Yes);
    w.onQueryWebsite();
    EXPECT_EQ(w.taskToOpen(), 7);
    EXPECT_TRUE(w.isOK());
    EXPECT_EQ(w.result(), int(QDialog::Accepted));
}

TEST_F(CaptureTaskTest, ClosingAsksOnlyWhenWorkWouldBeLost)
{
    {
        captureTask w(nullptr);
        w.startPage->ctrl_address->setText(QStringLiteral("abc"));
        EXPECT_TRUE(w.onClose());
        EXPECT_TRUE(prompts.calls().isEmpty());
    }
    captureTask w(nullptr);
    w.show();
    w.startPage->ctrl_address->setText(QStringLiteral("abcd"));
    prompts.push(Answer::No);
    EXPECT_FALSE(w.onClose());
    EXPECT_EQ(prompts.calls().last().title, QStringLiteral("关闭任务管理器"));
    EXPECT_TRUE(w.isVisible());
    prompts.push(Answer::Yes);
    w.close();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(CaptureTaskTest, EditModeLoadsAndWritesBackTheSite)
{
    PresetSite preset;
    preset.name = QStringLiteral("青云书馆");
    preset.code = QStringLiteral("utf-8");
    preset.textCode = QStringLiteral("Shift_JIS");
    preset.url = site.contentsUrl();
    preset.domain = site.server.url().chopped(1);
    preset.note = QStringLiteral("一\n二");
    WizardRules rules;
    rules.dirModel = 0;
    rules.dirTagName = QStringLiteral("dd");
    rules.contentModel = 3;
    rules.contentTagName = QStringLiteral("div");
    rules.contentAttrName = QStringLiteral("id");
    rules.contentAttrValue = QStringLiteral("content");
    rules.paging = true;
    rules.pageCount = 5;
    const qint64 id = insertPresetSite(preset, presetValues(rules));
    ASSERT_GT(id, 0);
    // A site brought in from a file may lack keys; this one has no CleanAd2 and no TrimModel.
    ASSERT_TRUE(setDatabFromSQL(QStringLiteral("DELETE FROM CaptureSetup WHERE site_id = ? AND name IN ('CleanAd2', 'TrimModel')"),
                                {id}));

    RecordingSiteHost host;
    captureTask w(nullptr, &host, id);
    EXPECT_EQ(w.windowTitle(), STR_DIALOG_EDIT_TASK_TITLE);
    EXPECT_EQ(w.intTaskTabIndex(), 1);
    EXPECT_EQ(w.startPage->ctrl_address->text(), site.contentsUrl());
    EXPECT_FALSE(w.startPage->ctrl_address->isEnabled());
    EXPECT_FALSE(w.startPage->ctrl_query->isEnabled());
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(w.ctrl_tabs->isTabEnabled(i));
    EXPECT_TRUE(w.ctrl_save->isEnabled());
    EXPECT_EQ(w.dirRulePage->ctrl_code->currentText(), QStringLiteral("UTF-8"));
    EXPECT_EQ(w.textRulePage->ctrl_code->currentText(), QStringLiteral("Shift_JIS"));
    EXPECT_TRUE(w.textRulePage->ctrl_paging->isChecked());
    EXPECT_EQ(w.textRulePage->ctrl_pageCount->value(), 5);
    EXPECT_EQ(w.textTestPage->ctrl_trim->currentText(), QStringLiteral("不作修整"));
    EXPECT_EQ(w.savePage->ctrl_note->toPlainText(), QStringLiteral("一\\n二"));
    EXPECT_FALSE(w.dirRulePage->ctrl_attrName->isEnabled());
    // Pages 4 and 5 have no Next in edit mode.
    w.ctrl_tabs->setCurrentIndex(4);
    EXPECT_FALSE(w.ctrl_next->isEnabled());
    w.ctrl_tabs->setCurrentIndex(5);
    EXPECT_TRUE(w.savePage->ctrl_summary->toPlainText().contains(QStringLiteral("页数：5")));

    w.savePage->ctrl_name->setEditText(QStringLiteral("青云书馆新"));
    w.dirRulePage->ctrl_tagName->setCurrentText(QStringLiteral("li"));
    w.textTestPage->ctrl_trim->setCurrentIndex(3);
    EXPECT_TRUE(w.onSaveRule());
    EXPECT_TRUE(w.isOK());
    EXPECT_EQ(host.names, QStringList{QStringLiteral("青云书馆新")});
    EXPECT_EQ(host.notes, QStringList{QStringLiteral("预设网站“@1青云书馆新@1”已保存成功！")});
    const RuleDict dict = getDictFromDb(id);
    EXPECT_EQ(dict.value(QStringLiteral("DirTagName")), QStringLiteral("li"));
    EXPECT_FALSE(dict.contains(QStringLiteral("CleanAd2")));
    EXPECT_FALSE(dict.contains(QStringLiteral("TrimModel")));
    EXPECT_EQ(getPresetSite(id)->name, QStringLiteral("青云书馆新"));
}

TEST_F(CaptureTaskTest, TheSiteManagerEditsASiteInTheWizard)
{
    PresetSite preset;
    preset.name = QStringLiteral("青云书馆");
    preset.url = site.contentsUrl();
    preset.domain = site.server.url().chopped(1);
    ASSERT_GT(insertPresetSite(preset, presetValues(WizardRules{})), 0);
    registerWizardAsSiteEditor();
    WebSiteManager manager;
    ASSERT_EQ(manager.list()->topLevelItemCount(), 1);
    manager.list()->setCurrentItem(manager.list()->topLevelItem(0));
    manager.list()->topLevelItem(0)->setSelected(true);
    bool edited = false;
    QTimer::singleShot(0, [&edited] {
        auto *wizard = qobject_cast<captureTask *>(QApplication::activeModalWidget());
        ASSERT_TRUE(wizard);
        EXPECT_EQ(wizard->windowTitle(), STR_DIALOG_EDIT_TASK_TITLE);
        wizard->savePage->ctrl_name->setEditText(QStringLiteral("青云书馆二"));
        edited = wizard->onSaveRule();
    });
    manager.onModifyWebsite();
    EXPECT_TRUE(edited);
    EXPECT_EQ(getPresetSite(1)->name, QStringLiteral("青云书馆二"));
    EXPECT_TRUE(statusPlainText(manager.note()).contains(QStringLiteral("青云书馆二")));
    WebSiteManager::setSiteEditorOpener({});
}

// Without a browser, each command that opens one says so and shows the address to copy.
TEST_F(CaptureTaskTest, CommandsThatFindNoBrowserSaySo)
{
    desk.opens = false;
    captureTask w(nullptr);
    w.startPage->ctrl_searchText->setText(QStringLiteral("山河录"));
    w.startPage->ctrl_engine->setCurrentIndex(0);
    w.searchBookInBrowser();
    ASSERT_EQ(desk.urls.size(), 1);
    EXPECT_EQ(status(w), QStringLiteral("未能启动浏览器打开链接，可复制后在浏览器中打开：")
                             + QUrl::fromPercentEncoding(desk.urls.first().toUtf8()));

    w.startPage->ctrl_address->setText(site.contentsUrl());
    w.Next();
    w.onSelectedDirRules(2);
    w.Next();
    ASSERT_EQ(w.intTaskTabIndex(), 2);
    w.dirTestPage->ctrl_list->setCurrentItem(w.dirTestPage->ctrl_list->topLevelItem(1));
    w.onMenuItemOrder(0);
    EXPECT_EQ(status(w), QStringLiteral("未能启动浏览器打开链接，可复制后在浏览器中打开：") + site.chapterUrl(QStringLiteral("1.html")));
}

// Commands on an empty address fetch nothing and say that the address is empty.
TEST_F(CaptureTaskTest, AnEmptyAddressIsNamedAsSuch)
{
    captureTask w(nullptr);
    w.onQueryWebsite();
    EXPECT_EQ(status(w), QStringLiteral("入口网址为空：请先把目录页链接复制到【入口网址】栏中，再按【查询】。"));
    site.server.resetCounters();
    w.onSeeSourceCode(1, QString());
    EXPECT_EQ(status(w), QStringLiteral("章节链接为空：请先在【目录页测试】中选中一个章节，再查看其源代码。"));
    EXPECT_FALSE(w.sourceViewer());
    w.onSeeSourceCode(0, QStringLiteral(" "));
    EXPECT_EQ(status(w), QStringLiteral("目录页链接为空：请先在【目录链接】页填写目录页链接，再查看其源代码。"));
    EXPECT_FALSE(w.sourceViewer());
    EXPECT_EQ(site.server.totalRequests(), 0);
}

TEST_F(CaptureTaskTest, BookSearchOpensTheChosenEngine)
{
    PresetSite preset;
    preset.name = QStringLiteral("青云");
    preset.domain = QStringLiteral("https://qingyun.example");
    ASSERT_GT(insertPresetSite(preset, presetValues(WizardRules{})), 0);
    captureTask w(nullptr);
    w.searchBookInBrowser();
    EXPECT_TRUE(status(w).startsWith(QStringLiteral("请填写要搜索的小说名")));
    EXPECT_TRUE(desk.urls.isEmpty());
    w.startPage->ctrl_searchText->setText(QStringLiteral("山河录"));
    w.startPage->ctrl_engine->setCurrentIndex(4);
    w.searchBookInBrowser();
    ASSERT_EQ(desk.urls.size(), 1);
    EXPECT_TRUE(desk.urls.first().startsWith(QStringLiteral("https://www.google.com/")));
    EXPECT_FALSE(desk.urls.first().contains(QStringLiteral("site:")));
    w.startPage->ctrl_extra->setCurrentText(QStringLiteral("完本小说"));
    w.startPage->ctrl_site->setCurrentIndex(0);
    w.startPage->ctrl_engine->setCurrentIndex(0);
    w.searchBookInBrowser();
    EXPECT_EQ(QUrl::fromPercentEncoding(desk.urls.last().toUtf8()),
              QStringLiteral("https://www.baidu.com/s?&wd=山河录 完本小说 site:https://qingyun.example"));
    EXPECT_EQ(status(w), QStringLiteral("已在浏览器中打开对 山河录 完本小说 site:https://qingyun.example  关键字的搜索。"));
}

// The whole road by the user's own keys and clicks: a contents address, a tested contents rule,
// a tested chapter rule with paging and advert cleaning, a saved preset, and the query of another
// book of the same site that finds the preset again.
TEST_F(CaptureTaskTest, UserWalksFromTheAddressToAPresetThatIsFoundAgain)
{
    {
        captureTask w(nullptr);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QTest::keyClicks(w.startPage->ctrl_address, site.contentsUrl());
        QTest::mouseClick(w.ctrl_next, Qt::LeftButton);
        ASSERT_EQ(w.intTaskTabIndex(), 1);

        w.dirRulePage->ctrl_presets->setFocus();
        QTest::keyClick(w.dirRulePage->ctrl_presets, Qt::Key_Down); // preset 0
        EXPECT_EQ(w.dirRulePage->ctrl_tagName->currentText(), QStringLiteral("dd"));
        QTest::mouseClick(w.dirRulePage->ctrl_test, Qt::LeftButton);
        ASSERT_EQ(w.intTaskTabIndex(), 2) << status(w).toStdString();

        QTreeWidget *list = w.dirTestPage->ctrl_list;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->topLevelItem(2)).center());
        EXPECT_TRUE(status(w).startsWith(QStringLiteral("已选中第二章 下山章节")));
        QTest::mouseClick(w.ctrl_next, Qt::LeftButton);
        ASSERT_EQ(w.intTaskTabIndex(), 3);

        QTest::mouseClick(w.textRulePage->ctrl_paging, Qt::LeftButton);
        ASSERT_TRUE(w.textRulePage->ctrl_paging->isChecked());
        wizard::LooseSpinBox *count = w.textRulePage->ctrl_pageCount;
        count->setFocus();
        count->selectAll();
        QTest::keyClicks(count, QStringLiteral("3"));
        w.textRulePage->ctrl_pageUrl->setFocus(); // leaving the box corrects it
        EXPECT_EQ(count->value(), 3);
        QTest::mouseClick(w.textRulePage->ctrl_test, Qt::LeftButton);
        ASSERT_EQ(w.intTaskTabIndex(), 4) << status(w).toStdString();
        EXPECT_EQ(w.textTestPage->browseButtons().size(), 3);
        EXPECT_TRUE(w.textTestPage->ctrl_view->toPlainText().contains(QStringLiteral("qingyun")));

        // Advert cleaning from an example link, then a fresh test.
        QTest::mouseClick(w.textTestPage->ctrl_tool, Qt::LeftButton);
        ASSERT_TRUE(w.isTextTool());
        QTest::keyClicks(w.textTestPage->ctrl_ad2, QStringLiteral("www.qingyun.example/ad/456.html"));
        w.textTestPage->ctrl_ad1->setFocus();
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(w.textTestPage->ctrl_ad1, Qt::Key_Down); // entries 0, 1, then 2
        EXPECT_EQ(w.textTestPage->ctrl_ad1->currentText(),
                  QStringLiteral("www\\.qingyun\\.example\\/ad\\/\\d+\\.html"));
        QTest::mouseClick(w.textTestPage->ctrl_refresh, Qt::LeftButton);
        const QString view = w.textTestPage->ctrl_view->toPlainText();
        EXPECT_FALSE(view.contains(QStringLiteral("qingyun"))) << view.toStdString();
        EXPECT_TRUE(view.contains(QStringLiteral("第一页正文")));

        QTest::mouseClick(w.ctrl_save, Qt::LeftButton);
        ASSERT_EQ(w.intTaskTabIndex(), 5);
        w.savePage->ctrl_name->setFocus();
        QTest::keyClick(w.savePage->ctrl_name, Qt::Key_Down);
        // Chinese comes in through the input method, not as key presses.
        w.savePage->ctrl_note->setFocus();
        w.savePage->ctrl_note->insertPlainText(QStringLiteral("分页三页"));
        QTest::mouseClick(w.ctrl_save, Qt::LeftButton);
        EXPECT_TRUE(w.isSavedRule()) << status(w).toStdString();
        EXPECT_TRUE(status(w).startsWith(QStringLiteral("预设网站“山河录 [")));

        prompts.push(Answer::Yes);
        QTest::mouseClick(w.ctrl_cancel, Qt::LeftButton);
        EXPECT_EQ(prompts.calls().last().title, QStringLiteral("关闭任务管理器"));
        EXPECT_FALSE(w.isVisible());
    }

    captureTask w(nullptr);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::keyClicks(w.startPage->ctrl_address, site.server.url(QStringLiteral("/book/99/")));
    prompts.push(Answer::Yes);
    QTest::mouseClick(w.startPage->ctrl_query, Qt::LeftButton);
    ASSERT_TRUE(w.isDirectCreateTask()) << status(w).toStdString();
    const WizardRules r = w.currentRules();
    EXPECT_EQ(r.dirTagName, QStringLiteral("dd"));
    EXPECT_EQ(r.contentAttrValue, QStringLiteral("content"));
    EXPECT_TRUE(r.paging);
    EXPECT_EQ(r.pageCount, 3);
    EXPECT_EQ(r.cleanAd1, QStringLiteral("www\\.qingyun\\.example\\/ad\\/\\d+\\.html"));
    EXPECT_EQ(w.savePage->ctrl_note->toPlainText(), QStringLiteral("分页三页"));
    prompts.push(Answer::Yes);
    w.close();
}

TEST_F(CaptureTaskTest, InputDuringAFetchIsDroppedNotReplayed)
{
    captureTask w(nullptr);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.startPage->ctrl_address->setText(site.server.url(QStringLiteral("/slow/")));
    w.Next();
    w.onSelectedDirRules(2);
    QPushButton *next = w.ctrl_next;
    const QPoint centre = next->rect().center();
    // The click arrives while the contents page is being fetched.
    site.server.setHandler(QStringLiteral("/slow/"), [next, centre](const test::TestRequest &) {
        // The events are made on the window thread (a QObject's thread), while it waits.
        QMetaObject::invokeMethod(
            next,
            [next, centre] {
                for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                    QCoreApplication::postEvent(next, new QMouseEvent(type, QPointF(centre), next->mapToGlobal(QPointF(centre)),
                                                                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
            },
            Qt::QueuedConnection);
        QThread::msleep(150); // the answer comes after the click
        test::TestRoute r;
        r.body = test::gbk(QStringLiteral("<html><body><h1>书</h1><dd><a href=\"1.html\">第一章</a></dd></body></html>"));
        return r;
    });
    w.Next();
    ASSERT_EQ(w.intTaskTabIndex(), 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.intTaskTabIndex(), 2);
    EXPECT_FALSE(QApplication::overrideCursor());
    w.done(0);
}

// Pages that do not come: each wait of the wizard is cancelled and leaves its page as it was.
TEST_F(CaptureTaskTest, WaitsForSlowPagesAreCancelledAndLeaveThePages)
{
    captureTask w(nullptr);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    walkToTextTest(w, false);
    const QString shown = w.textTestPage->ctrl_view->toPlainText();
    ASSERT_FALSE(shown.isEmpty());
    test::TestRoute never;
    never.body = test::gbk(QStringLiteral("<html><head><title>迟</title></head><body></body></html>"));
    never.delayMs = 60000;
    using test::BusyCanceller;
    using test::CancelBy;

    // The title proposals of the save page.
    site.server.setRoute(QStringLiteral("/book/7/"), never);
    {
        BusyCanceller canceller(&w, CancelBy::Button);
        w.onSaveRule();
        EXPECT_TRUE(canceller.done());
    }
    EXPECT_EQ(w.intTaskTabIndex(), 5);
    EXPECT_EQ(w.savePage->ctrl_name->count(), 0);
    EXPECT_EQ(status(w), QStringLiteral("已停止读取网页标题，请直接填写预设网站名称。"));

    // The chapter test.
    w.ctrl_tabs->setCurrentIndex(4);
    site.server.setRoute(QStringLiteral("/book/7/2.html"), never);
    {
        BusyCanceller canceller(&w, CancelBy::Escape);
        EXPECT_FALSE(w.onTextTest());
        EXPECT_TRUE(canceller.done());
    }
    EXPECT_EQ(w.intTaskTabIndex(), 4);
    EXPECT_EQ(w.textTestPage->ctrl_view->toPlainText(), shown);
    EXPECT_TRUE(status(w).startsWith(QStringLiteral("已停止章节页测试"))) << status(w).toStdString();

    // The contents test.
    QTreeWidget *list = w.dirTestPage->ctrl_list;
    const int rows = list->topLevelItemCount();
    w.ctrl_tabs->setCurrentIndex(1);
    {
        BusyCanceller canceller(&w, CancelBy::CloseBox);
        w.Next();
        EXPECT_TRUE(canceller.done());
    }
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.intTaskTabIndex(), 1);
    EXPECT_EQ(list->topLevelItemCount(), rows);
    EXPECT_TRUE(status(w).startsWith(QStringLiteral("已停止目录页测试"))) << status(w).toStdString();
    EXPECT_FALSE(isBusyWaiting());
    EXPECT_FALSE(QApplication::overrideCursor());
    w.done(0);
}

// The window opens at its least size and may be made larger; its lists and views take the room.
TEST_F(CaptureTaskTest, ListsAndViewsGrowWithTheWindow)
{
    captureTask w(nullptr);
    EXPECT_EQ(w.minimumSize(), QSize(wizard::INT_DIALOG_WINDOW_WIDTH, wizard::INT_DIALOG_WINDOW_HEIGHT));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    walkToTextTest(w, false);
    const auto heights = [&w] {
        QList<int> h;
        for (int page : {2, 4, 5}) {
            w.ctrl_tabs->setCurrentIndex(page);
            QCoreApplication::processEvents();
            h << (page == 2 ? w.dirTestPage->ctrl_list->height()
                            : page == 4 ? w.textTestPage->ctrl_view->height() : w.savePage->ctrl_summary->height());
        }
        return h;
    };
    const QList<int> small = heights();
    w.onChangeTextPanel();
    w.ctrl_tabs->setCurrentIndex(4);
    QCoreApplication::processEvents();
    const int advertBox = w.textTestPage->ctrl_ad1->width();
    w.resize(900, 650);
    QCoreApplication::processEvents();
    EXPECT_GE(w.textTestPage->ctrl_ad1->width(), advertBox + 100); // a converted expression is read whole
    w.onChangeTextPanel();
    const QList<int> large = heights();
    for (int i = 0; i < small.size(); ++i)
        EXPECT_GE(large.at(i), small.at(i) + 200) << i;
    EXPECT_GT(w.dirTestPage->ctrl_list->width(), 800);
    w.done(0);
}

TEST(RuleSummary, ItemsByModelCutToTheirLength)
{
    WizardRules r;
    r.dirModel = 3;
    r.dirTagName = QStringLiteral("div");
    r.dirAttrName = QStringLiteral("id");
    r.dirAttrValue = QString(30, u'v');
    r.contentModel = 0;
    r.contentTagName = QStringLiteral("p");
    r.paging = true;
    r.pageCount = 4;
    r.pageUrl = QStringLiteral("_2");
    r.cleanAd1 = QStringLiteral("ad");
    r.adRegular = true;
    QTextEdit field;
    wizard::writeRuleSummary(&field, r, QStringLiteral("https://a.example/book/1/"));
    const QStringList lines = field.toPlainText().split(u'\n');
    ASSERT_EQ(lines.size(), 19);
    EXPECT_EQ(lines.at(0), QStringLiteral("参考链接：https://a.example/book/1/"));
    EXPECT_EQ(lines.at(2), QStringLiteral("域名：https://a.example"));
    EXPECT_EQ(lines.at(4), QStringLiteral("目录规则：  标签名：div 属性名：id 值：") + QString(25, u'v') + QStringLiteral("…"));
    EXPECT_EQ(lines.at(6), QStringLiteral("书名规则：  标签名：h2 属性名： 值："));
    EXPECT_EQ(lines.at(8), QStringLiteral("章节规则： 标签名：p"));
    EXPECT_EQ(lines.at(10), QStringLiteral("分页规则： 页数：4 变化方式：插入后缀页 =>_2"));
    EXPECT_EQ(lines.at(12), QStringLiteral("文本规则： 修整方式：不作修整"));
    EXPECT_EQ(lines.at(14), QStringLiteral("          删前行数：0 删后行数：0"));
    EXPECT_EQ(lines.at(16), QStringLiteral("          广告清除1：ad  正则"));
    EXPECT_TRUE(field.isReadOnly());
    r.paging = false;
    wizard::writeRuleSummary(&field, r, QStringLiteral("https://a.example/"));
    EXPECT_EQ(field.toPlainText().split(u'\n').at(10), QStringLiteral("分页规则： 不分页"));
}

TEST_F(CaptureTaskTest, NewOfTheMainWindowOpensTheWizard)
{
    ASSERT_TRUE(schema::createTaskTablesAtStartup());
    main window;
    bool seen = false;
    QTimer::singleShot(0, [&seen] {
        auto *wizard = qobject_cast<captureTask *>(QApplication::activeModalWidget());
        if (wizard) {
            seen = wizard->windowTitle() == STR_DIALOG_NEW_TASK_TITLE;
            wizard->onClose();
        }
    });
    window.onNewTask();
    EXPECT_TRUE(seen);
}

// Pictures of the pages with a local book loaded, for the documentation.
TEST(WizardScreenshots, Grab)
{
    const QString out = qEnvironmentVariable("TESS_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "set TESS_SCREENSHOT_DIR to write the pictures";
    test::TestProgramFolder folder;
    // Tabs and buttons show their pictures.
    folder.copyBuiltImages();
    test::FixtureSite site;
    ASSERT_TRUE(site.start());
    captureTask w(nullptr);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto grab = [&w, &out](const QString &name) {
        QTest::qWait(30);
        EXPECT_TRUE(w.grab().save(QDir(out).filePath(name)));
    };
    w.startPage->ctrl_address->setText(site.contentsUrl());
    w.Next();
    w.onSelectedDirRules(0);
    w.dirRulePage->ctrl_dirNext->setText(QStringLiteral("下一页"));
    grab(QStringLiteral("wizard-contents-rule.png"));
    const WizardRules byTags = w.currentRules();
    w.dirRulePage->ctrl_model->setCurrentIndex(INT_TAG_MODEL_CSS);
    w.dirRulePage->ctrl_value->setText(QStringLiteral("dl > dd:not(:last-child) a"));
    w.dirRulePage->ctrl_bookModel->setCurrentIndex(1);
    w.dirRulePage->ctrl_bookValue->setText(QStringLiteral("#info h1"));
    grab(QStringLiteral("wizard-css-rule.png"));
    w.dirRulePage->writeRules(byTags);
    w.Next();
    grab(QStringLiteral("wizard-contents-test.png"));
    // The same page in a larger window.
    w.resize(900, 650);
    grab(QStringLiteral("wizard-contents-test-900x650.png"));
    w.resize(wizard::INT_DIALOG_WINDOW_WIDTH, wizard::INT_DIALOG_WINDOW_HEIGHT);
    w.dirTestPage->ctrl_list->setCurrentItem(w.dirTestPage->ctrl_list->topLevelItem(2));
    w.Next();
    w.textRulePage->ctrl_paging->setChecked(true);
    w.textRulePage->ctrl_pageModel->setCurrentIndex(INT_PAGE_MODEL_NEXT_LINK);
    w.textRulePage->ctrl_pageCount->setValue(20);
    grab(QStringLiteral("wizard-text-rule.png"));
    w.textRulePage->ctrl_pageModel->setCurrentIndex(0);
    w.textRulePage->ctrl_pageCount->setValue(3);
    w.Next();
    grab(QStringLiteral("wizard-text-test.png"));
    w.onChangeTextPanel();
    w.textTestPage->ctrl_ad2->setText(QStringLiteral("www.qingyun.example/ad/456.html"));
    w.onSelectedCleanAD(2);
    w.onTextTest();
    grab(QStringLiteral("wizard-text-tools.png"));
    w.onSaveRule();
    w.savePage->ctrl_name->setCurrentIndex(0);
    grab(QStringLiteral("wizard-preset.png"));

    // A contents test waiting for a slow page, with the way out.
    test::TestRoute slow;
    slow.body = test::gbk(QStringLiteral("<html><body></body></html>"));
    slow.delayMs = 60000;
    site.server.setRoute(QStringLiteral("/book/7/"), slow);
    w.ctrl_tabs->setCurrentIndex(1);
    QTimer probe;
    bool shot = false;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        auto *panel = w.findChild<QWidget *>(QString::fromLatin1(STR_BUSY_PANEL_NAME));
        if (shot || !panel || !panel->isVisible())
            return;
        shot = true;
        EXPECT_TRUE(w.grab().save(QDir(out).filePath(QStringLiteral("wizard-busy.png"))));
        QTest::mouseClick(panel->findChild<QPushButton *>(QString::fromLatin1(STR_BUSY_CANCEL_NAME)), Qt::LeftButton);
    });
    probe.start(20);
    w.Next();
    EXPECT_TRUE(shot);
    w.done(0);
}

} // namespace
