#pragma once
// Start-up and the event loop of the windowed program.

#include <QString>
#include <QStringList>

class QCoreApplication;

namespace tess {

class FileLock;

// Runs the whole program: program folder, fonts, translations, database checks, the main
// window and the event loop. Returns the process exit code.
int runApplication(int &argc, char **argv);

// The options of the windowed program: --home DIR, --help, --version. Qt's own options are
// taken out before.
struct StartOptions {
    QString home;
    bool help = false;
    bool version = false;
    QString error; // a usage error in Chinese; empty when the options are good
};
StartOptions readStartOptions(const QStringList &arguments);
QString programHelpText();

// Checks that both database files of the program folder can be opened and written. Returns an
// empty string when they can, otherwise the message to show (it names the file).
QString checkProgramDatabases();

// Takes the program window's lock on the program folder into `lock`. "" when it is held now,
// otherwise the message to show: another window of this folder runs (two windows would capture
// the same task twice and write each other's settings back), or no lock could be made.
QString claimProgramWindow(FileLock &lock);

// "宋体" and "黑体" (and their Latin names) resolve to the installed CJK fonts, and the
// application's default font is a CJK one. Needs the application object.
void initFonts();

// Loads Qt's own Chinese texts (standard buttons, file chooser) into the application; the Yes
// and No buttons read "是" and "否". Returns false when Qt's translation is not installed.
bool initTranslations(QCoreApplication &app);

} // namespace tess
