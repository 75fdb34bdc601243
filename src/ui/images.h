#pragma once
// Pictures of the images folder beside the program, and the pictures built into the program.

#include <QIcon>
#include <QPixmap>
#include <QString>

class QAbstractButton;
class QAction;
class QLabel;

namespace tess {

// Loads "images/<fileName>" of the program folder. A missing or unreadable file writes the error
// and the file's full path to the console (two lines) and gives a null picture.
QPixmap loadImage(const QString &fileName);
// The same, and makes it the control's picture: a button shows it left of its text when
// `withText`, otherwise alone (a button without picture keeps its text); a label shows it.
QPixmap loadImage(const QString &fileName, QAbstractButton *control, bool withText = false);
QPixmap loadImage(const QString &fileName, QLabel *control);
// As an icon (ICO files keep all their sizes); a null icon when missing.
QIcon loadIcon(const QString &fileName);

// The program icon, logo and QR code built into the program (decoded in memory).
QIcon programIcon();
QPixmap programLogo();
QPixmap programQrCode();

} // namespace tess
