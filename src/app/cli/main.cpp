// tessarine-cli: the program's functions from the command line, without windows.

#include "app/cli/cli.h"
#include "app/constants.h"
#include "app/programfolder.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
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
                                  "  --home DIR   程序文件夹（默认：可执行文件所在文件夹），可写在命令前后\n"
                                  "  --version    显示版本\n  --help       显示本帮助\n\n命令:\n");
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
    // Qt's own texts (option errors, "选项：" in the help) in Chinese, like the rest.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);

    QStringList args = QCoreApplication::arguments().mid(1);
    // --home and --version belong to the program, not to a command: they may stand anywhere.
    for (qsizetype i = 0; i < args.size();) {
        const QString &option = args[i];
        if (option == QLatin1String("--home")) {
            if (i + 1 >= args.size() || args[i + 1].isEmpty())
                return usageError(QStringLiteral("--home 后面需要一个文件夹"));
            tess::setSelfPath(args[i + 1]);
            args.remove(i, 2);
        } else if (option.startsWith(QLatin1String("--home="))) {
            if (option.size() == 7)
                return usageError(QStringLiteral("--home 后面需要一个文件夹"));
            tess::setSelfPath(option.mid(7));
            args.remove(i);
        } else if (option == QLatin1String("--version") || option == QLatin1String("-v")) {
            out(QStringLiteral("tessarine-cli ") + tess::STR_VERSION_NUMBER + u'\n');
            return Ok;
        } else if (option == QLatin1String("--")) {
            break; // what follows is no option
        } else {
            ++i;
        }
    }
    // Options before the command.
    while (!args.isEmpty() && args.first().startsWith(u'-')) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
            out(helpText());
            return Ok;
        }
        return usageError(QStringLiteral("未知选项 %1（tessarine-cli --help 显示用法）").arg(option));
    }
    if (args.isEmpty()) {
        err(helpText());
        return Usage;
    }
    if (args.first() == QLatin1String("help")) {
        // "help COMMAND" is "COMMAND --help".
        if (args.size() == 1) {
            out(helpText());
            return Ok;
        }
        args = {args[1], QStringLiteral("--help")};
    }
    for (const Command &c : commands()) {
        if (c.name == args.first())
            return c.run(args);
    }
    return usageError(QStringLiteral("未知命令 %1（tessarine-cli --help 列出所有命令）").arg(args.first()));
}
