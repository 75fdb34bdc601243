#pragma once
// The program folder: every file of the program is found relative to it.
//
// A portable program keeps its databases beside its executable. An installed one cannot: its
// folder is a system folder (/usr/bin) or not writable for the user. It then keeps them in the
// user's data folder (~/.local/share/Tessarine) and reads its data folders (images, help,
// template) from the installed share folder (/usr/share/tessarine).

#include <QString>

namespace tess {

// Why the program folder is where it is.
enum class FolderChoice {
    Portable, // the executable's own folder
    UserData, // the user's data folder: the executable's folder is installed or not writable
    Given,    // named by --home (or by a test)
};

struct ProgramFolders {
    QString program;    // databases, downloads, the faulty sections of an import
    QString data;       // where images, help and template are read when the program folder lacks them
    QString executable; // the real folder of the executable
    FolderChoice choice = FolderChoice::Portable;
};

// What the choice is made from.
struct FolderFacts {
    QString executableFolder; // real folder of the executable
    QString home;             // the folder of --home; empty when none was given
    QString userDataFolder;   // the user's data folder (userDataFolder() below)
};

// The rules, in this order: --home wins; an executable installed in a system folder (/usr/bin)
// or in PREFIX/bin beside PREFIX/share/tessarine uses the user's data folder; an executable
// folder that can hold the databases (writable, checked by the system, so a read-only mount
// counts as read-only also for the superuser) is the program folder; otherwise the user's data
// folder. Nothing is created.
ProgramFolders chooseProgramFolders(const FolderFacts &facts);

// The user's data folder of the program: the XDG data folder ($XDG_DATA_HOME or
// ~/.local/share) with "Tessarine", the same for both executables.
QString userDataFolder();

// The installed share folder of an executable in PREFIX/bin: PREFIX/share/tessarine when it
// exists, else empty.
QString installedShareFolder(const QString &executableFolder);

// Computes the program folders from the real path of the running executable (symbolic links
// followed) and `home` (--home, may be empty); argv0 is used when the executable's own path cannot
// be read, the working folder when both fail. Creates nothing.
void initSelfPath(const char *argv0, const QString &home = {});

// Creates the program folder when it is the user's data folder or the folder of --home and does
// not exist yet (the first start). A failure is left to the database check, which names the folder.
void makeProgramFolder();

// Points the program at another folder (tests): program and data folder are both this folder.
void setSelfPath(const QString &folder);
void setProgramFolders(const ProgramFolders &folders);
ProgramFolders programFolders();

// STR_SELF_PATH: the program folder, absolute, without a trailing separator.
QString selfPath();

// The program folder joined with a relative name ("system.db", "download").
QString programPath(const QString &relative);

// A file of a data folder ("images/new.ico", "help/help.txt", "template/chapter.html"): in the
// program folder when that holds the data folder (its first part), else in the data folder. A
// folder is taken as a whole, so a help file renamed in the program folder is not found again in
// the share folder.
QString dataPath(const QString &relative);

// Copies the help folder into the program folder when it lacks one and the data folder has it,
// so that the readme's "do not show again" renames the user's own copy. Empty on success,
// otherwise the reason.
QString provideHelpFolder();

// Two lines in Chinese for --version and the About window: the folder in use and why.
QString programFolderDescription();

// A folder the user entered, made absolute and clean: a relative one lives in the program
// folder, never in the working folder. An empty text stays empty.
QString absoluteInProgramFolder(const QString &folder);

} // namespace tess
