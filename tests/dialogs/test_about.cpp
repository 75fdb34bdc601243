#include "base/constants.h"
#include "base/programfolder.h"
#include "dialogs/about.h"
#include "support/testfolder.h"
#include "ui/desktop.h"

#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace tess;

namespace {

TEST(AboutWindow, LayoutTextsAndNoTemporaryFiles)
{
    const QStringList before = QDir().entryList(QDir::Files);
    QWidget parent;
    parent.move(100, 100);
    about w(&parent);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("关于..."));
    EXPECT_EQ(w.size(), QSize(550, 350));
    EXPECT_EQ(w.versionLabel()->text(), QStringLiteral("版本号：V3.0.2"));
    const QString note = w.note()->toPlainText();
    EXPECT_TRUE(note.startsWith(QStringLiteral("    软件说明。\n\n")));
    EXPECT_TRUE(note.contains(QStringLiteral("    下载地址：") + about::downloadUrl() + QStringLiteral(" 密码:") + about::accessCode()));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("tmp.png")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("tmp.ico")));
    EXPECT_EQ(QDir().entryList(QDir::Files), before);
    const QList<QLabel *> labels = w.findChildren<QLabel *>();
    bool logo = false, qr = false;
    for (const QLabel *l : labels) {
        if (l->pixmap().size() == QSize(80, 80))
            logo = true;
        if (l->pixmap().size() == QSize(125, 125))
            qr = true;
    }
    EXPECT_TRUE(logo);
    EXPECT_TRUE(qr);
    EXPECT_FALSE(w.windowIcon().isNull());
}

TEST(AboutWindow, LinkShowsHandAndOpensTheBrowser)
{
    RecordingDesktop desk;
    ScopedDesktop use(desk);
    about w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTextEdit *note = w.note();
    // Find a point on the link.
    QTextCursor c = note->document()->find(about::downloadUrl());
    ASSERT_FALSE(c.isNull());
    QTextCursor mid(note->document());
    mid.setPosition(c.selectionStart() + 3);
    note->setTextCursor(mid);
    note->ensureCursorVisible();
    const QPoint onLink = note->cursorRect(mid).center();
    QMouseEvent move(QEvent::MouseMove, onLink, note->viewport()->mapToGlobal(onLink), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(note->viewport(), &move);
    EXPECT_EQ(note->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QMouseEvent away(QEvent::MouseMove, QPoint(2, 2), note->viewport()->mapToGlobal(QPoint(2, 2)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(note->viewport(), &away);
    EXPECT_EQ(note->viewport()->cursor().shape(), Qt::IBeamCursor);
    QTest::mouseClick(note->viewport(), Qt::LeftButton, Qt::NoModifier, onLink);
    ASSERT_EQ(desk.urls.size(), 1);
    EXPECT_EQ(desk.urls[0], about::downloadUrl());
}

TEST(AboutWindow, NamesTheProgramFolderInUse)
{
    const ProgramFolders previous = programFolders();
    const QString user = QDir::cleanPath(QDir::homePath() + QStringLiteral("/.local/share/Tessarine"));
    setProgramFolders({user, QStringLiteral("/usr/share/tessarine"), QStringLiteral("/usr/bin"), FolderChoice::UserData});
    {
        about w;
        const QString note = w.note()->toPlainText();
        EXPECT_TRUE(note.contains(QStringLiteral("    程序文件夹：") + user + u'\n')) << note.toStdString();
        EXPECT_TRUE(note.contains(QStringLiteral("/usr/bin"))) << note.toStdString();
        if (const QString dir = qEnvironmentVariable("TESS_SCREENSHOT_DIR"); !dir.isEmpty()) {
            w.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
            w.note()->moveCursor(QTextCursor::End);
            w.note()->ensureCursorVisible();
            QDir().mkpath(dir);
            w.grab().save(dir + QStringLiteral("/about-program-folder.png"));
        }
    }
    setProgramFolders(previous);
}

} // namespace
