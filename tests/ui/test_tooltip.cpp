#include "ui/status.h"
#include "ui/tooltip.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace tess;

namespace {

TEST(ToolTipWindow, OpensRightAboveItsControl)
{
    QWidget window;
    window.setGeometry(200, 300, 300, 200);
    auto *button = new QPushButton(QStringLiteral("目录"), &window);
    button->move(40, 50);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    ToolTip tip(button, &window);
    tip.showtip(QStringLiteral("打开任务的@1保存目录@1"));
    QWidget *w = tip.tipwindow();
    ASSERT_NE(w, nullptr);
    const QPoint corner = button->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(w->geometry(), QRect(corner.x(), corner.y() - 17, 117, 17));
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);

    // The field shows the text without its markers, the pair in red.
    QTextEdit *field = tipTextField(w);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(statusPlainText(field), QStringLiteral("打开任务的保存目录"));
    EXPECT_EQ(statusRuns(field).last().tag, QStringLiteral("Empha1"));

    // Already open: nothing new.
    tip.showtip(QStringLiteral("另一条"));
    EXPECT_EQ(tip.tipwindow(), w);
    tip.hidetip();
    EXPECT_EQ(tip.tipwindow(), nullptr);
}

// A tip that would hide a button of the row above opens below its control, and never takes a
// click meant for what lies under it.
TEST(ToolTipWindow, KeepsClearOfTheButtonsOfOtherRows)
{
    QWidget window;
    window.setGeometry(200, 300, 400, 200);
    auto *test = new QPushButton(QStringLiteral("测试"), &window);
    test->setGeometry(60, 40, 60, 24);
    auto *count = new QPushButton(QStringLiteral("分页总数"), &window); // a control of the row below
    count->setGeometry(40, 70, 80, 24);
    auto *beside = new QPushButton(QStringLiteral("旁"), &window); // same row: no matter
    beside->setGeometry(130, 70, 40, 24);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QSize size(200, 36);
    const QPoint corner = count->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(tipGeometry(count, size), QRect(QPoint(corner.x(), corner.y() + count->height()), size));
    // With nothing above to hide, right above.
    test->hide();
    EXPECT_EQ(tipGeometry(count, size), QRect(QPoint(corner.x(), corner.y() - size.height()), size));
    test->show();

    ToolTip tip(test, &window);
    tip.showtip(QStringLiteral("一条提示"));
    ASSERT_TRUE(tip.tipwindow());
    EXPECT_TRUE(tip.tipwindow()->windowFlags() & Qt::WindowTransparentForInput);
    tip.hidetip();
}

TEST(ToolTipWindow, MarkersOnTwoLinesStayLiteral)
{
    QWidget control;
    control.show();
    ToolTip tip(&control);
    tip.showtip(QStringLiteral("@1一\n二@1"));
    ASSERT_NE(tip.tipwindow(), nullptr);
    EXPECT_EQ(statusPlainText(tipTextField(tip.tipwindow())), QStringLiteral("@1一\n二@1"));
    EXPECT_EQ(tip.tipwindow()->height(), 2 * 12 + 5);
}

TEST(ToolTipWindow, EmptyTextShowsNothingAndTimeZeroClosesAtOnce)
{
    QWidget control;
    control.show();
    ToolTip tip(&control);
    tip.showtip(QString());
    EXPECT_EQ(tip.tipwindow(), nullptr);
    tip.setTime(0);
    tip.showtip(QStringLiteral("提示"));
    ASSERT_NE(tip.tipwindow(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tip.tipwindow() == nullptr; }, 5000));
}

TEST(ToolTipWindow, EnterAndLeaveOfTheControl)
{
    QWidget window;
    auto *button = new QPushButton(QStringLiteral("刷新"), &window);
    window.show();
    int seconds = 3;
    ToolTip *tip = createToolTip(button, QStringLiteral("@1刷新@1列表"), [&seconds] { return seconds; });
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(button, &enter);
    ASSERT_NE(tip->tipwindow(), nullptr);
    EXPECT_EQ(tip->time(), 3000);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_EQ(tip->tipwindow(), nullptr);
    seconds = 0;
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(tip->time(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tip->tipwindow() == nullptr; }, 5000));
    // Closing the tip must not show it again while the pointer stays on the control.
    QTest::qWait(50);
    EXPECT_EQ(tip->tipwindow(), nullptr);
}

} // namespace
