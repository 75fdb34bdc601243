#include "base/programfolder.h"
#include "ui/busywait.h"
#include "dialogs/showsourcecode.h"
#include "dialogs/taginforeceiver.h"
#include "support/busycancel.h"
#include "support/screenshot.h"
#include "support/testfolder.h"
#include "support/testserver.h"
#include "ui/desktop.h"
#include "ui/status.h"
#include "ui/tooltip.h"
#include "web/fetch.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

using namespace tess;
using namespace tess::test;

namespace {

struct Received {
    int type;
    int model;
    QString name, attribute, value;
    bool operator==(const Received &) const = default;
};

class RecordingReceiver final : public TagInfoReceiver {
public:
    void receiveTagInfo(int type, int model, const QString &name, const QString &attribute,
                        const QString &value) override
    {
        received.append({type, model, name, attribute, value});
    }
    void sourceViewerClosed() override { ++closed; }
    QList<Received> received;
    int closed = 0;
};

const QString kContents = QStringLiteral(
    "<html><head><title>青云山异闻录最新章节</title></head>\n<body>\n"
    "<h1>青云山异闻录</h1><p>作者：松间客。本书讲述一个少年在青云山中的奇遇，故事曲折离奇，引人入胜。</p>\n"
    "<div id=\"list\" class=\"box main\"><dl>\n<dd><a href=\"1.html\">第一章 山门初开</a></dd><br>\n"
    "<dd><a href=\"2.html\">第二章 夜渡寒江</a></dd>\n</dl></div>\n</body></html>");

QString chapterPage()
{
    QString body;
    for (int i = 0; i < 30; ++i)
        body += QStringLiteral("　　山风吹过松林，少年抬头望向远处的云海。<br>\n");
    return QStringLiteral("<html><body><div class=\"nav\">目录</div>\n<div id=\"content\">") + body
           + QStringLiteral("</div></body></html>");
}

class SourceViewer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The built program folder, for its images; the viewer writes nothing.
        m_previousFolder = selfPath();
        setSelfPath(QStringLiteral(TESS_PROGRAM_DIR));
        ASSERT_TRUE(server.start());
        const std::optional<QByteArray> gbk = encodeText(kContents, QStringLiteral("GBK"));
        ASSERT_TRUE(gbk);
        server.setRoute(QStringLiteral("/book/"), 200, *gbk);
        server.setRoute(QStringLiteral("/book/1.html"), 200, chapterPage().toUtf8());
        server.setRoute(QStringLiteral("/missing"), 404, QStringLiteral("<p>页面不存在</p>").toUtf8());
        TestRoute slow;
        slow.body = QByteArray("<p>slow</p>");
        slow.delayMs = 400;
        server.setRoute(QStringLiteral("/slow"), slow);
    }

    showSourceCode *openViewer(const QString &path, int type)
    {
        QPointer<showSourceCode> w = showSourceCode::open(&parent, &receiver, server.url(path), type, 8, 5, 0);
        viewers.append(w);
        return w;
    }

    void TearDown() override
    {
        for (const QPointer<showSourceCode> &w : viewers)
            delete w.data();
        setSelfPath(m_previousFolder);
    }

    // A point on the character at `offset` of the code text, in viewport coordinates.
    static QPoint pointOf(QPlainTextEdit *edit, int offset)
    {
        QTextCursor c(edit->document());
        c.setPosition(offset);
        const QRect r = edit->cursorRect(c);
        QTextCursor next(edit->document());
        next.setPosition(offset + 1);
        const QRect rn = edit->cursorRect(next);
        const int x = rn.top() == r.top() && rn.left() > r.left() ? (r.left() + rn.left()) / 2 : r.left() + 2;
        return {x, r.center().y()};
    }

    static void rightClick(showSourceCode *w, int offset)
    {
        QPlainTextEdit *edit = w->codeEdit();
        const QPoint pos = pointOf(edit, offset);
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, edit->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(edit->viewport(), &event);
    }

    static QStringList labels(QMenu *menu)
    {
        QStringList out;
        for (const QAction *a : menu->actions())
            out.append(a->text());
        return out;
    }

    TestServer server;
    QWidget parent;
    RecordingReceiver receiver;
    QList<QPointer<showSourceCode>> viewers;
    QString m_previousFolder;
};

TEST_F(SourceViewer, LoadsTheContentsPageInTheEncodingGuessedFromIt)
{
    showSourceCode *w = openViewer(QStringLiteral("/book/"), 0);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("查看HTML源代码——【目录页】") + server.url(QStringLiteral("/book/")));
    EXPECT_EQ(w->size(), QSize(750, 600));
    EXPECT_EQ(w->minimumSize(), QSize(750, 600));
    EXPECT_TRUE(w->isWindow());
    EXPECT_EQ(w->parentWidget(), &parent);
    const QString text = w->codeText();
    EXPECT_TRUE(text.contains(QStringLiteral("<a href=\"1.html\">第一章 山门初开</a></dd><br>\n\n<dd>"))) << text.toStdString();
    // White space between tags is kept.
    EXPECT_TRUE(text.contains(QStringLiteral("</dl></div>\n</body>")));
    EXPECT_EQ(statusPlainText(w->statusField()),
              QStringLiteral("【目录页】的网页源代码已成功加载，可以使用工具栏的命令快速分析规则！右键菜单将提供不少功能！！"));
    EXPECT_FALSE(w->codeEdit()->document()->isUndoAvailable());
    EXPECT_EQ(w->fontSizeBox()->currentText(), QStringLiteral("12"));
    EXPECT_EQ(w->codeEdit()->font().pointSize(), 12);
}

TEST_F(SourceViewer, ButtonsWithoutTheirPicturesShowTheirTexts)
{
    const QStringList texts = {QStringLiteral("分段"), QStringLiteral("修整"), QStringLiteral("缩进"),
                               QStringLiteral("化简"), QStringLiteral("分析"), QStringLiteral("刷新")};
    {
        TestProgramFolder empty; // no images folder
        showSourceCode w(&parent, &receiver, server.url(QStringLiteral("/book/")), 0);
        QStringList shown;
        for (const QToolButton *b : w.toolButtons())
            shown.append(b->icon().isNull() ? b->text() : QString());
        EXPECT_EQ(shown, texts);
        EXPECT_EQ(w.findButton()->text(), QStringLiteral("查找"));
    }
    if (QFileInfo::exists(programPath(QStringLiteral("images/split.png")))) {
        showSourceCode w(&parent, &receiver, server.url(QStringLiteral("/book/")), 0);
        for (const QToolButton *b : w.toolButtons())
            EXPECT_FALSE(b->icon().isNull()) << b->text().toStdString();
        EXPECT_FALSE(w.findButton()->icon().isNull());
        EXPECT_EQ(w.findButton()->text(), QStringLiteral("查找"));
    }
}

TEST_F(SourceViewer, TooltipsOfTheIconButtonsStayForTheWizardsTime)
{
    showSourceCode w(&parent, &receiver, server.url(QStringLiteral("/book/")), 0, 3);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QStringList tips = {
        QStringLiteral("标签智能分段@1，分析代码并在合适位置添加换行符，使代码简洁易读"),
        QStringLiteral("@1删除标签间空格，即清除HTML标签间多余行及空格，使代码简洁易读"),
        QStringLiteral("@1删除标签前空格@1，即删除HTML标签前的缩进空格，使代码简洁易读"),
        QStringLiteral("@1删除无用标签@1，即清除与规则无关的标签如：@2<script>@2，使代码简洁易读"),
        QStringLiteral("@1定位关键代码@1，区分@2目录页@2、@2章节页@2，分析关键标签并设为@1红色字体@1"),
        QStringLiteral("@1重新加载代码@1，即重新读取并刷新网页代码"),
    };
    ASSERT_EQ(w.toolButtons().size(), tips.size());
    for (qsizetype i = 0; i < tips.size(); ++i) {
        QToolButton *b = w.toolButtons().at(i);
        auto *tip = b->findChild<ToolTip *>();
        ASSERT_NE(tip, nullptr) << i;
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), b->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(b, &enter);
        EXPECT_EQ(tip->text(), tips.at(i));
        EXPECT_EQ(tip->time(), 3000);
        EXPECT_NE(tip->tipwindow(), nullptr);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(b, &leave);
        EXPECT_EQ(tip->tipwindow(), nullptr);
    }
}

TEST_F(SourceViewer, WithoutAPageTheCommandsLeaveTextAndStatusAlone)
{
    showSourceCode w(&parent, &receiver, server.url(QStringLiteral("/book/")), 0);
    w.rewriteHtmlCode(QStringLiteral("ab"));
    w.findBox()->setEditText(QStringLiteral("a"));
    w.tagNameBox()->setEditText(QStringLiteral("p"));
    w.attributeBox()->setEditText(QStringLiteral("id"));
    const QList<std::function<void()>> commands = {
        [&] { w.onSearchText(); },         [&] { w.onSelectedTagName(); },    [&] { w.onSelectedAttributeName(); },
        [&] { w.analysisHtmlCode(); },     [&] { w.intellectPiecewise(); },   [&] { w.trimHimlCode(); },
        [&] { w.deleteIndentHimlCode(); }, [&] { w.deleteUselessTags(); },
    };
    for (const auto &command : commands) {
        command();
        EXPECT_EQ(w.codeText(), QStringLiteral("ab"));
        EXPECT_TRUE(w.marks().isEmpty());
        EXPECT_EQ(w.statusField()->toPlainText(), QString());
    }
    EXPECT_EQ(server.totalRequests(), 0);
}

TEST_F(SourceViewer, AnyResponseIsShownAndAFailedFetchKeepsTheText)
{
    showSourceCode *w = openViewer(QStringLiteral("/missing"), 1);
    EXPECT_TRUE(w->codeText().contains(QStringLiteral("页面不存在")));

    QString dead;
    {
        TestServer gone;
        ASSERT_TRUE(gone.start());
        dead = gone.url(QStringLiteral("/1.html"));
    }
    w->reloadHtmlCode(dead, 0);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("查看HTML源代码——【目录页】") + dead);
    EXPECT_TRUE(w->codeText().contains(QStringLiteral("页面不存在")));
    EXPECT_EQ(statusPlainText(w->statusField()), QStringLiteral("打开链接错误，请检查“%1”链接是否正确！").arg(dead));
    const QList<TaggedRun> runs = statusRuns(w->statusField());
    ASSERT_EQ(runs.size(), 3);
    EXPECT_EQ(runs[1].text, dead);
    EXPECT_EQ(runs[1].tag, QStringLiteral("Empha2"));
}

TEST_F(SourceViewer, ToolbarCommandsMarkAndReport)
{
    showSourceCode *w = openViewer(QStringLiteral("/book/"), 0);
    auto marked = [w] {
        QStringList out;
        const QString text = w->codeText();
        for (const TextMark &m : w->marks())
            out.append(text.mid(m.start, m.length));
        return out;
    };

    // Plain find, then a regular one.
    w->findBox()->setEditText(QStringLiteral("第一章"));
    QTest::mouseClick(w->findButton(), Qt::LeftButton);
    EXPECT_EQ(marked(), QStringList{QStringLiteral("第一章")});
    EXPECT_EQ(statusPlainText(w->statusField()), QStringLiteral("已匹配到 1 处关键字或表达式并标记为红色。"));
    w->findBox()->setEditText(QStringLiteral("第.章"));
    QTest::keyClick(w->findBox()->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(marked().isEmpty());
    w->regularCheck()->setChecked(true);
    QTest::keyClick(w->findBox()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(marked(), (QStringList{QStringLiteral("第一章"), QStringLiteral("第二章")}));

    // An expression that does not compile leaves the text unmarked and says so.
    w->findBox()->setEditText(QStringLiteral("第(章"));
    QTest::mouseClick(w->findButton(), Qt::LeftButton);
    EXPECT_TRUE(marked().isEmpty());
    EXPECT_EQ(w->statusField()->toPlainText(),
              QStringLiteral("表达式“第(章”无法编译，请检查其写法，代码未作标记。"));

    // A quick locator only fills the box and ticks the check; earlier marks stay.
    w->regularCheck()->setChecked(false);
    w->findBox()->setEditText(QStringLiteral("dd"));
    QTest::mouseClick(w->findButton(), Qt::LeftButton);
    const int ddMarks = int(marked().size());
    ASSERT_GT(ddMarks, 0);
    w->findBox()->setCurrentIndex(0);
    emit w->findBox()->activated(0);
    EXPECT_EQ(w->findBox()->currentText(), textRunExpression());
    EXPECT_TRUE(w->regularCheck()->isChecked());
    EXPECT_EQ(marked().size(), ddMarks);
    EXPECT_EQ(statusPlainText(w->statusField()),
              QStringLiteral("已将“快速定位章节正文部分”转换为正则表达式，后面的 200 为连续出现普通文本的个数，可根据情况修改。"));

    // The tag-name box: a name typed in and Enter.
    QTest::keyClicks(w->tagNameBox()->lineEdit(), QStringLiteral("dd"));
    QTest::keyClick(w->tagNameBox()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(marked(), (QStringList{QStringLiteral("<dd><a href=\"1.html\">第一章 山门初开</a></dd>"),
                                     QStringLiteral("<dd><a href=\"2.html\">第二章 夜渡寒江</a></dd>")}));
    EXPECT_EQ(statusPlainText(w->statusField()),
              QStringLiteral("已匹配到 2 个“<dd>”标签及其内容，并标记为红色（存在嵌套时数量可能不正确）。"));
    QTest::keyClicks(w->attributeBox()->lineEdit(), QStringLiteral("class"));
    QTest::keyClick(w->attributeBox()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(marked(), QStringList{QStringLiteral("<div id=\"list\" class=\"box main\">")});

    // Locate on a contents page marks the stretch of on-site links as one.
    QTest::mouseClick(w->toolButtons().at(4), Qt::LeftButton);
    ASSERT_EQ(marked().size(), 1);
    EXPECT_TRUE(marked().first().startsWith(QStringLiteral("<a href=\"1.html\">")));
    EXPECT_TRUE(marked().first().endsWith(QStringLiteral("夜渡寒江</a>")));

    // A cleaning command replaces the text and drops the marks; only the user's own edits since
    // can be undone.
    QTest::mouseClick(w->toolButtons().at(3), Qt::LeftButton);
    EXPECT_TRUE(w->marks().isEmpty());
    EXPECT_FALSE(w->codeText().contains(QStringLiteral("<head>")));
    EXPECT_EQ(statusPlainText(w->statusField()), QStringLiteral("已清除掉 1 处无用的代码段！"));
    EXPECT_FALSE(w->codeEdit()->document()->isUndoAvailable());
    QTest::keyClicks(w->codeEdit(), QStringLiteral("x"));
    EXPECT_TRUE(w->codeEdit()->document()->isUndoAvailable());
    // Commands work on the edited text.
    w->findBox()->setEditText(QStringLiteral("x<html>"));
    QTest::mouseClick(w->findButton(), Qt::LeftButton);
    EXPECT_EQ(marked(), QStringList{QStringLiteral("x<html>")});

    // Font size: the code text follows, the status line keeps its size.
    const int statusSize = w->statusField()->font().pointSize();
    w->fontSizeBox()->setCurrentIndex(10);
    emit w->fontSizeBox()->activated(10);
    EXPECT_EQ(w->codeEdit()->font().pointSize(), 20);
    EXPECT_EQ(w->statusField()->font().pointSize(), statusSize);
}

TEST_F(SourceViewer, RightClicksOnTagsOfferTheirRules)
{
    showSourceCode *w = openViewer(QStringLiteral("/book/"), 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    const QString text = w->codeText();
    const int div = int(text.indexOf(QStringLiteral("<div id=")));
    const int br = int(text.indexOf(QStringLiteral("<br>")));
    const int closing = int(text.indexOf(QStringLiteral("</div>")));
    ASSERT_GE(div, 0);

    rightClick(w, div + 8);
    EXPECT_TRUE(w->popMenu()->isVisible());
    EXPECT_EQ(w->codeEdit()->textCursor().selectedText(), QStringLiteral("<div id=\"list\" class=\"box main\">"));
    EXPECT_TRUE(w->tagNameAction()->isEnabled());
    EXPECT_TRUE(w->attributeMenu()->menuAction()->isEnabled());
    EXPECT_EQ(labels(w->attributeMenu()), (QStringList{QStringLiteral("属性名:id"), QStringLiteral("属性名:class")}));
    EXPECT_EQ(labels(w->attributeValueMenu()),
              (QStringList{QStringLiteral("id=\"list\""), QStringLiteral("class=\"box main\"")}));
    EXPECT_EQ(labels(w->tagAttributeValueMenu()),
              (QStringList{QStringLiteral("<div id=\"list\">"), QStringLiteral("<div class=\"box main\">")}));
    w->popMenu()->hide();
    w->attributeValueMenu()->actions().at(1)->trigger();
    w->tagAttributeValueMenu()->actions().at(0)->trigger();
    w->tagNameAction()->trigger();
    EXPECT_EQ(receiver.received,
              (QList<Received>{{0, 2, QString(), QStringLiteral("class"), QStringLiteral("box main")},
                               {0, 3, QStringLiteral("div"), QStringLiteral("id"), QStringLiteral("list")},
                               {0, 0, QStringLiteral("div"), QString(), QString()}}));
    EXPECT_EQ(statusPlainText(w->statusField()), QStringLiteral("已将当前选中的标签规则填写到任务导航窗口中的目录页规则中。"));

    // A bare br: the tag name only; the submenus from before are gone.
    rightClick(w, br + 2);
    EXPECT_TRUE(w->tagNameAction()->isEnabled());
    for (QMenu *m : {w->attributeMenu(), w->attributeValueMenu(), w->tagAttributeValueMenu()}) {
        EXPECT_FALSE(m->menuAction()->isEnabled());
        EXPECT_TRUE(m->actions().isEmpty());
    }
    w->popMenu()->hide();

    // A closing tag, and text between tags: no extraction at all; the other entries work.
    for (int offset : {closing + 3, div - 3}) {
        rightClick(w, offset);
        EXPECT_FALSE(w->tagNameAction()->isEnabled()) << offset;
        EXPECT_FALSE(w->attributeMenu()->menuAction()->isEnabled()) << offset;
        EXPECT_FALSE(w->attributeValueMenu()->menuAction()->isEnabled()) << offset;
        EXPECT_FALSE(w->tagAttributeValueMenu()->menuAction()->isEnabled()) << offset;
        w->popMenu()->hide();
    }
    const QList<QAction *> entries = w->popMenu()->actions();
    QStringList texts;
    for (const QAction *a : entries)
        texts.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts, (QStringList{QStringLiteral("重新加载代码"), QStringLiteral("-"), QStringLiteral("标签智能分段"),
                                  QStringLiteral("删标签间空格"), QStringLiteral("删标签前空格"), QStringLiteral("清除无用标签"),
                                  QStringLiteral("定位关键代码"), QStringLiteral("-"), QStringLiteral("提取标签名规则"),
                                  QStringLiteral("提取属性名规则"), QStringLiteral("提取属性名+值"), QStringLiteral("标称名+属性+值"),
                                  QStringLiteral("复制CSS选择器")}));
    entries.at(2)->trigger();
    EXPECT_TRUE(w->codeText().contains(QStringLiteral("</dd>\n<br>")));
    EXPECT_EQ(receiver.received.size(), 3);
}

TEST_F(SourceViewer, CopyingACssSelectorFillsTheClipboardAndTheRule)
{
    RecordingDesktop recorded;
    const ScopedDesktop scoped(recorded);
    showSourceCode *w = openViewer(QStringLiteral("/book/"), 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    const QString text = w->codeText();
    const int second = int(text.indexOf(QStringLiteral("<a href=\"2.html\">")));
    const int closing = int(text.indexOf(QStringLiteral("</dl>")));
    ASSERT_GE(second, 0);

    rightClick(w, second + 3);
    ASSERT_TRUE(w->cssSelectorAction()->isEnabled());
    if (const QString dir = qEnvironmentVariable("TESS_SCREENSHOT_DIR"); !dir.isEmpty()) {
        w->popMenu()->setActiveAction(w->cssSelectorAction());
        EXPECT_TRUE(w->popMenu()->grab().save(QDir(dir).filePath(QStringLiteral("showsourcecode-menu.png"))));
    }
    w->popMenu()->hide();
    w->cssSelectorAction()->trigger();
    const QString selector = QStringLiteral("dd:nth-of-type(2) > a");
    EXPECT_EQ(recorded.clipboard, QStringList{selector});
    EXPECT_EQ(receiver.received, (QList<Received>{{0, 6, QString(), QString(), selector}}));
    EXPECT_EQ(statusPlainText(w->statusField()),
              QStringLiteral("已复制CSS选择器“%1”，并填写到任务导航窗口中的目录页规则中。").arg(selector));

    rightClick(w, closing + 2);
    EXPECT_FALSE(w->cssSelectorAction()->isEnabled());
    w->popMenu()->hide();
}

TEST_F(SourceViewer, AChapterRequestReloadsTheSameWindow)
{
    showSourceCode *w = showSourceCode::viewPage(nullptr, &parent, &receiver, server.url(QStringLiteral("/book/")), 0);
    viewers.append(w);
    EXPECT_EQ(showSourceCode::viewPage(w, &parent, &receiver, server.url(QStringLiteral("/book/1.html")), 1), w);
    EXPECT_EQ(parent.findChildren<showSourceCode *>().size(), 1);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("查看HTML源代码——【章节页】") + server.url(QStringLiteral("/book/1.html")));
    EXPECT_EQ(w->type(), 1);
    QTest::mouseClick(w->toolButtons().at(4), Qt::LeftButton);
    ASSERT_EQ(w->marks().size(), 1);
    EXPECT_TRUE(w->codeText().mid(w->marks()[0].start, w->marks()[0].length).startsWith(QStringLiteral("　　山风")));
    EXPECT_EQ(statusPlainText(w->statusField()), QStringLiteral("已匹配到 1 处疑似章节正文部分并已标记为红色，请查看是否正确。"));
    const int content = int(w->codeText().indexOf(QStringLiteral("id=\"content\"")));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    rightClick(w, content + 1);
    w->popMenu()->hide();
    w->attributeValueMenu()->actions().at(0)->trigger();
    ASSERT_EQ(receiver.received.size(), 1);
    EXPECT_EQ(receiver.received[0], (Received{1, 2, QString(), QStringLiteral("id"), QStringLiteral("content")}));
    EXPECT_EQ(statusPlainText(w->statusField()), QStringLiteral("已将当前选中的标签规则填写到任务导航窗口中的章节页规则中。"));
}

TEST_F(SourceViewer, WaitsForAPageBusyWithInputBlockedAndStillRunning)
{
    showSourceCode *w = openViewer(QStringLiteral("/book/"), 0);
    int samples = 0;
    bool busyCursor = true, waiting = true, closeRefused = true;
    QTimer probe;
    probe.setInterval(20);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!w->isLoading())
            return;
        ++samples;
        busyCursor = busyCursor && QApplication::overrideCursor()
                     && QApplication::overrideCursor()->shape() == Qt::BusyCursor;
        waiting = waiting && isBusyWaiting();
        // Clicks and keys are dropped, and the opener does not close meanwhile. (Closing the
        // viewer itself is its close box, which cancels the load: see the test below.)
        QTest::mouseClick(w->toolButtons().at(0), Qt::LeftButton);
        QTest::keyClicks(w->findBox()->lineEdit(), QStringLiteral("z"));
        closeRefused = closeRefused && !parent.close();
    });
    probe.start();
    w->reloadHtmlCode(server.url(QStringLiteral("/slow")), 1);
    probe.stop();
    EXPECT_GT(samples, 0);
    EXPECT_TRUE(busyCursor);
    EXPECT_TRUE(waiting);
    EXPECT_TRUE(closeRefused);
    EXPECT_FALSE(isBusyWaiting());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->findBox()->currentText(), QString());
    EXPECT_EQ(w->codeText(), QStringLiteral("<p>\nslow</p>\n"));
    // The status line shows the load, not a command clicked during the wait.
    EXPECT_TRUE(statusPlainText(w->statusField()).startsWith(QStringLiteral("【章节页】的网页源代码已成功加载")));
    EXPECT_EQ(receiver.closed, 0);
}

// A page that takes far longer than a user waits: each way out ends the wait at once, the code
// stays as it was and the status line says that the load was stopped.
TEST_F(SourceViewer, ALoadIsCancelledAtOnceAndTheCodeStays)
{
    TestRoute never;
    never.body = QByteArray("<p>late</p>");
    never.delayMs = 60000;
    server.setRoute(QStringLiteral("/never"), never);
    showSourceCode *w = openViewer(QStringLiteral("/book/"), 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    const QString before = w->codeText();
    ASSERT_TRUE(before.contains(QStringLiteral("青云山异闻录")));
    for (const CancelBy how : {CancelBy::Button, CancelBy::Escape, CancelBy::CloseBox}) {
        SCOPED_TRACE(cancelByName(how));
        BusyCanceller canceller(w, how);
        QElapsedTimer clock;
        clock.start();
        w->reloadHtmlCode(server.url(QStringLiteral("/never")), 1);
        EXPECT_TRUE(canceller.done());
        EXPECT_TRUE(canceller.panelText().contains(server.url(QStringLiteral("/never")))) << canceller.panelText().toStdString();
        // Far below the page's minute (and the fetch's own time-outs).
        EXPECT_LT(clock.elapsed(), 20000);
        EXPECT_FALSE(isBusyWaiting());
        EXPECT_FALSE(w->isLoading());
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->codeText(), before);
        EXPECT_TRUE(statusPlainText(w->statusField()).startsWith(QStringLiteral("已停止读取"))) << statusPlainText(w->statusField()).toStdString();
    }
    EXPECT_EQ(receiver.closed, 0);
    // The window takes input again.
    QTest::mouseClick(w->toolButtons().at(0), Qt::LeftButton);
    EXPECT_EQ(statusPlainText(w->statusField()), QStringLiteral("已对部分连续的标签进行分段，便代码更加简洁易读！"));
}

TEST_F(SourceViewer, AnEmptyAddressFetchesNothingAndSaysSo)
{
    showSourceCode *w = openViewer(QStringLiteral("/book/"), 0);
    server.resetCounters();
    w->reloadHtmlCode(QStringLiteral("  "), 1);
    EXPECT_EQ(server.totalRequests(), 0);
    EXPECT_EQ(statusPlainText(w->statusField()), QStringLiteral("【章节页】的网页地址为空，未读取任何网页。"));
    EXPECT_TRUE(w->codeText().contains(QStringLiteral("青云山异闻录")));
}

// A quick locator chosen from the list writes its expression into the box; Enter then searches
// that expression, as the button does, not the locator's label.
TEST_F(SourceViewer, EnterAfterAQuickLocatorSearchesItsExpression)
{
    showSourceCode *w = openViewer(QStringLiteral("/book/"), 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QComboBox *find = w->findBox();
    find->setFocus();
    find->showPopup();
    QAbstractItemView *list = find->view();
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }, 2000));
    list->setCurrentIndex(find->model()->index(1, 0));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([list] { return !list->isVisible(); }, 2000));
    const QString expression = find->currentText();
    ASSERT_TRUE(expression.startsWith(QStringLiteral("<a"))) << expression.toStdString();
    find->lineEdit()->selectAll();
    QTest::keyClick(find->lineEdit(), Qt::Key_Return);
    const QString byEnter = statusPlainText(w->statusField());
    EXPECT_EQ(find->currentText(), expression);
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("ctrl_btnFind")), Qt::LeftButton);
    EXPECT_EQ(byEnter, statusPlainText(w->statusField()));
    EXPECT_EQ(byEnter, QStringLiteral("已匹配到 1 处关键字或表达式并标记为红色。"));
}

// The picture of the viewer for the documentation: a contents page with its key code marked.
TEST_F(SourceViewer, Screenshot)
{
    if (!screenshotsWanted())
        GTEST_SKIP() << "set TESS_SCREENSHOT_DIR to write the picture";
    showSourceCode *w = openViewer(QStringLiteral("/book/"), 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QTest::mouseClick(w->toolButtons().at(4), Qt::LeftButton);
    EXPECT_TRUE(saveScreenshot(w, QStringLiteral("showsourcecode.png")));
}

TEST_F(SourceViewer, StaysUsableWhileTheWizardIsModal)
{
    QDialog wizard;
    wizard.resize(300, 200);
    QWidget other;
    auto *otherButton = new QPushButton(QStringLiteral("x"), &other);
    int otherClicks = 0;
    QObject::connect(otherButton, &QPushButton::clicked, [&] { ++otherClicks; });
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));

    QPointer<showSourceCode> viewer;
    QString statusAfterClick;
    bool done = false;
    QTimer::singleShot(0, &wizard, [&] {
        viewer = showSourceCode::open(&wizard, &receiver, server.url(QStringLiteral("/book/")), 0, 8, 5, 0);
        if (!QTest::qWaitForWindowExposed(viewer)) {
            wizard.reject();
            return;
        }
        // Real window-system clicks: the viewer takes them, a window outside the wizard does not.
        QToolButton *segment = viewer->toolButtons().at(0);
        QTest::mouseClick(viewer->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          segment->mapTo(viewer, segment->rect().center()));
        QTest::mouseClick(other.windowHandle(), Qt::LeftButton, Qt::NoModifier, otherButton->geometry().center());
        QCoreApplication::processEvents();
        statusAfterClick = statusPlainText(viewer->statusField());
        viewer->close();
        done = true;
        wizard.reject();
    });
    wizard.exec();
    ASSERT_TRUE(done);
    EXPECT_EQ(statusAfterClick, QStringLiteral("已对部分连续的标签进行分段，便代码更加简洁易读！"));
    EXPECT_EQ(otherClicks, 0);
    EXPECT_EQ(receiver.closed, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(viewer.isNull());
}

TEST_F(SourceViewer, ClosingTellsTheWizardOnceAndDestroysTheWindow)
{
    QPointer<showSourceCode> w = openViewer(QStringLiteral("/book/"), 0);
    EXPECT_TRUE(w->close());
    EXPECT_EQ(receiver.closed, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());

    // A wizard that goes away takes its viewer with it without being called back.
    RecordingReceiver gone;
    QPointer<showSourceCode> child;
    {
        QWidget wizard;
        child = showSourceCode::open(&wizard, &gone, server.url(QStringLiteral("/book/")), 0, 8, 5, 0);
    }
    EXPECT_TRUE(child.isNull());
    EXPECT_EQ(gone.closed, 0);
}

} // namespace
