#include "app/startup.h"

#include "app/constants.h"
#include "app/mainwindow.h"
#include "app/programfolder.h"
#include "run/taskstart.h"
#include "storage/database.h"

#include <QApplication>
#include <QMessageBox>

namespace tess {

QString checkProgramDatabases()
{
    for (const QString &file : {STR_SETUP_DB, STR_TASK_DB}) {
        const QString reason = checkDatabaseFile(file);
        if (!reason.isEmpty()) {
            return QStringLiteral("无法打开数据库文件：\n%1\n\n%2\n\n程序将退出。")
                .arg(databasePath(file), reason);
        }
    }
    return {};
}

int runApplication(int &argc, char **argv)
{
    QApplication app(argc, argv);
    initSelfPath(argc > 0 ? argv[0] : nullptr);

    const QString problem = checkProgramDatabases();
    if (!problem.isEmpty()) {
        QMessageBox::critical(nullptr, STR_SOFTWARE_NAME, problem);
        return 1;
    }

    main window;
    window.setRunWindowOpener(openRunWindow);
    window.show();
    return app.exec();
}

} // namespace tess
