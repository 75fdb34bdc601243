// tessarine-cli: the program's functions from the command line, without windows.

#include "app/cli/cli.h"
#include "app/constants.h"
#include "app/programfolder.h"

#include <QCoreApplication>
#include <cstdio>

namespace tess::cli {

namespace {
QList<Command> &registry()
{
    static QList<Command> list;
    return list;
}

void writeTo(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

QString helpText()
{
    QString text = QStringLiteral("用法: tessarine-cli [--home DIR] COMMAND [ARGS...]\n\n"
                                  "  --home DIR   程序文件夹（默认：可执行文件所在文件夹）\n\n命令:\n");
    for (const Command &c : commands())
        text += QStringLiteral("  %1  %2\n").arg(c.name, -10).arg(c.summary);
    text += QStringLiteral("\n'tessarine-cli COMMAND --help' 显示命令的参数。\n");
    return text;
}
} // namespace

void registerCommand(const Command &command) { registry().append(command); }
const QList<Command> &commands() { return registry(); }

QString withoutMarkers(QString message)
{
    return message.remove(QLatin1String("@1")).remove(QLatin1String("@2"));
}

void out(const QString &text) { writeTo(stdout, text); }
void err(const QString &text) { writeTo(stderr, text); }

int usageError(const QString &reason)
{
    err(QStringLiteral("tessarine-cli: %1\n").arg(reason));
    return Usage;
}

int failure(const QString &reason)
{
    err(QStringLiteral("tessarine-cli: %1\n").arg(reason));
    return Failed;
}

} // namespace tess::cli

int main(int argc, char **argv)
{
    using namespace tess::cli;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessarine-cli"));
    QCoreApplication::setApplicationVersion(tess::STR_VERSION_NUMBER);
    tess::initSelfPath(argc > 0 ? argv[0] : nullptr);

    QStringList args = QCoreApplication::arguments().mid(1);
    // Global options come before the subcommand.
    while (!args.isEmpty() && args.first().startsWith(u'-')) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--home")) {
            if (args.isEmpty())
                return usageError(QStringLiteral("--home needs a folder"));
            tess::setSelfPath(args.takeFirst());
        } else if (option.startsWith(QLatin1String("--home="))) {
            tess::setSelfPath(option.mid(7));
        } else if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
            out(helpText());
            return Ok;
        } else if (option == QLatin1String("--version")) {
            out(tess::STR_VERSION_NUMBER + u'\n');
            return Ok;
        } else {
            return usageError(QStringLiteral("unknown option %1").arg(option));
        }
    }
    if (args.isEmpty()) {
        err(helpText());
        return Usage;
    }
    for (const Command &c : commands()) {
        if (c.name == args.first())
            return c.run(args);
    }
    return usageError(QStringLiteral("unknown command %1").arg(args.first()));
}
