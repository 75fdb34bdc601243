#include "fixturesite.h"
#include "storage/schema.h"
#include "support/testfolder.h"
#include "ui/prompter.h"
#include "wizard/capturetask.h"
#include "wizard/dirtestpage.h"
#include "wizard/startpage.h"
#include "wizard/textrulepage.h"
#include "wizard/texttestpage.h"
#include "wizard/savepage.h"
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
using namespace tess;
TEST(Shots, Pages)
{
    test::TestProgramFolder folder;
    test::FixtureSite site;
    ASSERT_TRUE(site.start());
    QDir().mkpath(folder.file("images"));
    for (const QString &f : QDir(QStringLiteral(TESS_PROGRAM_DIR "/images")).entryList(QDir::Files))
        QFile::copy(QStringLiteral(TESS_PROGRAM_DIR "/images/") + f, folder.file("images/" + f));
    captureTask w(nullptr);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QString dir = qEnvironmentVariable("SHOTS");
    w.startPage->ctrl_address->setText(site.contentsUrl());
    w.grab().save(dir + "/p0.png");
    w.Next();
    w.onSelectedDirRules(0);
    QTest::qWait(50);
    w.grab().save(dir + "/p1.png");
    w.Next();
    QTest::qWait(50);
    w.grab().save(dir + "/p2.png");
    w.dirTestPage->ctrl_list->setCurrentItem(w.dirTestPage->ctrl_list->topLevelItem(2));
    w.Next();
    w.textRulePage->ctrl_paging->setChecked(true);
    w.textRulePage->ctrl_pageCount->setValue(3);
    QTest::qWait(50);
    w.grab().save(dir + "/p3.png");
    w.Next();
    QTest::qWait(50);
    w.grab().save(dir + "/p4.png");
    w.onChangeTextPanel();
    QTest::qWait(50);
    w.grab().save(dir + "/p4b.png");
    w.onSaveRule();
    QTest::qWait(50);
    w.grab().save(dir + "/p5.png");
    w.done(0);
}
