#include "app/startup.h"

#include "app/mainwindow.h"
#include "base/constants.h"
#include "base/embeddedimages.h"
#include "base/programfolder.h"
#include "storage/database.h"
#include "storage/tasklock.h"
#include "web/fetch.h"
#include "wizard/capturetask.h"
#include "ui/windowplace.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QTranslator>
#include <QtDebug>
#include <algorithm>
#include <cstdio>
#include <optional>

namespace tess {

namespace {
const QString kSerifFamily = QStringLiteral("Noto Serif CJK SC");
const QString kSansFamily = QStringLiteral("Noto Sans CJK SC");

// The question boxes list their answers as "【是】" and "【否】", so the buttons carry the same
// words without Qt's keyboard hints.
class StandardButtonTexts final : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "QPlatformTheme") != 0)
            return {};
        if (qstrcmp(sourceText, "&Yes") == 0)
            return QStringLiteral("是");
        if (qstrcmp(sourceText, "&No") == 0)
            return QStringLiteral("否");
        if (qstrcmp(sourceText, "Cancel") == 0)
            return QStringLiteral("取消");
        return {};
    }
};

void setWindowIconFromProgram()
{
    QPixmap icon;
    if (icon.loadFromData(embeddedImageBytes(EmbeddedImage::Icon), "ICO"))
        QApplication::setWindowIcon(QIcon(icon));
    else
        qWarning().noquote() << QStringLiteral("icon: the built-in program icon cannot be decoded");
}
} // namespace

void initFonts()
{
    const struct {
        const char *name;
        const QString &family;
    } substitutions[] = {
        {"宋体", kSerifFamily},    {"SimSun", kSerifFamily},
        {"新宋体", kSerifFamily},  {"NSimSun", kSerifFamily},
        {"黑体", kSansFamily},     {"SimHei", kSansFamily},
        {"微软雅黑", kSansFamily}, {"Microsoft YaHei", kSansFamily},
    };
    for (const auto &s : substitutions) {
        const QString name = QString::fromUtf8(s.name);
        if (!QFontDatabase::hasFamily(name) && QFontDatabase::hasFamily(s.family))
            QFont::insertSubstitution(name, s.family);
    }
    if (QFontDatabase::hasFamily(kSansFamily)) {
        QFont font = QApplication::font();
        font.setFamilies({kSansFamily});
        QApplication::setFont(font);
    } else {
        qWarning().noquote() << QStringLiteral("fonts: %1 is not installed").arg(kSansFamily);
    }
}

bool initTranslations(QCoreApplication &app)
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto *qtTexts = new QTranslator(&app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const bool loaded = qtTexts->load(QStringLiteral("qtbase_zh_CN"), folder);
    if (loaded)
        app.installTranslator(qtTexts);
    else
        qWarning().noquote() << QStringLiteral("translations: qtbase_zh_CN not found in %1").arg(folder);
    // Installed last, so it is asked first.
    app.installTranslator(new StandardButtonTexts(&app));
    return loaded;
}

QString checkProgramDatabases()
{
    for (const QString &file : {STR_SETUP_DB, STR_TASK_DB}) {
        const QString reason = checkDatabaseFile(file);
        if (!reason.isEmpty()) {
            return QStringLiteral("无法打开数据库文件：\n%1\n\n%2\n\n程序将退出。")
                .arg(QDir::toNativeSeparators(databasePath(file)), reason);
        }
    }
    return {};
}

QString claimProgramWindow(FileLock &lock)
{
    lock = lockProgramWindow();
    if (lock.held())
        return {};
    if (!lock.busy())
        return QStringLiteral("无法锁定程序文件夹“%1”：%2").arg(QDir::toNativeSeparators(selfPath()), lock.holder());
    return QStringLiteral("程序文件夹“%1”已有一个Tessarine窗口在运行（%2）。\n\n"
                          "同一程序文件夹只能打开一个窗口，否则两个窗口会同时下载同一任务、互相覆盖设置。"
                          "请切换到已打开的窗口；命令行 tessarine-cli 仍可同时使用。")
        .arg(QDir::toNativeSeparators(selfPath()), lock.holder());
}

QString programHelpText()
{
    return QStringLiteral(
        "用法: tessarine [--home DIR]\n\n"
        "按每个网站的规则逐章下载网络连载小说，保存为文本、ZIP 或 EPUB（窗口程序；\n"
        "不开窗口的命令行程序见 tessarine-cli --help）。\n\n"
        "  --home DIR   程序文件夹：数据库、下载和设置所在的文件夹\n"
        "  --version    显示版本和所用的程序文件夹\n"
        "  --help       显示本帮助\n\n"
        "程序文件夹：默认为可执行文件所在文件夹（便携）；程序安装在系统文件夹（如 /usr/bin）\n"
        "或该文件夹不可写时，为用户数据文件夹 ~/.local/share/Tessarine，图片、帮助和模板\n"
        "则取自安装的共享文件夹（如 /usr/share/tessarine）。\n");
}

StartOptions readStartOptions(const QStringList &arguments)
{
    StartOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            options.help = true;
        } else if (a == QLatin1String("--version") || a == QLatin1String("-v")) {
            options.version = true;
        } else if (a == QLatin1String("--home") || a.startsWith(QLatin1String("--home="))) {
            const QString value = a == QLatin1String("--home") ? arguments.value(++i) : a.mid(7);
            if (value.isEmpty()) {
                options.error = QStringLiteral("--home 后面需要一个文件夹");
                return options;
            }
            options.home = value;
        } else {
            options.error = QStringLiteral("%1 %2（tessarine --help 显示用法）")
                                .arg(a.startsWith(u'-') ? QStringLiteral("未知选项") : QStringLiteral("多余的参数"), a);
            return options;
        }
    }
    return options;
}

namespace {
void writeTo(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// The help, the version and a wrong option need no window (and no display).
std::optional<int> answerWithoutWindow(int &argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const bool asked = std::any_of(arguments.cbegin(), arguments.cend(), [](const QString &a) {
        return a == QLatin1String("--help") || a == QLatin1String("-h") || a == QLatin1String("--version") ||
               a == QLatin1String("-v");
    });
    if (!asked)
        return std::nullopt;
    QCoreApplication app(argc, argv);
    const StartOptions options = readStartOptions(arguments);
    if (!options.error.isEmpty()) {
        writeTo(stderr, QStringLiteral("tessarine: %1\n").arg(options.error));
        return 2;
    }
    if (options.help) {
        writeTo(stdout, programHelpText());
        return 0;
    }
    initSelfPath(argc > 0 ? argv[0] : nullptr, options.home);
    writeTo(stdout, STR_SOFTWARE_NAME + u' ' + STR_VERSION_NUMBER + u'\n' + programFolderDescription() + u'\n');
    return 0;
}
} // namespace

int runApplication(int &argc, char **argv)
{
    if (const std::optional<int> code = answerWithoutWindow(argc, argv))
        return *code;
    QApplication app(argc, argv);
    // Qt has taken its own options (-platform, -style and so on) out of the arguments.
    const StartOptions options = readStartOptions(QApplication::arguments().mid(1));
    if (!options.error.isEmpty()) {
        writeTo(stderr, QStringLiteral("tessarine: %1\n").arg(options.error));
        return 2;
    }
    initSelfPath(argc > 0 ? argv[0] : nullptr, options.home);
    makeProgramFolder();
    initFonts();
    initTranslations(app);
    initHttpClient();

    // Nothing may be written before this check: a folder or file that cannot be used ends the
    // program with one message, and no database is created on the way.
    const QString problem = checkProgramDatabases();
    if (!problem.isEmpty()) {
        qWarning().noquote() << QStringLiteral("startup:%1").arg(QString(problem).replace(u'\n', u' '));
        QMessageBox::critical(nullptr, STR_SOFTWARE_NAME, problem);
        return 1;
    }
    FileLock windowLock;
    if (const QString refused = claimProgramWindow(windowLock); !refused.isEmpty()) {
        // Only a way out: a second window on the same folder is not offered.
        QMessageBox box(QMessageBox::Warning, STR_SOFTWARE_NAME, refused);
        box.addButton(QStringLiteral("退出"), QMessageBox::AcceptRole);
        box.exec();
        return 1;
    }

    // An installed program's user gets a help folder of their own (the readme is renamed there).
    if (const QString helpProblem = provideHelpFolder(); !helpProblem.isEmpty())
        qWarning().noquote() << QStringLiteral("帮助文件夹：%1").arg(helpProblem);

    setWindowIconFromProgram();
    setWindowPlacesKept(true);
    main window;
    window.setRunWindowOpener(openRunWindow);
    registerWizardAsSiteEditor();
    window.show();
    return app.exec();
}

} // namespace tess
