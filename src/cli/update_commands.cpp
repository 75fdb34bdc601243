// tessarine-cli update: stored tasks grow by the chapters their sites published since.

#include "base/constants.h"
#include "cli/cli.h"
#include "storage/database.h"
#include "storage/settings.h"
#include "tasks/taskupdate.h"
#include "web/fetch.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>

namespace tess::cli {

namespace {

int runUpdate(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("重新读取任务的目录页，把新发布的章节追加到任务的章节列表\n"
                                                    "每个任务输出一行：编号<TAB>书名<TAB>新章节数<TAB>章节总数"));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("TASK_ID..."), QStringLiteral("任务编号（见 tasks）"));
    const QCommandLineOption allOption(QStringLiteral("all"), QStringLiteral("检查所有已保存的任务"));
    const QCommandLineOption runOption(QStringLiteral("run"), QStringLiteral("随后下载每个仍有未下载章节的任务（含此前发现的新章节），与 run 相同"));
    parser.addOption(allOption);
    parser.addOption(runOption);
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        out(parser.helpText());
        return Ok;
    }
    QList<qint64> ids;
    for (const QString &arg : parser.positionalArguments()) {
        bool numeric = false;
        const qint64 id = arg.toLongLong(&numeric);
        if (!numeric || id <= 0)
            return usageError(QStringLiteral("任务编号必须是正整数，而不是“%1”").arg(arg));
        ids.append(id);
    }
    if (!QFileInfo::exists(databasePath(STR_TASK_DB)))
        return failure(QStringLiteral("没有已保存的任务：%1 不存在").arg(databasePath(STR_TASK_DB)));
    if (parser.isSet(allOption)) {
        try {
            for (const DbRow &r : getDatabFromSQL(QStringLiteral("SELECT id FROM CaptureTask ORDER BY id"), {}, STR_TASK_DB)) {
                const qint64 id = r.value(0).toLongLong();
                if (!ids.contains(id))
                    ids.append(id);
            }
        } catch (const DatabaseError &e) {
            return failure(QStringLiteral("无法读取 %1：%2").arg(STR_TASK_DB, QString::fromUtf8(e.what())));
        }
    }
    if (ids.isEmpty())
        return usageError(QStringLiteral("请给出任务编号，或用 --all 检查所有任务"));

    initHttpClient();
    const int timeout = settings::readInt(settings::Key::Timeout, settings::Reader::MainWindow);
    const int tries = settings::readInt(settings::Key::TryTime, settings::Reader::MainWindow);
    int exitCode = Ok;
    QList<qint64> grown;
    for (const qint64 id : ids) {
        const TaskUpdateResult r = updateTaskChapters(id, timeout, tries);
        err(withoutMarkers(r.message) + u'\n');
        if (!r.ok()) {
            exitCode = Failed;
            continue;
        }
        QString name = r.name;
        name.replace(QRegularExpression(QStringLiteral("[\\t\\r\\n]")), QStringLiteral(" "));
        out(QStringLiteral("%1\t%2\t%3\t%4\n").arg(id).arg(name).arg(r.added).arg(r.chapters));
        // Chapters found by an earlier check and not captured yet are captured too.
        if (r.pending > 0)
            grown.append(id);
    }
    if (parser.isSet(runOption)) {
        // The capture itself is the run command's, so both behave alike.
        const auto run = std::find_if(commands().cbegin(), commands().cend(),
                                      [](const Command &c) { return c.name == QLatin1String("run"); });
        for (const qint64 id : grown) {
            if (run != commands().cend() && run->run({QStringLiteral("run"), QString::number(id)}) != Ok)
                exitCode = Failed;
        }
    }
    return exitCode;
}

} // namespace

TESS_CLI_COMMAND("update", "检查任务的新章节：update TASK_ID... [--all] [--run]", runUpdate);

} // namespace tess::cli
