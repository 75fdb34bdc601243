#include "ui/status.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace tess;

namespace {

QString e1() { return QStringLiteral("Empha1"); }

TEST(StatusContent, EmphasisRunsAreRedAndBlue)
{
    QTextEdit field;
    setStatusContent(&field, QStringLiteral("已成功删除“@13@1”个任务！@2完成@2"));
    const QList<TaggedRun> runs = statusRuns(&field);
    ASSERT_EQ(runs.size(), 4);
    EXPECT_EQ(runs[0].text, QStringLiteral("已成功删除“"));
    EXPECT_TRUE(runs[0].tag.isEmpty());
    EXPECT_EQ(runs[1].text, QStringLiteral("3"));
    EXPECT_EQ(runs[1].tag, e1());
    EXPECT_EQ(runs[1].color, QColor(Qt::red));
    EXPECT_EQ(runs[2].text, QStringLiteral("”个任务！"));
    EXPECT_EQ(runs[3].tag, QStringLiteral("Empha2"));
    EXPECT_EQ(runs[3].color, QColor(Qt::blue));
    EXPECT_TRUE(field.isReadOnly());
}

TEST(StatusContent, PairAroundTwoLinesColoursBoth)
{
    QTextEdit field;
    setStatusContent(&field, QStringLiteral("前@1一\n二@1后"));
    EXPECT_EQ(statusPlainText(&field), QStringLiteral("前一\n二后"));
    const QList<TaggedRun> runs = statusRuns(&field);
    ASSERT_EQ(runs.size(), 3);
    EXPECT_EQ(runs[1].text, QStringLiteral("一\n二"));
    EXPECT_EQ(runs[1].tag, e1());
}

TEST(StatusContent, ClearZeroAppendsOnSameLine)
{
    QTextEdit field;
    setStatusContent(&field, QStringLiteral("旧"));
    setStatusContent(&field, QStringLiteral("新"), {}, {}, nullptr, 0);
    EXPECT_EQ(statusPlainText(&field), QStringLiteral("旧新"));
    setStatusContent(&field, QStringLiteral("只有这条"));
    EXPECT_EQ(statusPlainText(&field), QStringLiteral("只有这条"));
}

TEST(StatusContent, PictureAndControlFollowedBySecondText)
{
    QTextEdit field;
    field.resize(400, 60);
    QPixmap picture(16, 16);
    picture.fill(Qt::green);
    auto *button = new QPushButton(QStringLiteral("重试"));
    setStatusContent(&field, QStringLiteral("\t"), picture, QStringLiteral("：@1说明@1"), button);
    const QChar obj(QChar::ObjectReplacementCharacter);
    EXPECT_EQ(statusPlainText(&field), QStringLiteral("\t") + obj + QStringLiteral("：说明") + obj + QStringLiteral("：说明"));
    EXPECT_EQ(button->parentWidget(), field.viewport());
    EXPECT_FALSE(button->isHidden());
    // Writing the next message removes the old control.
    QPointer<QPushButton> watch(button);
    setStatusContent(&field, QStringLiteral("下一条"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
}

TEST(StatusContent, SmallControlSitsOnTheMiddleOfTheLine)
{
    QTextEdit field;
    QFont big = field.font();
    big.setPointSize(11);
    field.setFont(big);
    field.resize(500, 40);
    auto *open = new QPushButton(QStringLiteral("打开目录"));
    open->setFlat(true);
    QFont small = open->font();
    small.setPointSize(8);
    open->setFont(small);
    open->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0 2px; }"));
    setStatusContent(&field, QStringLiteral("开始生成输出文件... "), {}, {}, open, 0);
    QTextCursor first(field.document());
    const int lineMiddle = field.cursorRect(first).center().y();
    EXPECT_LE(std::abs(open->geometry().center().y() - lineMiddle), 1);
}

TEST(StatusContent, EmptyMessageClears)
{
    QTextEdit field;
    setStatusContent(&field, QStringLiteral("有内容"));
    setStatusContent(&field, QString());
    EXPECT_TRUE(statusPlainText(&field).isEmpty());
}

} // namespace
