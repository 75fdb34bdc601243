#include "support/screenshot.h"

#include <QDir>
#include <QPixmap>
#include <QTest>
#include <QWidget>

namespace tess::test {

bool screenshotsWanted() { return !qEnvironmentVariable("TESS_SCREENSHOT_DIR").isEmpty(); }

bool saveScreenshot(QWidget *window, const QString &name)
{
    const QString dir = qEnvironmentVariable("TESS_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return true;
    QDir().mkpath(dir);
    QTest::qWait(50); // let the layout and the lists settle
    return window->grab().save(QDir(dir).filePath(name));
}

} // namespace tess::test
