#pragma once
// Windows a user may make larger, and that open again where and as large as they were left.

#include <QSize>
#include <QString>

class QWidget;

namespace tess {

// File of the program folder that keeps the windows' places.
extern const QString STR_WINDOW_PLACES_FILE;

// Whether places are read and written at all. Off by default (tests, the command line); the
// program turns it on at start-up.
void setWindowPlacesKept(bool kept);
bool windowPlacesKept();

// Makes `window` resizable with `least` as its least size, opens it at that size (where the
// caller has moved it), or at the size and place it had when it was last hidden under `name`,
// kept within the screens. From now on each hide of the window stores its place.
void keepWindowPlace(QWidget *window, const QSize &least, const QString &name);

} // namespace tess
