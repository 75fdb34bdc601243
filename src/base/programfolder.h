#pragma once
// The program folder: every file of the program is found relative to it.

#include <QString>

namespace tess {

// Computes the program folder from the real path of the running executable (symbolic links
// followed). argv0 is used when the executable's own path cannot be read; the working folder
// when both fail.
void initSelfPath(const char *argv0);

// Points the program at another folder (tests, and the command line's --home).
void setSelfPath(const QString &folder);

// STR_SELF_PATH: the program folder, absolute, without a trailing separator.
QString selfPath();

// The program folder joined with a relative name ("system.db", "images/new.ico").
QString programPath(const QString &relative);

// A folder the user entered, made absolute and clean: a relative one lives in the program
// folder, never in the working folder. An empty text stays empty.
QString absoluteInProgramFolder(const QString &folder);

} // namespace tess
