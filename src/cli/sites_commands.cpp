// Subcommand for the preset site library: sites list | export FILE [ID...] | import FILE.

#include "base/constants.h"
#include "cli/cli.h"
#include "cli/options.h"
#include "sites/exchange.h"
#include "sites/sitelibrary.h"
#include "storage/database.h"
#include "storage/schema.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace tess::cli {

namespace {

const QString kHelp = QStringLiteral("用法：tessarine-cli sites 操作 [选项] [参数...]\n"
                                     "预设网站的列表与规则交换文件\n\n"
                                     "操作：\n"
                                     "  list                 列出预设网站：编号<TAB>名称<TAB>域名（按排序）\n"
                                     "  export FILE [ID...]  导出预设网站规则（不给编号时导出全部），进度写到标准错误\n"
                                     "  import FILE          导入规则文件，进度写到标准错误\n\n"
                                     "选项：\n"
                                     "  -h, --help           显示本帮助；tessarine-cli sites 操作 --help 显示该操作的选项\n");

// The program's databases and the preset tables, as the site manager makes them.
void setUpSiteTables()
{
    setUpDatabases();
    schema::createSiteTables();
}

int listCommand(const QStringList &arguments)
{
    CommandLine p(QStringLiteral("sites list"), QStringLiteral("列出预设网站（按排序），每个网站一行：编号<TAB>名称<TAB>域名"));
    p.addJsonOption(QStringLiteral("[{\"id\": 编号, \"name\": 名称, \"domain\": 域名}, …]"));
    if (const int rc = p.parse(arguments, 0, 0); rc >= 0)
        return rc;
    setUpSiteTables();
    const QList<SiteRow> sites = listSites();
    if (p.json()) {
        QJsonArray list;
        for (const SiteRow &row : sites)
            list.append(QJsonObject{{QStringLiteral("id"), row.id},
                                    {QStringLiteral("name"), row.name},
                                    {QStringLiteral("domain"), row.domain}});
        out(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Indented)));
        return Ok;
    }
    for (const SiteRow &row : sites)
        out(QStringLiteral("%1\t%2\t%3\n").arg(row.id).arg(oneField(row.name), oneField(row.domain)));
    return Ok;
}

// True when `path` is one of the program's own databases (or their journals), which an export
// must never replace.
bool isProgramDatabase(const QString &path)
{
    const QFileInfo target(path);
    const QString wanted = target.exists() ? target.canonicalFilePath() : QDir::cleanPath(target.absoluteFilePath());
    for (const QString &file : {STR_SETUP_DB, STR_TASK_DB}) {
        const QFileInfo db(databasePath(file));
        for (const QString &suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            const QFileInfo own(db.absoluteFilePath() + suffix);
            const QString ownPath = own.exists() ? own.canonicalFilePath() : QDir::cleanPath(own.absoluteFilePath());
            if (ownPath == wanted)
                return true;
        }
    }
    return false;
}

int exportCommand(const QStringList &arguments)
{
    CommandLine p(QStringLiteral("sites export"),
                  QStringLiteral("把预设网站的规则导出到规则交换文件（不给编号时导出全部），进度写到标准错误"));
    p.addPositional(QStringLiteral("FILE"), QStringLiteral("导出文件，已有的文件被替换（程序自己的 system.db、task.db 除外）"));
    p.addPositional(QStringLiteral("ID"), QStringLiteral("网站编号（见 sites list），可以给出多个"), QStringLiteral("[ID...]"));
    if (const int rc = p.parse(arguments, 1, -1); rc >= 0)
        return rc;
    const QStringList args = p.positionalArguments();
    const QString path = args.first();
    if (isProgramDatabase(path))
        return p.usageError(QStringLiteral("不能导出到程序自己的数据库文件 %1").arg(path));
    QList<qint64> wanted;
    for (const QString &text : args.mid(1)) {
        bool ok = false;
        const qint64 id = text.toLongLong(&ok);
        if (!ok)
            return p.usageError(QStringLiteral("不是网站编号：%1（见 sites list）").arg(text));
        if (!wanted.contains(id)) // a repeated id is the same site
            wanted << id;
    }
    setUpSiteTables();
    QList<qint64> ids;
    if (wanted.isEmpty()) {
        for (const SiteRow &row : listSites())
            ids << row.id;
    } else {
        QSet<qint64> known;
        for (const SiteRow &row : listSites())
            known.insert(row.id);
        for (const qint64 id : wanted) {
            if (!known.contains(id))
                return failure(QStringLiteral("没有编号为 %1 的预设网站").arg(id));
        }
        ids = wanted;
    }
    if (ids.isEmpty())
        return failure(QStringLiteral("没有可导出的预设网站"));
    const int count = int(ids.size());
    const ExportResult result = exportSites(path, ids, [count](int k, const QString &name) {
        progress(withoutMarkers(progressText(k, count, name)));
    });
    if (!result.ok)
        return failure(withoutMarkers(exportMessage(result, path)));
    err(withoutMarkers(exportMessage(result, path)) + u'\n');
    return Ok;
}

int importCommand(const QStringList &arguments)
{
    CommandLine p(QStringLiteral("sites import"),
                  QStringLiteral("导入规则交换文件：域名已有的网站跳过，有错误的段写到程序文件夹的 ErrorDatas.ini；进度与结果写到标准错误"));
    p.addPositional(QStringLiteral("FILE"), QStringLiteral("规则交换文件"));
    if (const int rc = p.parse(arguments, 1, 1); rc >= 0)
        return rc;
    const QString path = p.positionalArguments().first();
    setUpSiteTables();
    QString reason;
    const std::optional<ExchangeFile> file = readExchangeFile(path, &reason);
    if (!file)
        return failure(withoutMarkers(unreadableMessage(path, reason)));
    const int count = int(file->siteSections().size());
    ImportHooks hooks;
    hooks.progress = [count](int k, const QString &name) { progress(withoutMarkers(progressText(k, count, name))); };
    const ImportReport report = importSections(*file, int(listSites().size()), hooks);
    QString text = importSummary(report);
    if (!report.faulty.isEmpty()) {
        QString writeError;
        const QString log = createErrorLog(*file, report, &writeError);
        text += faultyMessage(report, log, writeError);
        if (!log.isEmpty())
            text += QStringLiteral(" ") + log;
    }
    if (!report.databaseError.isEmpty())
        return failure(withoutMarkers(text));
    err(withoutMarkers(text) + u'\n');
    return Ok;
}

int runSites(const QStringList &arguments)
{
    const QString action = arguments.value(1);
    // "sites export --help" is the action's own help.
    const QStringList rest = arguments.mid(1);
    if (action == QLatin1String("list"))
        return listCommand(rest);
    if (action == QLatin1String("export"))
        return exportCommand(rest);
    if (action == QLatin1String("import"))
        return importCommand(rest);
    if (action == QLatin1String("-h") || action == QLatin1String("--help")) {
        out(kHelp);
        return Ok;
    }
    return usageError(action.isEmpty() ? QStringLiteral("sites 需要一个操作：list、export 或 import（tessarine-cli sites --help 显示用法）")
                                       : QStringLiteral("sites 没有操作“%1”，只有 list、export 和 import（tessarine-cli sites --help 显示用法）").arg(action));
}

} // namespace

TESS_CLI_COMMAND("sites", "预设网站：列出、导出与导入规则", runSites);

} // namespace tess::cli
