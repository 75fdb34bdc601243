#pragma once
// Option handling shared by the subcommands of tessarine-cli.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

namespace tess::cli {

// Reads a whole-number option; false (with a usage message written) when it is not one in range.
bool intOption(const QCommandLineParser &p, const QString &name, int low, int high, int fallback, int *value);

// Parses the arguments with a help option; returns -1 to go on, otherwise the exit code (help
// shown or bad usage).
int parse(QCommandLineParser &p, const QStringList &arguments, int minPositional, int maxPositional);

// The page encoding and the selection rule, shared by the contents and the chapter command.
QList<QCommandLineOption> selectionOptions(const QString &valueHelp);

} // namespace tess::cli
