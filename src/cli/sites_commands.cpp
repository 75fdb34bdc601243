// Subcommand for the preset site library: sites list | export FILE [ID...] | import FILE.

#include "cli/cli.h"
#include "sites/exchange.h"
#include "sites/sitelibrary.h"
#include "storage/schema.h"

#include <QSet>

namespace tess::cli {

namespace {

const QString kUsage = QStringLiteral("用法: tessarine-cli sites list | export FILE [ID...] | import FILE\n"
                                      "  list                 列出预设网站：编号<TAB>名称<TAB>域名（按排序）\n"
                                      "  export FILE [ID...]  导出预设网站规则（不给编号时导出全部）\n"
                                      "  import FILE          导入规则文件，进度写到标准错误\n");

int listCommand()
{
    for (const SiteRow &row : listSites())
        out(QStringLiteral("%1\t%2\t%3\n").arg(row.id).arg(row.name, row.domain));
    return Ok;
}

int exportCommand(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return usageError(QStringLiteral("sites export 需要一个导出文件名"));
    const QString path = arguments.first();
    QList<qint64> ids;
    if (arguments.size() == 1) {
        for (const SiteRow &row : listSites())
            ids << row.id;
    } else {
        QSet<qint64> known;
        for (const SiteRow &row : listSites())
            known.insert(row.id);
        for (const QString &text : arguments.mid(1)) {
            bool ok = false;
            const qint64 id = text.toLongLong(&ok);
            if (!ok)
                return usageError(QStringLiteral("不是网站编号：%1（见 sites list）").arg(text));
            if (!known.contains(id))
                return failure(QStringLiteral("没有编号为 %1 的预设网站").arg(id));
            ids << id;
        }
    }
    if (ids.isEmpty())
        return failure(QStringLiteral("没有可导出的预设网站"));
    const ExportResult result = exportSites(path, ids);
    if (!result.ok)
        return failure(withoutMarkers(exportMessage(result, path)));
    out(withoutMarkers(exportMessage(result, path)) + u'\n');
    return Ok;
}

int importCommand(const QStringList &arguments)
{
    if (arguments.size() != 1)
        return usageError(QStringLiteral("sites import 需要且只需要一个导入文件"));
    const QString path = arguments.first();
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
    out(withoutMarkers(text) + u'\n');
    return Ok;
}

int runSites(const QStringList &arguments)
{
    const QString action = arguments.value(1);
    if (action == QLatin1String("-h") || action == QLatin1String("--help")) {
        out(kUsage);
        return Ok;
    }
    if (!schema::createSiteTables())
        return failure(QStringLiteral("无法打开 system.db"));
    if (action == QLatin1String("list") && arguments.size() == 2)
        return listCommand();
    if (action == QLatin1String("export"))
        return exportCommand(arguments.mid(2));
    if (action == QLatin1String("import"))
        return importCommand(arguments.mid(2));
    err(kUsage);
    return Usage;
}

} // namespace

TESS_CLI_COMMAND("sites", "预设网站：sites list | export FILE [ID...] | import FILE", runSites);

} // namespace tess::cli
