// tessarine-cli: the program's functions from the command line, without windows.

#include "app/constants.h"
#include "app/programfolder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessarine-cli"));
    QCoreApplication::setApplicationVersion(tess::STR_VERSION_NUMBER);
    tess::initSelfPath(argc > 0 ? argv[0] : nullptr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tessarine 命令行工具"));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption home(QStringLiteral("home"), QStringLiteral("程序文件夹（默认：可执行文件所在文件夹）"),
                            QStringLiteral("DIR"));
    parser.addOption(home);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("子命令"));
    parser.process(app);
    if (parser.isSet(home))
        tess::setSelfPath(parser.value(home));

    std::fprintf(stderr, "usage: tessarine-cli [--home DIR] COMMAND ...\n");
    return 2;
}
