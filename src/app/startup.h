#pragma once
// Start-up and the event loop of the windowed program.

#include <QString>

namespace tess {

// Runs the whole program: program folder, fonts, translations, database checks, the main
// window and the event loop. Returns the process exit code.
int runApplication(int &argc, char **argv);

// Checks that both database files of the program folder can be opened and written. Returns an
// empty string when they can, otherwise the message to show (it names the file).
QString checkProgramDatabases();

} // namespace tess
