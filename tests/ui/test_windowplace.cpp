#include "support/testfolder.h"
#include "ui/windowplace.h"

#include <QFileInfo>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace tess;

namespace {

class WindowPlace : public ::testing::Test {
protected:
    void SetUp() override { setWindowPlacesKept(true); }
    void TearDown() override { setWindowPlacesKept(false); }
    // A window as a window of the program makes it: moved by its maker, then kept.
    static std::unique_ptr<QWidget> window(const QSize &least = QSize(580, 370))
    {
        auto w = std::make_unique<QWidget>();
        w->move(100, 80);
        keepWindowPlace(w.get(), least, QStringLiteral("wizard"));
        return w;
    }
    test::TestProgramFolder folder;
};

TEST_F(WindowPlace, AWindowOpensAsItWasLeft)
{
    auto first = window();
    EXPECT_EQ(first->size(), QSize(580, 370));
    EXPECT_EQ(first->minimumSize(), QSize(580, 370));
    EXPECT_EQ(first->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    first->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first.get()));
    first->setGeometry(QRect(150, 120, 900, 650));
    first->hide();
    EXPECT_TRUE(QFileInfo::exists(folder.file(STR_WINDOW_PLACES_FILE)));

    auto second = window();
    EXPECT_EQ(second->geometry(), QRect(150, 120, 900, 650));
    // A smaller window than the least is not made.
    auto larger = window(QSize(1000, 700));
    EXPECT_EQ(larger->size(), QSize(1000, 700));
}

TEST_F(WindowPlace, APlaceOffEveryScreenComesBackAndAnUnreadableOneIsDropped)
{
    const auto store = [this](const QVariant &value) {
        QSettings file(folder.file(STR_WINDOW_PLACES_FILE), QSettings::IniFormat);
        file.setValue(QStringLiteral("windows/wizard"), value);
    };
    QWidget far;
    far.setGeometry(QRect(40000, 30000, 700, 500));
    store(far.saveGeometry());
    auto back = window();
    EXPECT_EQ(back->size(), QSize(700, 500));
    ASSERT_TRUE(back->screen());
    EXPECT_TRUE(back->screen()->availableGeometry().contains(back->geometry())) << back->geometry().x();

    store(QByteArray("garbage"));
    auto dropped = window();
    EXPECT_EQ(dropped->geometry(), QRect(100, 80, 580, 370));
}

TEST(WindowPlaceOff, NothingIsReadOrWrittenUnlessTheProgramAsks)
{
    test::TestProgramFolder folder;
    setWindowPlacesKept(false);
    QWidget w;
    keepWindowPlace(&w, QSize(600, 400), QStringLiteral("viewer"));
    EXPECT_EQ(w.size(), QSize(600, 400));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.resize(800, 600);
    w.hide();
    EXPECT_FALSE(QFileInfo::exists(folder.file(STR_WINDOW_PLACES_FILE)));
}

} // namespace
