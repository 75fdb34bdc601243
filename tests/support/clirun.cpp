#include "support/clirun.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace tess::test {

QString cliProgram() { return QStringLiteral(TESS_PROGRAM_DIR "/tessarine-cli"); }

CliRun runCli(const QString &home, const QStringList &args, int timeoutMs)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("no_proxy"), QStringLiteral("127.0.0.1"));
    p.setProcessEnvironment(env);
    p.start(cliProgram(), QStringList{QStringLiteral("--home"), home} + args);
    CliRun r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace tess::test
