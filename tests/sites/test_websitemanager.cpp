// The preset website manager and the import's progress window, with scripted answers.
#include "base/constants.h"
#include "base/programfolder.h"
#include "sites/exchange.h"
#include "sites/presetstore.h"
#include "sites/progresswindow.h"
#include "sites/sitelibrary.h"
#include "sites/websitemanager.h"
#include "storage/database.h"
#include "support/screenshot.h"
#include "support/testfolder.h"
#include "ui/desktop.h"
#include "ui/prompter.h"
#include "ui/status.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QPainter>
#include <QDir>
#include <QPixmap>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tess;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

qint64 addSite(const QString &name, const QString &domain, const QString &note = QString())
{
    PresetSite site;
    site.name = name;
    site.code = QStringLiteral("GBK");
    site.url = domain + QStringLiteral("/book/1/");
    site.domain = domain;
    site.note = note;
    return insertPresetSite(site, QStringList(21, QStringLiteral("1")));
}

QStringList column(const WebSiteManager &w, int c)
{
    QStringList out;
    for (int i = 0; i < w.list()->topLevelItemCount(); ++i)
        out << w.list()->topLevelItem(i)->text(c);
    return out;
}

QList<qint64> storedSortOrder()
{
    QList<qint64> ids;
    for (const DbRow &r : getDatabFromSQL(QStringLiteral("SELECT id FROM WebSites ORDER BY sort, id")))
        ids << r.first().toLongLong();
    return ids;
}

QList<qint64> storedSorts()
{
    QList<qint64> sorts;
    for (const DbRow &r : getDatabFromSQL(QStringLiteral("SELECT sort FROM WebSites ORDER BY id")))
        sorts << r.first().toLongLong();
    return sorts;
}

void select(WebSiteManager &w, const QList<int> &rows)
{
    w.list()->clearSelection();
    for (int r : rows)
        w.list()->topLevelItem(r)->setSelected(true);
}

QString noteText(const WebSiteManager &w) { return statusPlainText(w.note()); }

void key(WebSiteManager &w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(w.list(), Qt::Key(k), mods);
}

class Manager : public ::testing::Test {
protected:
    void SetUp() override
    {
        ids << addSite(QStringLiteral("笔趣阁 [www.biquge.com]"), QStringLiteral("https://www.biquge.com"),
                       QStringLiteral("广告@1较多@1\\n第二行"))
            << addSite(QStringLiteral("顶点小说"), QStringLiteral("https://www.dingdian.org"))
            << addSite(QStringLiteral("起点"), QStringLiteral("https://www.qidian.com"))
            << addSite(QStringLiteral("趣书网"), QStringLiteral("http://www.qushu.net"));
    }
    test::TestProgramFolder folder;
    QList<qint64> ids;
    ScriptedPrompter script;
    RecordingDesktop desk;
};

} // namespace

TEST_F(Manager, OpensWithTheFullListInStoredOrder)
{
    ASSERT_TRUE(updateSiteSort({ids[2], ids[0], ids[3], ids[1]}));
    QWidget parent;
    parent.setGeometry(100, 100, 785, 500);
    WebSiteManager w(&parent, 5, 20, 2);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("预设网站管理器"));
    EXPECT_EQ(w.size(), QSize(580, 465));
    EXPECT_EQ(w.minimumSize(), QSize(580, 465));
    EXPECT_EQ(w.tipTime(), 5);
    EXPECT_EQ(w.timeout(), 20);
    EXPECT_EQ(w.tryTime(), 2);
    const QTreeWidgetItem *head = w.list()->headerItem();
    EXPECT_EQ(head->text(0), QStringLiteral("序号"));
    EXPECT_EQ(head->text(1), QStringLiteral("预设网站名"));
    EXPECT_EQ(head->text(2), QStringLiteral("预设网链接"));
    EXPECT_EQ(w.list()->header()->sectionSize(0) + w.list()->header()->sectionSize(1), 340);
    EXPECT_EQ(column(w, 0), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(w.rowIds(), (QList<qint64>{ids[2], ids[0], ids[3], ids[1]}));
    EXPECT_EQ(column(w, 2)[0], QStringLiteral("https://www.qidian.com"));
    EXPECT_EQ(noteText(w), QStringLiteral("当前共有预设网站 4 个。本工具中所有预设网站列表的排序由当前排序决定！"));
    for (const char *label : {"保存", "置项", "上移", "下移", "置底", "删除", "导入", "导出", "刷新", "搜索"})
        EXPECT_NE(w.toolButton(QString::fromUtf8(label)), nullptr) << label;
}

TEST_F(Manager, Screenshot)
{
    if (!test::screenshotsWanted())
        GTEST_SKIP() << "set TESS_SCREENSHOT_DIR to write the picture";
    folder.copyBuiltImages();
    WebSiteManager w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.list()->setCurrentItem(w.list()->topLevelItem(0));
    w.list()->topLevelItem(0)->setSelected(true);
    EXPECT_TRUE(test::saveScreenshot(&w, QStringLiteral("websitemanager.png")));
}

TEST_F(Manager, MovesNumberTheRowsAndAskOnClosing)
{
    ScopedPrompter use(script);
    WebSiteManager w;
    w.show();
    struct Move {
        void (WebSiteManager::*command)();
        QList<int> selected;
        QList<int> order; // positions of the original rows afterwards
        const char *message;
    };
    const Move moves[] = {
        {&WebSiteManager::onWebSiteMoveUp, {}, {0, 1, 2, 3}, "请先选择要上移的预设网站！"},
        {&WebSiteManager::onWebSiteMoveDown, {}, {0, 1, 2, 3}, "请先选择要下移的预设网站！"},
        {&WebSiteManager::onWebSiteMoveTop, {}, {0, 1, 2, 3}, "请先选择要置顶的预设网站！"},
        {&WebSiteManager::onWebSiteMoveBottom, {}, {0, 1, 2, 3}, "请先选择要置底的预设网站！"},
        {&WebSiteManager::onWebSiteMoveUp, {2}, {0, 2, 1, 3}, "所选的预设网站上移成功！"},
        {&WebSiteManager::onWebSiteMoveDown, {0}, {1, 0, 2, 3}, "所选的预设网站下移成功！"},
        {&WebSiteManager::onWebSiteMoveTop, {3}, {3, 0, 1, 2}, "所选的预设网站置顶成功！"},
        {&WebSiteManager::onWebSiteMoveBottom, {0, 1}, {2, 3, 0, 1}, "所选的预设网站置底成功！"},
    };
    QList<qint64> expected = ids;
    for (const Move &m : moves) {
        SCOPED_TRACE(m.message);
        select(w, m.selected);
        const QList<qint64> before = w.rowIds();
        (w.*m.command)();
        QList<qint64> now;
        for (int p : m.order)
            now << before[p];
        EXPECT_EQ(w.rowIds(), now);
        EXPECT_EQ(noteText(w), QString::fromUtf8(m.message));
        EXPECT_EQ(column(w, 0), (QStringList{"1", "2", "3", "4"}));
        expected = now;
    }
    EXPECT_TRUE(w.isChangeSort());
    // Ctrl+Up moves to the top as well.
    select(w, {2});
    const qint64 third = w.rowIds()[2];
    key(w, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(w.rowIds().first(), third);

    script.push(Answer::No);
    script.push(Answer::Cancel);
    EXPECT_FALSE(w.close());
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(storedSortOrder(), ids);
    ASSERT_EQ(script.calls().size(), 2);
    EXPECT_EQ(script.calls()[0].title, QStringLiteral("更新网站排序"));
    EXPECT_EQ(script.calls()[0].text, QStringLiteral("预设网站已发生排序变化，是否要保存当前排序？"));

    script.push(Answer::Yes);
    const QList<qint64> shown = w.rowIds();
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(storedSortOrder(), shown);
    QList<qint64> sorts = storedSorts();
    std::sort(sorts.begin(), sorts.end());
    EXPECT_EQ(sorts, (QList<qint64>{1, 2, 3, 4}));
}

TEST_F(Manager, SaveButtonStoresTheOrderWithoutAQuestion)
{
    ScopedPrompter use(script);
    WebSiteManager w;
    select(w, {3});
    w.onWebSiteMoveTop();
    w.toolButton(QStringLiteral("保存"))->click();
    EXPECT_FALSE(w.isChangeSort());
    EXPECT_EQ(storedSortOrder(), w.rowIds());
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(script.calls().isEmpty());
}

TEST_F(Manager, SearchNarrowsTheShownRowsAndStopsMoves)
{
    ScopedPrompter use(script);
    WebSiteManager w;
    w.show();
    // "QU" in capitals: 笔趣阁 has it in its name and domain, 趣书网 in its domain only.
    w.keywordEdit()->setText(QStringLiteral("QU"));
    w.onSearchKeyword();
    EXPECT_TRUE(w.isSearchState());
    EXPECT_EQ(w.rowIds(), (QList<qint64>{ids[0], ids[3]}));
    EXPECT_EQ(column(w, 0), (QStringList{"1", "2"}));
    EXPECT_EQ(noteText(w), QStringLiteral("已搜索筛选到2个网站，可用刷新命令恢复显示全部网站。"));
    for (const char *label : {"置项", "上移", "下移", "置底"})
        EXPECT_FALSE(w.toolButton(QString::fromUtf8(label))->isEnabled()) << label;
    select(w, {1});
    w.onWebSiteMoveTop();
    EXPECT_EQ(w.rowIds(), (QList<qint64>{ids[0], ids[3]}));
    EXPECT_FALSE(w.isChangeSort());

    // A search within the result narrows further; Enter starts it.
    w.keywordEdit()->setText(QStringLiteral("趣书"));
    QTest::keyClick(w.keywordEdit(), Qt::Key_Return);
    EXPECT_EQ(w.rowIds(), (QList<qint64>{ids[3]}));

    // No match keeps the list and the mode.
    w.keywordEdit()->setText(QStringLiteral("不存在"));
    w.onSearchKeyword();
    EXPECT_EQ(w.rowIds(), (QList<qint64>{ids[3]}));
    EXPECT_TRUE(w.isSearchState());
    EXPECT_EQ(noteText(w), QStringLiteral("未能匹配到不存在关键字的网站，请修改关键字后重试！"));

    // Closing while a result is shown changes no stored order.
    ASSERT_TRUE(setDatabFromSQL(QStringLiteral("UPDATE WebSites SET sort = id * 10")));
    const QList<qint64> before = storedSorts();
    EXPECT_TRUE(w.close());
    EXPECT_EQ(storedSorts(), before);

    WebSiteManager again;
    again.keywordEdit()->setText(QStringLiteral("x"));
    again.onSearchKeyword();
    again.toolButton(QStringLiteral("刷新"))->click();
    EXPECT_FALSE(again.isSearchState());
    EXPECT_EQ(again.rowIds().size(), 4);
    EXPECT_TRUE(again.toolButton(QStringLiteral("上移"))->isEnabled());
}

TEST_F(Manager, MovesMadeBeforeASearchAreSavedOnYes)
{
    ScopedPrompter use(script);
    WebSiteManager w;
    w.show();
    select(w, {3});
    w.onWebSiteMoveTop();
    const QList<qint64> moved = w.rowIds();
    w.keywordEdit()->setText(QStringLiteral("www"));
    w.onSearchKeyword();
    script.push(Answer::Yes);
    EXPECT_TRUE(w.close());
    EXPECT_EQ(storedSortOrder(), moved);
}

TEST(ManagerDelete, RemovesExactlyTheSelectedSitesAndTheirRules)
{
    test::TestProgramFolder folder;
    QList<qint64> ids;
    for (int i = 0; i < 12; ++i)
        ids << addSite(QStringLiteral("站%1").arg(i), QStringLiteral("https://s%1.com").arg(i));
    ScriptedPrompter script{Answer::No, Answer::Yes};
    ScopedPrompter use(script);
    WebSiteManager w;
    w.show();
    w.onDeleteWebSite();
    EXPECT_EQ(noteText(w), QStringLiteral("请先选择要删除的预设网站！"));

    select(w, {1, 9, 11}); // ids 2, 10 and 12
    key(w, Qt::Key_Delete);
    EXPECT_EQ(w.rowIds().size(), 12);
    key(w, Qt::Key_Delete);
    ASSERT_EQ(script.calls().size(), 2);
    EXPECT_EQ(script.calls()[1].title, QStringLiteral("删除所选预设网站"));
    EXPECT_EQ(script.calls()[1].text, QStringLiteral("是否确定要删除当前选中的预设网站？\n当前选中 3 个网站。"));
    EXPECT_EQ(noteText(w), QStringLiteral("已删除 3 个选中的预设网站，当前预设网站尚有 9 个！"));
    QList<qint64> left = ids;
    for (qint64 gone : {ids[1], ids[9], ids[11]})
        left.removeAll(gone);
    EXPECT_EQ(w.rowIds(), left);
    EXPECT_EQ(column(w, 0).last(), QStringLiteral("9"));
    EXPECT_EQ(storedSortOrder(), left);
    EXPECT_EQ(getDatabFromSQL(QStringLiteral("SELECT COUNT(*) FROM CaptureSetup")).first().first().toInt(), 9 * int(tess::STRS_RULES_DEFINE_NAMES.size()));
    EXPECT_EQ(getDatabFromSQL(QStringLiteral("SELECT COUNT(*) FROM CaptureSetup WHERE site_id IN (2, 10, 12)"))
                  .first()
                  .first()
                  .toInt(),
              0);
    EXPECT_FALSE(w.isChangeSort());
    // Closing without moves asks nothing and leaves the order without gaps.
    EXPECT_TRUE(w.close());
    EXPECT_EQ(script.calls().size(), 2);
    QList<qint64> sorts = storedSorts();
    std::sort(sorts.begin(), sorts.end());
    EXPECT_EQ(sorts, (QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(Manager, SelectionKeysAndTheNote)
{
    WebSiteManager w;
    w.show();
    key(w, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w.list()->selectedItems().size(), 4);
    key(w, Qt::Key_Escape);
    EXPECT_TRUE(w.list()->selectedItems().isEmpty());
    EXPECT_TRUE(w.isVisible());
    select(w, {0, 2});
    // One change of the selection, so the note is drawn once however many rows change.
    int changes = 0;
    QObject::connect(w.list(), &QTreeWidget::itemSelectionChanged, [&changes] { ++changes; });
    key(w, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(w.list()->topLevelItem(0)->isSelected());
    EXPECT_TRUE(w.list()->topLevelItem(1)->isSelected());
    EXPECT_FALSE(w.list()->topLevelItem(2)->isSelected());
    EXPECT_TRUE(w.list()->topLevelItem(3)->isSelected());
    EXPECT_EQ(w.list()->selectedItems().size(), 2);

    select(w, {0});
    EXPECT_EQ(noteText(w), QStringLiteral("备注：广告较多\n第二行"));
    const QList<TaggedRun> runs = statusRuns(w.note());
    ASSERT_GE(runs.size(), 2);
    EXPECT_EQ(runs[0].text, QStringLiteral("备注："));
    EXPECT_EQ(runs[0].color, QColor(QStringLiteral("#00AB00")));
    bool red = false;
    for (const TaggedRun &r : runs)
        red = red || (r.text == QStringLiteral("较多") && r.tag == QStringLiteral("Empha1"));
    EXPECT_TRUE(red);
    // An empty selection leaves the note.
    w.list()->clearSelection();
    EXPECT_EQ(noteText(w), QStringLiteral("备注：广告较多\n第二行"));
}

TEST_F(Manager, ContextMenuOpensTheBrowserForTheRowUnderThePointer)
{
    ScopedDesktop use(desk);
    WebSiteManager w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QMenu *menu = w.popMenu();
    const QList<QAction *> actions = menu->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("编辑预设网站"));
    EXPECT_TRUE(actions[1]->isSeparator());

    const QPoint onRow = w.list()->visualItemRect(w.list()->topLevelItem(1)).center();
    select(w, {0, 3});
    w.prepareContextMenu(onRow);
    EXPECT_EQ(w.list()->selectedItems().size(), 1);
    actions[2]->trigger();
    actions[3]->trigger();
    EXPECT_EQ(desk.urls, (QList<QString>{"https://www.dingdian.org", "https://www.dingdian.org/book/1/"}));
    EXPECT_EQ(noteText(w), QStringLiteral("已在系统默认浏览器中打开链接“https://www.dingdian.org/book/1/”。"));

    // Below the rows nothing is selected, and the entries do nothing.
    w.prepareContextMenu(QPoint(10, w.list()->viewport()->height() - 5));
    EXPECT_TRUE(w.list()->selectedItems().isEmpty());
    actions[2]->trigger();
    actions[0]->trigger();
    EXPECT_EQ(desk.urls.size(), 2);
}

TEST_F(Manager, EditingGoesThroughTheOpenerAndComesBackByTheHost)
{
    WebSiteManager w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    select(w, {2});
    WebSiteManager::setSiteEditorOpener({});
    w.onModifyWebsite();
    EXPECT_EQ(noteText(w), QStringLiteral("任务向导尚未提供，暂时无法编辑预设网站。"));

    QList<qint64> opened;
    WebSiteManager::setSiteEditorOpener([&opened](WebSiteManager &manager, qint64 id) {
        opened << id;
        SiteEditorHost &host = manager;
        host.setNoteStatus(QStringLiteral("预设网站“@1新名@1”已保存成功！"));
        host.setCurrentItemName(QStringLiteral("新名"));
    });
    const QPoint onRow = w.list()->visualItemRect(w.list()->topLevelItem(2)).center();
    QTest::mouseClick(w.list()->viewport(), Qt::LeftButton, Qt::NoModifier, onRow);
    QTest::mouseDClick(w.list()->viewport(), Qt::LeftButton, Qt::NoModifier, onRow);
    WebSiteManager::setSiteEditorOpener({});
    EXPECT_EQ(opened, QList<qint64>{ids[2]});
    EXPECT_EQ(column(w, 1)[2], QStringLiteral("新名"));
    EXPECT_EQ(noteText(w), QStringLiteral("预设网站“新名”已保存成功！"));
}

TEST_F(Manager, ExportWritesTheSelectionOrTheShownListAndOffersToOpenIt)
{
    QTemporaryDir dir;
    const QString selected = dir.filePath(QStringLiteral("sel.ini"));
    const QString shown = dir.filePath(QStringLiteral("shown.ini"));
    ScriptedPrompter local{selected, shown, std::nullopt};
    ScopedPrompter use(local);
    ScopedDesktop desktopUse(desk);
    WebSiteManager w;
    w.show();
    select(w, {3, 1});
    w.toolButton(QStringLiteral("导出"))->click();
    ASSERT_EQ(local.calls().size(), 1);
    EXPECT_EQ(local.calls()[0].title, QStringLiteral("指定导出文件路径"));
    EXPECT_TRUE(local.calls()[0].detail.endsWith(QStringLiteral("导出网站.ini")));
    EXPECT_EQ(local.calls()[0].text, QStringLiteral("INI 文件 (*.ini);;所有文件 (*.*)"));
    EXPECT_EQ(noteText(w).left(noteText(w).size() - 1),
              QStringLiteral("已成功将当前列表中的2个预设网站规则导出到“%1”文件中。").arg(selected));
    std::optional<IniDocument> doc = parseIniBytes(test::readFile(selected));
    ASSERT_TRUE(doc.has_value());
    ASSERT_EQ(doc->sections.size(), 3);
    EXPECT_EQ(doc->sections[1].name, QStringLiteral("https://www.dingdian.org"));
    EXPECT_EQ(doc->sections[2].name, QStringLiteral("http://www.qushu.net"));
    auto *open = w.note()->findChild<QPushButton *>(QStringLiteral("openFile"));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), QStringLiteral("打开"));
    open->click();
    EXPECT_EQ(desk.paths, QList<QString>{selected});

    w.keywordEdit()->setText(QStringLiteral("www.q"));
    w.onSearchKeyword();
    w.list()->clearSelection();
    w.onExprotRules();
    doc = parseIniBytes(test::readFile(shown));
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(doc->sections.size(), 3);
    // No file chosen: nothing happens.
    const QString before = noteText(w);
    w.onExprotRules();
    EXPECT_EQ(noteText(w), before);
}

TEST_F(Manager, ImportDuringASearchGoesBehindTheFullList)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("in.ini"));
    {
        test::TestProgramFolder other;
        addSite(QStringLiteral("新站一"), QStringLiteral("https://new1.com"));
        addSite(QStringLiteral("新站二"), QStringLiteral("https://new2.com"));
        addSite(QStringLiteral("已有"), QStringLiteral("https://www.qidian.com"));
        ASSERT_TRUE(exportSites(file, {1, 2, 3}).ok);
        // A faulty copy for the error file: a required rule missing.
        QByteArray bytes = test::readFile(file);
        bytes.replace("[https://new2.com]", "[https://bad.com]\r\n名称 = 坏\r\n编码 = GBK\r\n章节编码 = \r\n"
                                            "网址 = https://bad.com/\r\n备注 = \r\n\r\n[https://new2.com]");
        ASSERT_TRUE(test::writeFile(file, bytes));
    }
    ScriptedPrompter local{file};
    ScopedPrompter use(local);
    ScopedDesktop desktopUse(desk);
    WebSiteManager w;
    w.show();
    w.keywordEdit()->setText(QStringLiteral("起点"));
    w.onSearchKeyword();
    ASSERT_EQ(w.rowIds().size(), 1);
    w.toolButton(QStringLiteral("导入"))->click();
    EXPECT_EQ(local.calls().first().title, QStringLiteral("指定导入文件"));
    EXPECT_FALSE(w.isSearchState());
    EXPECT_EQ(column(w, 0), (QStringList{"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(column(w, 1).mid(4), (QStringList{"新站一", "新站二"}));
    EXPECT_EQ(storedSorts().mid(4), (QList<qint64>{5, 6}));
    EXPECT_EQ(noteText(w).left(noteText(w).size() - 1),
              QStringLiteral("文件中共有4个预设网站，已成功导入2个。有1个预设网站已在数据库中！"
                             "存在错误规则的预设网站有1个，已生成错误日志文件（位于工具目录）。"));
    EXPECT_EQ(w.findChild<progressWindow *>(), nullptr);
    auto *open = w.note()->findChild<QPushButton *>(QStringLiteral("openFile"));
    ASSERT_NE(open, nullptr);
    open->click();
    EXPECT_EQ(desk.paths, QList<QString>{programPath(QStringLiteral("ErrorDatas.ini"))});
}

TEST_F(Manager, StoppingTheImportKeepsWhatWasStored)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("in.ini"));
    {
        test::TestProgramFolder other;
        for (int i = 0; i < 4; ++i)
            addSite(QStringLiteral("新%1").arg(i), QStringLiteral("https://n%1.com").arg(i));
        ASSERT_TRUE(exportSites(file, {1, 2, 3, 4}).ok);
    }
    // The progress window's Cancel is pressed while section 1 is shown; Yes stops.
    ScriptedPrompter local{file, Answer::Yes};
    ScopedPrompter use(local);
    if (test::screenshotsWanted())
        folder.copyBuiltImages();
    WebSiteManager w;
    w.show();
    bool pressed = false;
    QTimer::singleShot(0, &w, [&] {
        if (auto *p = w.findChild<progressWindow *>()) {
            EXPECT_TRUE(p->isVisible());
            if (test::screenshotsWanted()) {
                // The manager with the progress window over it, as the user sees them.
                QTest::qWait(50);
                QPixmap shot = w.grab();
                QPainter painter(&shot);
                painter.drawPixmap(w.mapFromGlobal(p->mapToGlobal(QPoint(0, 0))), p->grab());
                painter.end();
                EXPECT_TRUE(shot.save(QDir(qEnvironmentVariable("TESS_SCREENSHOT_DIR")).filePath(QStringLiteral("websitemanager-import.png"))));
            }
            EXPECT_EQ(p->label()->text(), QStringLiteral("25.00% 新0"));
            EXPECT_EQ(p->bar()->value(), 75);
            p->cancelButton()->click();
            pressed = true;
        }
    });
    w.onImportRules();
    EXPECT_TRUE(pressed);
    ASSERT_EQ(local.calls().size(), 2);
    EXPECT_EQ(local.calls()[1].title, QStringLiteral("操作中止"));
    EXPECT_EQ(local.calls()[1].text, QStringLiteral("是否中止当前操作?"));
    EXPECT_EQ(noteText(w), QStringLiteral("文件中共有1个预设网站，已成功导入1个。"));
    EXPECT_EQ(w.rowIds().size(), 5);
}

TEST_F(Manager, UnreadableImportSaysWhyAndChangesNothing)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bad.ini"));
    ASSERT_TRUE(test::writeFile(file, "[a]\r\nk = 1\r\nk = 2\r\n"));
    ScriptedPrompter local{file};
    ScopedPrompter use(local);
    WebSiteManager w;
    w.onImportRules();
    EXPECT_TRUE(noteText(w).startsWith(QStringLiteral("无法读取导入文件“%1”：").arg(file)));
    EXPECT_TRUE(noteText(w).endsWith(QStringLiteral("未导入任何预设网站。")));
    EXPECT_EQ(w.rowIds(), ids);
}

TEST(ProgressWindow, LayoutAndTheCancelQuestion)
{
    ScriptedPrompter script{Answer::No, Answer::No, Answer::Yes};
    ScopedPrompter use(script);
    QWidget parent;
    parent.setGeometry(200, 200, 580, 465);
    progressWindow p(QStringLiteral("导入预设网站"), 3, &parent);
    p.show();
    EXPECT_EQ(p.windowTitle(), QStringLiteral("导入预设网站"));
    EXPECT_EQ(p.size(), QSize(352, 77));
    EXPECT_EQ(p.bar()->maximum(), 300);
    EXPECT_EQ(p.cancelButton()->text(), QStringLiteral("  取消  "));
    EXPECT_EQ(p.windowModality(), Qt::ApplicationModal);
    p.progressUpdate1(1, QStringLiteral("甲"));
    EXPECT_EQ(p.bar()->value(), 100);
    EXPECT_EQ(p.label()->text(), QStringLiteral("33.33% 甲"));
    p.progressUpdate1(2, QString());
    EXPECT_EQ(p.label()->text(), QStringLiteral("33.33% 甲"));

    QTest::keyClick(&p, Qt::Key_Escape); // No
    EXPECT_TRUE(p.isGo);
    EXPECT_FALSE(p.close()); // No
    EXPECT_TRUE(p.isVisible());
    p.cancelButton()->click(); // Yes
    EXPECT_FALSE(p.isGo);
    EXPECT_FALSE(p.isVisible());
    EXPECT_EQ(script.calls().size(), 3);
    p.progressUpdate1(3, QStringLiteral("乙"));
    EXPECT_EQ(p.bar()->value(), 200);
    p.finish(); // harmless after the user closed it

    // The window's own close button stops on Yes as well.
    ScriptedPrompter yes{Answer::Yes};
    ScopedPrompter useYes(yes);
    progressWindow q(QStringLiteral("导入预设网站"), 3);
    q.show();
    EXPECT_TRUE(q.close());
    EXPECT_FALSE(q.isVisible());
    EXPECT_FALSE(q.isGo);
    EXPECT_FALSE(q.isShow);
    q.finish();
}
