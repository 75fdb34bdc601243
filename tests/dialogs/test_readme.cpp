#include "base/constants.h"
#include "dialogs/readme.h"
#include "support/testfolder.h"
#include "ui/prompter.h"
#include "ui/status.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tess;

namespace {

struct Fragment {
    QString text;
    QTextCharFormat format;
};

QList<Fragment> fragments(const QTextEdit *area)
{
    QList<Fragment> out;
    for (QTextBlock b = area->document()->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it)
            out.append({it.fragment().text(), it.fragment().charFormat()});
    }
    return out;
}

const Fragment *find(const QList<Fragment> &list, const QString &text)
{
    for (const Fragment &f : list) {
        if (f.text.contains(text))
            return &f;
    }
    return nullptr;
}

class ReadmeTest : public ::testing::Test {
protected:
    QString readmePath() const { return folder.file(QStringLiteral("help/readme.txt")); }
    QString mereadPath() const { return folder.file(QStringLiteral("help/meread.txt")); }
    QString helpPath() const { return folder.file(QStringLiteral("help/help.txt")); }
    test::TestProgramFolder folder;
};

TEST_F(ReadmeTest, FormatsElementsAndPlainText)
{
    ASSERT_TRUE(test::writeFile(helpPath(), QStringLiteral("开头<t size=\"60\" color=\"red\" bold=\"1\">大标题</t>"
                                                           "中间〖p〗文字<x>默认</x><y color=\"nocolour\">坏颜色</y>")
                                                .toUtf8()));
    readme w(nullptr, 1);
    testing::internal::CaptureStderr();
    w.showContent();
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_NE(console.find("颜色设置出错：nocolour"), std::string::npos);
    EXPECT_EQ(w.textArea()->toPlainText(), QStringLiteral("开头大标题中间<p>文字默认坏颜色"));
    EXPECT_TRUE(w.textArea()->isReadOnly());
    const auto list = fragments(w.textArea());

    const Fragment *big = find(list, QStringLiteral("大标题"));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->format.fontPointSize(), 50);
    EXPECT_EQ(big->format.fontWeight(), QFont::Bold);
    EXPECT_EQ(big->format.foreground().color(), QColor(Qt::red));
    EXPECT_EQ(big->format.fontFamilies().toStringList().value(0), QStringLiteral("宋体"));
    EXPECT_EQ(big->format.stringProperty(kTextTagProperty), QStringLiteral("TAG2"));

    const Fragment *between = find(list, QStringLiteral("中间"));
    ASSERT_NE(between, nullptr);
    EXPECT_EQ(between->format.fontPointSize(), 11);
    const Fragment *plainElement = find(list, QStringLiteral("默认"));
    ASSERT_NE(plainElement, nullptr);
    EXPECT_EQ(plainElement->format.fontPointSize(), 12);
    EXPECT_EQ(plainElement->format.foreground().color(), QColor(Qt::black));
    const Fragment *bad = find(list, QStringLiteral("坏颜色"));
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->format.fontPointSize(), 11);
}

TEST_F(ReadmeTest, WindowsLineEndsGiveOneBreak)
{
    ASSERT_TRUE(test::writeFile(helpPath(), QStringLiteral("第一行\r\n<t bold=\"1\">第二行\r\n第三行</t>\r\n").toUtf8()));
    readme w(nullptr, 1);
    w.showContent();
    EXPECT_EQ(w.textArea()->toPlainText(), QStringLiteral("第一行\n第二行\n第三行\n"));
}

TEST_F(ReadmeTest, F5ReadsTheFileAgain)
{
    ASSERT_TRUE(test::writeFile(helpPath(), "old"));
    readme w(nullptr, 1);
    w.showContent();
    EXPECT_EQ(w.textArea()->toPlainText(), QStringLiteral("old"));
    ASSERT_TRUE(test::writeFile(helpPath(), QStringLiteral("新内容").toUtf8()));
    QTest::keyClick(w.textArea(), Qt::Key_F5);
    EXPECT_EQ(w.textArea()->toPlainText(), QStringLiteral("新内容"));
}

TEST_F(ReadmeTest, TickedBoxRetiresTheReadmeOverAnOlderOne)
{
    ASSERT_TRUE(test::writeFile(readmePath(), QStringLiteral("首次启动说明").toUtf8()));
    ASSERT_TRUE(test::writeFile(mereadPath(), "older"));
    readme w(nullptr, 0);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("“Tessarine帮助信息"));
    ASSERT_NE(w.noMoreCheck(), nullptr);
    EXPECT_FALSE(w.noMoreCheck()->isChecked());
    QTimer::singleShot(0, &w, [&w] {
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.textArea()->toPlainText(), QStringLiteral("首次启动说明"));
        w.noMoreCheck()->setChecked(true);
        QTest::keyClick(w.textArea(), Qt::Key_Escape);
    });
    w.show();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(QFileInfo::exists(readmePath()));
    EXPECT_EQ(test::readFile(mereadPath()), QStringLiteral("首次启动说明").toUtf8());
}

TEST_F(ReadmeTest, UntickedBoxKeepsTheReadme)
{
    ASSERT_TRUE(test::writeFile(readmePath(), "note"));
    readme w(nullptr, 0);
    QTimer::singleShot(0, &w, [&w] { w.close(); });
    w.show();
    EXPECT_TRUE(QFileInfo::exists(readmePath()));
    EXPECT_FALSE(QFileInfo::exists(mereadPath()));
}

TEST_F(ReadmeTest, MissingFiles)
{
    ScriptedPrompter script;
    ScopedPrompter use(script);
    readme quiet(nullptr, 0);
    quiet.show(); // returns at once, no message
    EXPECT_TRUE(script.calls().isEmpty());

    readme help(nullptr, 1);
    EXPECT_EQ(help.windowTitle(), QStringLiteral("“Tessarine”说明"));
    help.show();
    ASSERT_EQ(script.calls().size(), 1);
    EXPECT_EQ(script.calls()[0].kind, ScriptedPrompter::Kind::Error);
    EXPECT_EQ(script.calls()[0].title, QStringLiteral("帮助信息"));
    EXPECT_TRUE(script.calls()[0].text.startsWith(QStringLiteral("未能找到“")));
    EXPECT_TRUE(script.calls()[0].text.contains(QStringLiteral("help.txt")));
}

TEST_F(ReadmeTest, GbkFileWithoutMarkIsDecoded)
{
    // "帮助说明帮助说明帮助说明，这是……" in GBK.
    ASSERT_TRUE(test::writeFile(helpPath(), QByteArray::fromHex("b0efd6facbb5c3f7b0efd6facbb5c3f7b0efd6facbb5c3f7a3acd5e2cac7d2bbb7ddd3c3d3dad6d0cec4b1e0c2ebb2e2cad4b5c4cec4bcfea1a3"
                                                                "b1beb3ccd0f2b5c4b0efd6facec4b1bebfc9d2d4d3c3b9fab1eab1e0c2ebb1a3b4e6a1a3")));
    readme w(nullptr, 1);
    w.showContent();
    EXPECT_TRUE(w.textArea()->toPlainText().startsWith(QStringLiteral("帮助说明帮助说明")));
}

} // namespace
