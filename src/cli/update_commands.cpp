// tessarine-cli update: stored tasks grow by the chapters their sites published since.

#include "base/constants.h"
#include "cli/cli.h"
#include "cli/options.h"
#include "storage/database.h"
#include "storage/settings.h"
#include "tasks/taskupdate.h"
#include "web/fetch.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tess::cli {

namespace {

const char *outcomeName(TaskUpdateResult::Outcome outcome)
{
    switch (outcome) {
    case TaskUpdateResult::Outcome::NewChapters:
        return "new-chapters";
    case TaskUpdateResult::Outcome::NothingNew:
        return "nothing-new";
    case TaskUpdateResult::Outcome::TaskMissing:
        return "task-missing";
    case TaskUpdateResult::Outcome::FetchFailed:
        return "fetch-failed";
    case TaskUpdateResult::Outcome::NoChapters:
        return "no-chapters";
    case TaskUpdateResult::Outcome::StoreFailed:
        return "store-failed";
    case TaskUpdateResult::Outcome::Moved:
        return "moved";
    case TaskUpdateResult::Outcome::Busy:
        return "busy";
    }
    return "";
}

int runUpdate(const QStringList &arguments)
{
    CommandLine p(QStringLiteral("update"), QStringLiteral("重新读取任务的目录页，把新发布的章节追加到任务的章节列表\n"
                                                           "每个检查成功的任务输出一行：编号<TAB>书名<TAB>新章节数<TAB>章节总数；消息写到标准错误"));
    p.addPositional(QStringLiteral("TASK_ID"), QStringLiteral("任务编号（见 tasks），可以给出多个"), QStringLiteral("[TASK_ID...]"));
    p.addOptions({
        {QStringLiteral("all"), QStringLiteral("检查所有已保存的任务")},
        {QStringLiteral("run"), QStringLiteral("随后下载每个仍有未下载章节的任务（含此前发现的新章节），与 run 相同")},
    });
    p.addJsonOption(QStringLiteral("[{\"id\": 编号, \"name\": 书名, \"outcome\": new-chapters|nothing-new|task-missing|"
                                   "fetch-failed|no-chapters|store-failed|moved|busy, \"added\": 新章节数, \"chapters\": 章节总数, "
                                   "\"message\": 消息}, …]"));
    if (const int rc = p.parse(arguments, 0, -1); rc >= 0)
        return rc;
    QList<qint64> ids;
    for (const QString &arg : p.positionalArguments()) {
        bool numeric = false;
        const qint64 id = arg.toLongLong(&numeric);
        if (!numeric || id <= 0)
            return p.usageError(QStringLiteral("任务编号必须是正整数，而不是“%1”").arg(arg));
        ids.append(id);
    }
    if (ids.isEmpty() && !p.isSet(QStringLiteral("all")))
        return p.usageError(QStringLiteral("请给出任务编号，或用 --all 检查所有任务"));
    if (!QFileInfo::exists(databasePath(STR_TASK_DB)))
        return failure(QStringLiteral("没有已保存的任务：%1 不存在").arg(databasePath(STR_TASK_DB)));
    setUpDatabases();
    if (p.isSet(QStringLiteral("all"))) {
        try {
            for (const DbRow &r : getDatabFromSQL(QStringLiteral("SELECT id FROM CaptureTask ORDER BY id"), {}, STR_TASK_DB)) {
                const qint64 id = r.value(0).toLongLong();
                if (!ids.contains(id))
                    ids.append(id);
            }
        } catch (const DatabaseError &e) {
            return failure(QStringLiteral("无法读取 %1（%2）").arg(STR_TASK_DB, QString::fromUtf8(e.what())));
        }
        if (ids.isEmpty())
            err(QStringLiteral("没有已保存的任务\n"));
    }

    initHttpClient();
    const int timeout = settings::readInt(settings::Key::Timeout, settings::Reader::MainWindow);
    const int tries = settings::readInt(settings::Key::TryTime, settings::Reader::MainWindow);
    int exitCode = Ok;
    QList<qint64> grown;
    QJsonArray list;
    for (const qint64 id : ids) {
        const TaskUpdateResult r = updateTaskChapters(id, timeout, tries);
        err(withoutMarkers(r.message) + u'\n');
        if (p.json())
            list.append(QJsonObject{{QStringLiteral("id"), id},
                                    {QStringLiteral("name"), r.name},
                                    {QStringLiteral("outcome"), QString::fromLatin1(outcomeName(r.outcome))},
                                    {QStringLiteral("added"), r.added},
                                    {QStringLiteral("chapters"), r.chapters},
                                    {QStringLiteral("message"), withoutMarkers(r.message)}});
        if (!r.ok()) {
            exitCode = Failed;
            continue;
        }
        if (!p.json())
            out(QStringLiteral("%1\t%2\t%3\t%4\n").arg(id).arg(oneField(r.name)).arg(r.added).arg(r.chapters));
        // Chapters found by an earlier check and not captured yet are captured too.
        if (r.pending > 0)
            grown.append(id);
    }
    if (p.json())
        out(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Indented)));
    if (p.isSet(QStringLiteral("run"))) {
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

TESS_CLI_COMMAND("update", "检查任务的新章节", runUpdate);

} // namespace tess::cli
