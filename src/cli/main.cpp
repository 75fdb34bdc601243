// tessarine-cli: the program's functions from the command line, without windows.

#include "base/console.h"
#include "base/constants.h"
#include "base/programfolder.h"
#include "cli/cli.h"
#include "storage/database.h"
#include "storage/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QTranslator>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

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

// One example of each command, shown under its summary.
QString exampleOf(const QString &command)
{
    static const QHash<QString, QString> examples = {
        {QStringLiteral("add"), QStringLiteral("tessarine-cli add http://127.0.0.1:8088/book/1/")},
        {QStringLiteral("toc"), QStringLiteral("tessarine-cli toc http://127.0.0.1:8088/book/1/ --model 0 --tag dd --book-tag h1")},
        {QStringLiteral("chapter"),
         QStringLiteral("tessarine-cli chapter http://127.0.0.1:8088/book/1/1.html --model 2 --attr id --value content "
                        "--page-model 2 --pages 5")},
        {QStringLiteral("output"), QStringLiteral("tessarine-cli output --model 6 --name 书名 download/书名/*.txt")},
        {QStringLiteral("tasks"), QStringLiteral("tessarine-cli tasks")},
        {QStringLiteral("run"), QStringLiteral("tessarine-cli run 1 --mode multi")},
        {QStringLiteral("book"), QStringLiteral("tessarine-cli book 1 --epub 3 --convert t2s --write")},
        {QStringLiteral("sites"), QStringLiteral("tessarine-cli sites export 网站.ini")},
        {QStringLiteral("update"), QStringLiteral("tessarine-cli update --all --run")},
        {QStringLiteral("resolve"), QStringLiteral("tessarine-cli resolve ../2.html https://example.com/book/1/")},
        {QStringLiteral("domain"), QStringLiteral("tessarine-cli domain https://example.com/book/1/")},
        {QStringLiteral("fetch"), QStringLiteral("tessarine-cli fetch https://example.com/ --code auto")},
    };
    return examples.value(command);
}

QString helpText()
{
    QString text = QStringLiteral("用法：tessarine-cli [选项] 命令 [参数...]\n"
                                  "不开窗口使用程序的功能；消息写到标准错误，供脚本读取的结果写到标准输出。\n"
                                  "退出码：0 成功，1 失败，2 用法错误。\n\n"
                                  "选项：\n"
                                  "  --home DIR     程序文件夹，可写在命令前后（默认：可执行文件所在文件夹；程序安装在系统文件夹\n"
                                  "                 或该文件夹不可写时，为用户数据文件夹 ~/.local/share/Tessarine）\n"
                                  "  -v, --version  显示版本和所用的程序文件夹\n"
                                  "  -h, --help     显示本帮助\n\n"
                                  "命令：\n");
    for (const Command &c : commands()) {
        text += QStringLiteral("  %1  %2\n").arg(c.name, -9).arg(c.summary);
        if (const QString example = exampleOf(c.name); !example.isEmpty())
            text += QStringLiteral("             例：%1\n").arg(example);
    }
    text += QStringLiteral("\ntessarine-cli 命令 --help 或 tessarine-cli help 命令 显示命令的选项。\n");
    return text;
}
} // namespace

void registerCommand(const Command &command) { registry().append(command); }
const QList<Command> &commands() { return registry(); }

QString withoutMarkers(QString message)
{
    return message.remove(QLatin1String("@1")).remove(QLatin1String("@2"));
}

namespace {
bool progressShown = false; // a progress line stands on the terminal without its line break
}

void outRaw(const QString &text)
{
    if (progressShown && isatty(fileno(stdout)) && isatty(fileno(stderr))) {
        writeTo(stderr, QStringLiteral("\n"));
        progressShown = false;
    }
    writeTo(stdout, text);
}

void out(const QString &text) { outRaw(shownOnConsole(text)); }

void err(const QString &text)
{
    if (progressShown) {
        writeTo(stderr, QStringLiteral("\n"));
        progressShown = false;
    }
    writeTo(stderr, shownOnConsole(text));
}

void progress(const QString &text)
{
    static const bool terminal = isatty(fileno(stderr));
    if (!terminal) {
        err(text + u'\n');
        return;
    }
    QString line = shownOnConsole(text);
    line.replace(u'\n', u' ');
    // "\r" goes back to the line's start, "ESC [K" clears what a longer line left behind.
    writeTo(stderr, QStringLiteral("\r") + line + QStringLiteral("\x1b[K"));
    std::fflush(stderr);
    progressShown = true;
}

QString oneField(QString text)
{
    for (QChar &c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    }
    return text;
}

void setUpDatabases()
{
    // Where a database cannot be written, the command's own statement says so with its cause.
    if (QFileInfo::exists(databasePath(STR_SETUP_DB)))
        schema::createSetupTable();
    if (QFileInfo::exists(databasePath(STR_TASK_DB)))
        schema::createTaskTablesAtStartup();
}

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
    // The commands that may write a book run as a graphical application without a screen: the
    // title cover is drawn with fonts, which need one. The command line never shows a window.
    bool writesBooks = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        writesBooks = writesBooks || a == "run" || a == "book" || a == "output";
    }
    std::unique_ptr<QCoreApplication> application;
    if (writesBooks) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Without a session's runtime folder (a service, a container) Qt makes one and warns
        // about it on stderr; the command's own lines are the only ones there.
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            const QByteArray runtime = QFile::encodeName(QDir::tempPath()) + "/tessarine-runtime-" +
                                       QByteArray::number(qulonglong(getuid()));
            if (::mkdir(runtime.constData(), 0700) == 0 || errno == EEXIST) {
                struct stat st{};
                if (::lstat(runtime.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
                    (st.st_mode & 0777) == 0700)
                    qputenv("XDG_RUNTIME_DIR", runtime);
            }
        }
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("tessarine-cli"));
    QCoreApplication::setApplicationVersion(tess::STR_VERSION_NUMBER);
    // Qt's own texts (option errors, "选项：" in the help) in Chinese, like the rest.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);

    QStringList args = QCoreApplication::arguments().mid(1);
    // --home and --version belong to the program, not to a command: they may stand anywhere.
    QString home;
    bool version = false;
    for (qsizetype i = 0; i < args.size();) {
        const QString &option = args[i];
        if (option == QLatin1String("--home")) {
            if (i + 1 >= args.size() || args[i + 1].isEmpty())
                return usageError(QStringLiteral("--home 后面需要一个文件夹"));
            home = args[i + 1];
            args.remove(i, 2);
        } else if (option.startsWith(QLatin1String("--home="))) {
            if (option.size() == 7)
                return usageError(QStringLiteral("--home 后面需要一个文件夹"));
            home = option.mid(7);
            args.remove(i);
        } else if (option == QLatin1String("--version") || option == QLatin1String("-v")) {
            version = true;
            args.remove(i);
        } else if (option == QLatin1String("--")) {
            break; // what follows is no option
        } else {
            ++i;
        }
    }
    tess::initSelfPath(argc > 0 ? argv[0] : nullptr, home);
    if (version) {
        out(QStringLiteral("tessarine-cli ") + tess::STR_VERSION_NUMBER + u'\n' + tess::programFolderDescription() + u'\n');
        return Ok;
    }
    // Options before the command.
    while (!args.isEmpty() && args.first().startsWith(u'-')) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
            out(helpText());
            return Ok;
        }
        // The command names, one a line, for the shell completion and the manual page generator.
        if (option == QLatin1String("--list-commands")) {
            for (const Command &c : commands())
                out(c.name + u'\n');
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
        args = args.mid(1) << QStringLiteral("--help");
    }
    for (const Command &c : commands()) {
        if (c.name != args.first())
            continue;
        const bool help = args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"));
        if (!help)
            tess::makeProgramFolder();
        // The databases a command makes on its first use: where they cannot be made, one message
        // before any work, as the windowed program gives at its start. Once they exist, each
        // command says itself what keeps it from writing them.
        static const QHash<QString, QStringList> makes = {
            {QStringLiteral("add"), {tess::STR_SETUP_DB, tess::STR_TASK_DB}},
            {QStringLiteral("sites"), {tess::STR_SETUP_DB}},
        };
        for (const QString &file : help ? QStringList() : makes.value(c.name)) {
            if (QFileInfo::exists(tess::databasePath(file)))
                continue;
            if (const QString reason = tess::checkDatabaseFile(file); !reason.isEmpty())
                return failure(QStringLiteral("无法创建数据库文件 %1：%2").arg(tess::databasePath(file), reason));
        }
        return c.run(args);
    }
    return usageError(QStringLiteral("未知命令 %1（tessarine-cli --help 列出所有命令）").arg(args.first()));
}
