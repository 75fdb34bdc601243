// Every window at its usual size, every page of the wizard: no label, button, entry or field cut.

#include "app/mainwindow.h"
#include "dialogs/about.h"
#include "dialogs/capturelogmanager.h"
#include "dialogs/readme.h"
#include "dialogs/showsourcecode.h"
#include "dialogs/systemsetup.h"
#include "dialogs/taginforeceiver.h"
#include "run/taskstart.h"
#include "sites/websitemanager.h"
#include "storage/schema.h"
#include "support/testfolder.h"
#include "support/textfit.h"
#include "tasks/chapterindexformat.h"
#include "tasks/createtask.h"
#include "tasks/taskeditorhost.h"
#include "wizard/capturetask.h"
#include "wizard/dirrulepage.h"
#include "wizard/textrulepage.h"
#include "wizard/texttestpage.h"

#include <QComboBox>

#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tess;

namespace {

class NoReceiver final : public TagInfoReceiver {
public:
    void receiveTagInfo(int, int, const QString &, const QString &, const QString &) override {}
    void sourceViewerClosed() override {}
};

class NoEditorHost final : public TaskEditorHost {
public:
    void addTaskToMainWindow(qint64, bool) override {}
    void giveUpTask() override {}
};

class WindowTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(schema::createTaskTablesAtStartup());
        ASSERT_TRUE(schema::createSiteTables());
        // Buttons show their pictures as in the program.
        folder.copyBuiltImages();
    }

    // Shows the window at its usual size and checks it; `pages` are further states of it.
    void check(QWidget &window, const QString &name, const QList<std::function<void()>> &pages = {})
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << name.toStdString();
        const auto once = [&](const QString &state) {
            QCoreApplication::processEvents();
            const QList<test::CutText> cuts = test::cutTexts(&window);
            EXPECT_TRUE(cuts.isEmpty()) << (name + state).toStdString() << "\n" << test::describeAll(cuts).toStdString();
        };
        once(QString());
        for (qsizetype i = 0; i < pages.size(); ++i) {
            pages.at(i)();
            once(QStringLiteral(" (state %1)").arg(i + 1));
        }
        window.hide();
    }

    test::TestProgramFolder folder;
};

TEST_F(WindowTexts, TheWizardsPages)
{
    captureTask w(nullptr);
    QList<std::function<void()>> pages;
    for (int i = 1; i < w.ctrl_tabs->count(); ++i) {
        pages.append([&w, i] {
            w.ctrl_tabs->setTabEnabled(i, true);
            w.ctrl_tabs->setCurrentIndex(i);
        });
    }
    pages.append([&w] { w.onChangeTextPanel(); w.ctrl_tabs->setCurrentIndex(4); });
    // Chosen entries are read whole in their boxes.
    for (QComboBox *box : {w.dirRulePage->ctrl_presets, w.dirRulePage->ctrl_model, w.textRulePage->ctrl_presets,
                           w.textRulePage->ctrl_model}) {
        for (int i = 0; i < box->count(); ++i) {
            pages.append([&w, box, i] {
                w.ctrl_tabs->setCurrentIndex(box->window() == &w && w.dirRulePage->isAncestorOf(box) ? 1 : 3);
                box->setCurrentIndex(i);
            });
        }
    }
    check(w, QStringLiteral("wizard"), pages);
}

TEST_F(WindowTexts, TheOtherWindows)
{
    NoReceiver receiver;
    NoEditorHost host;
    {
        main w;
        check(w, QStringLiteral("main window"));
    }
    {
        QWidget parent;
        showSourceCode *viewer = showSourceCode::open(&parent, &receiver, QString(), 0);
        check(*viewer, QStringLiteral("source viewer"));
    }
    {
        createTask w(nullptr, &host, QStringLiteral("http://127.0.0.1:9/book/"));
        check(w, QStringLiteral("chapter list editor"));
    }
    {
        TaskStart w(nullptr, 1);
        check(w, QStringLiteral("run window"));
    }
    {
        WebSiteManager w;
        check(w, QStringLiteral("preset site manager"));
    }
    {
        systemSetup w;
        check(w, QStringLiteral("settings"));
    }
    {
        captureLogManager w;
        check(w, QStringLiteral("history"));
    }
    {
        chapterIndexFormat w(nullptr);
        check(w, QStringLiteral("index format"));
    }
    {
        about w;
        check(w, QStringLiteral("about"));
    }
    {
        readme w;
        check(w, QStringLiteral("help"));
    }
}

} // namespace
