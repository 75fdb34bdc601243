#include "app/startup.h"

#include "app/mainwindow.h"
#include "base/constants.h"
#include "base/embeddedimages.h"
#include "base/programfolder.h"
#include "storage/database.h"
#include "storage/tasklock.h"
#include "web/fetch.h"
#include "wizard/capturetask.h"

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

int runApplication(int &argc, char **argv)
{
    QApplication app(argc, argv);
    initSelfPath(argc > 0 ? argv[0] : nullptr);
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

    setWindowIconFromProgram();
    main window;
    window.setRunWindowOpener(openRunWindow);
    registerWizardAsSiteEditor();
    window.show();
    return app.exec();
}

} // namespace tess
