// tessarine-cli tasks / run: the stored tasks and a headless capture run of one of them.

#include "base/constants.h"
#include "cli/cli.h"
#include "cli/options.h"
#include "run/scheduler.h"
#include "storage/database.h"
#include "storage/schema.h"
#include "web/fetch.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tess::cli {

namespace {

int runTasks(const QStringList &arguments)
{
    CommandLine p(QStringLiteral("tasks"), QStringLiteral("列出已保存的任务，每个任务一行：编号<TAB>书名<TAB>章节数<TAB>已下载章节数"));
    p.addJsonOption(QStringLiteral("[{\"id\": 编号, \"name\": 书名, \"chapters\": 章节数, \"downloaded\": 已下载章节数, \"save\": 保存文件夹}, …]"));
    if (const int rc = p.parse(arguments, 0, 0); rc >= 0)
        return rc;
    if (!QFileInfo::exists(databasePath(STR_TASK_DB))) {
        if (p.json())
            out(QStringLiteral("[]\n"));
        return Ok; // no task was ever stored
    }
    setUpDatabases();
    DbRows rows;
    try {
        rows = getDatabFromSQL(
            QStringLiteral("SELECT t.id, t.name, "
                           "(SELECT COUNT(*) FROM ChaptersList c WHERE c.task_id = t.id), "
                           "(SELECT COUNT(*) FROM ChaptersList c WHERE c.task_id = t.id AND c.complete = 1), "
                           "t.save "
                           "FROM CaptureTask t ORDER BY t.id"),
            {}, STR_TASK_DB);
    } catch (const DatabaseError &e) {
        return failure(QStringLiteral("无法读取 %1（%2）").arg(STR_TASK_DB, QString::fromUtf8(e.what())));
    }
    if (p.json()) {
        QJsonArray list;
        for (const DbRow &r : rows)
            list.append(QJsonObject{{QStringLiteral("id"), r.value(0).toLongLong()},
                                    {QStringLiteral("name"), r.value(1).toString()},
                                    {QStringLiteral("chapters"), r.value(2).toInt()},
                                    {QStringLiteral("downloaded"), r.value(3).toInt()},
                                    {QStringLiteral("save"), r.value(4).toString()}});
        out(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Indented)));
        return Ok;
    }
    for (const DbRow &r : rows)
        out(QStringLiteral("%1\t%2\t%3\t%4\n")
                .arg(r.value(0).toLongLong())
                .arg(oneField(r.value(1).toString()))
                .arg(r.value(2).toInt())
                .arg(r.value(3).toInt()));
    return Ok;
}

int runRun(const QStringList &arguments)
{
    CommandLine p(QStringLiteral("run"), QStringLiteral("下载一个已保存的任务，与以开始模式打开的任务捕获窗口相同：进度与消息写到标准错误"));
    p.addPositional(QStringLiteral("TASK_ID"), QStringLiteral("任务编号（见 tasks）"));
    p.addOption({QStringLiteral("mode"), QStringLiteral("smart（智能，默认）、multi（多线程）或 single（单线程）"),
                 QStringLiteral("MODE"), QStringLiteral("smart")});
    if (const int rc = p.parse(arguments, 1, 1); rc >= 0)
        return rc;
    const QStringList positional = p.positionalArguments();
    bool numeric = false;
    const qint64 taskId = positional.first().toLongLong(&numeric);
    if (!numeric || taskId <= 0)
        return p.usageError(QStringLiteral("任务编号必须是正整数，而不是“%1”").arg(positional.first()));
    const QString mode = p.value(QStringLiteral("mode"));
    int startMode = 0;
    if (mode == QLatin1String("smart"))
        startMode = StartSmart;
    else if (mode == QLatin1String("multi"))
        startMode = StartMulti;
    else if (mode == QLatin1String("single"))
        startMode = StartSingle;
    else
        return p.usageError(QStringLiteral("--mode 必须是 smart、multi 或 single，而不是“%1”").arg(mode));
    if (!QFileInfo::exists(databasePath(STR_TASK_DB)))
        return failure(QStringLiteral("没有任务 %1：%2 不存在").arg(taskId).arg(databasePath(STR_TASK_DB)));
    setUpDatabases();
    // The settings the run reads; a folder made by `add` alone may not have the table yet.
    schema::createSetupTable();
    initHttpClient();
    CaptureScheduler scheduler;
    scheduler.setEngine(defaultRunEngine());
    scheduler.setSingleModeName(QStringLiteral("用 --mode single 单线程下载"));
    if (!scheduler.load(taskId, false, startMode))
        return failure(scheduler.lastError());
    // A finished task whose output is missing goes on: the run writes the output.
    if (scheduler.queue().isEmpty() && !scheduler.outputMissing()) {
        err(QStringLiteral("任务已下载完成：《%1》\n").arg(scheduler.bookName()));
        return Ok;
    }

    QEventLoop loop;
    int exitCode = Failed;
    QObject::connect(&scheduler, &CaptureScheduler::progress, [](int, const QString &line) { progress(withoutMarkers(line)); });
    QObject::connect(&scheduler, &CaptureScheduler::message, [](const QString &line) { err(withoutMarkers(line) + u'\n'); });
    QObject::connect(&scheduler, &CaptureScheduler::outputWritten, [](const QString &message, const QString &path) {
        if (!message.isEmpty())
            err(withoutMarkers(message) + u'\n');
        if (!path.isEmpty())
            err(path + u'\n');
    });
    QObject::connect(&scheduler, &CaptureScheduler::startRefused, &loop, [&] {
        exitCode = Failed;
        loop.quit();
    });
    QObject::connect(&scheduler, &CaptureScheduler::finished, &loop, [&](bool ok) {
        exitCode = ok ? Ok : Failed;
        if (!ok) {
            // The retry budget is used up: say plainly what is still missing.
            int missing = 0;
            for (const RunChapter &row : scheduler.chapters())
                missing += row.status == 1 ? 0 : 1;
            if (missing > 0)
                err(QStringLiteral("《%1》仍有 %2 个章节未下载成功，可稍后再次运行 tessarine-cli run %3 继续下载\n")
                        .arg(scheduler.bookName())
                        .arg(missing)
                        .arg(taskId));
        }
        loop.quit();
    });
    scheduler.begin();
    loop.exec();
    return exitCode;
}

} // namespace

TESS_CLI_COMMAND("tasks", "列出已保存的任务", runTasks);
TESS_CLI_COMMAND("run", "下载一个任务", runRun);

} // namespace tess::cli
