#pragma once
// Runs the built tessarine-cli on a program folder of a test and collects what it printed.

#include <QString>
#include <QStringList>

namespace tess::test {

struct CliRun {
    int code = -1; // the exit status; -1 when it crashed or did not end in time
    QString out;
    QString err;
};

// The tessarine-cli beside the built program.
QString cliProgram();

// `tessarine-cli --home HOME ARGS...`, killed after `timeoutMs`. Loopback addresses never go
// through a proxy of the environment.
CliRun runCli(const QString &home, const QStringList &args, int timeoutMs = 120000);

} // namespace tess::test
