#pragma once
// Subcommands of tessarine-cli. Each file of this folder registers its commands with
// TESS_CLI_COMMAND; main.cpp handles --home and dispatches.

#include <QList>
#include <QString>
#include <QStringList>

namespace tess::cli {

// Exit codes of every subcommand.
enum Exit { Ok = 0, Failed = 1, Usage = 2 };

struct Command {
    QString name;
    QString summary;
    // Receives the subcommand's own arguments, the subcommand's name first (as argv[0]).
    int (*run)(const QStringList &arguments);
};

void registerCommand(const Command &command);
const QList<Command> &commands();

// Writes a one-line reason to stderr and returns Usage or Failed.
int usageError(const QString &reason);
int failure(const QString &reason);
// A program message without its emphasis markers, which mean nothing on a terminal.
QString withoutMarkers(QString message);
// Writes text to stdout / stderr as UTF-8, with the characters that would steer the terminal
// written as "\uXXXX" (see shownOnConsole).
void out(const QString &text);
void err(const QString &text);
// Writes text to stdout as it is: a page or a chapter's text, which a script takes whole.
void outRaw(const QString &text);
// A text as one field of a tab-separated line: tabs and line breaks become blanks.
QString oneField(QString text);
// Sets up the program's databases as the windowed program does at start: the settings and task
// tables of a database that exists are made when missing (a first `add` killed before its tables
// leaves a task.db without them). A database that is not there is the command's to make or miss.
void setUpDatabases();
// A progress line of long work (run, update, import): on a terminal it replaces the previous
// progress line in place; otherwise (a file, a pipe) it is written as a plain line.
void progress(const QString &text);

struct Registrar {
    explicit Registrar(const Command &command) { registerCommand(command); }
};

} // namespace tess::cli

#define TESS_CLI_CONCAT2(a, b) a##b
#define TESS_CLI_CONCAT(a, b) TESS_CLI_CONCAT2(a, b)
#define TESS_CLI_COMMAND(name, summary, function)                                                                 \
    static const ::tess::cli::Registrar TESS_CLI_CONCAT(tessCliRegistrar_, __LINE__)(                             \
        ::tess::cli::Command{QStringLiteral(name), QStringLiteral(summary), function})
