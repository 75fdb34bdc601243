#pragma once
// Pictures of windows for the documentation: written only when TESS_SCREENSHOT_DIR names a folder
// (scripts/screenshots.sh sets it for each picture folder under docs/).

#include <QString>

class QWidget;

namespace tess::test {

// True when pictures are asked for.
bool screenshotsWanted();
// Saves `window` as `name` in that folder after letting it paint; true when written or not asked for.
bool saveScreenshot(QWidget *window, const QString &name);

} // namespace tess::test
