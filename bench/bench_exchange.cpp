// Figures for the rule exchange file: parsing and writing a large file, and exporting and
// importing a library of preset sites in a temporary program folder.
#include "base/constants.h"
#include "base/programfolder.h"
#include "sites/exchange.h"
#include "sites/inifile.h"
#include "sites/presetstore.h"
#include "sites/sitelibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

using namespace tess;

namespace {

double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int sites = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 300;
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source"));
    const QString target = dir.filePath(QStringLiteral("target"));
    QDir().mkpath(source);
    QDir().mkpath(target);

    setSelfPath(source);
    QList<qint64> ids;
    QElapsedTimer t;
    t.start();
    {
        // Seeded as an import stores sites: one connection, a commit every few hundred.
        SiteWriter writer;
        const QList<RuleRow> rules = [] {
            QList<RuleRow> list;
            for (const RuleName &rule : STRS_RULES_DEFINE_NAMES)
                list.append(RuleRow{QLatin1String(rule.key), QStringLiteral("<div[^>]*>(.*?)</div>")});
            return list;
        }();
        for (int i = 0; i < sites; ++i) {
            PresetSite site;
            site.name = QStringLiteral("站点%1 [www.s%1.com]").arg(i);
            site.code = QStringLiteral("GBK");
            site.textCode = QStringLiteral("GBK");
            site.url = QStringLiteral("https://www.s%1.com/book/%E4%B8%AD/").arg(i);
            site.domain = QStringLiteral("https://www.s%1.com").arg(i);
            site.note = QStringLiteral("第一行\\n第二行");
            ids << writer.insert(site, i + 1, rules);
            if (writer.full())
                writer.commit();
        }
    }
    std::printf("library of %d sites stored      %9.1f ms\n", sites, msSince(t));
    const QString file = dir.filePath(QStringLiteral("sites.ini"));
    t.restart();
    int told = 0;
    const ExportResult exported = exportSites(file, ids, [&told](int, const QString &) { ++told; });
    std::printf("export of %d sites            %9.1f ms (%d progress lines)\n", exported.written, msSince(t), told);

    QFile in(file);
    in.open(QIODevice::ReadOnly);
    const QByteArray bytes = in.readAll();
    t.restart();
    const int rounds = 20;
    for (int i = 0; i < rounds; ++i)
        parseIniBytes(bytes);
    std::printf("parse of %lld bytes            %9.3f ms per file\n", static_cast<long long>(bytes.size()),
                msSince(t) / rounds);
    const std::optional<IniDocument> doc = parseIniBytes(bytes);
    t.restart();
    for (int i = 0; i < rounds; ++i)
        writeIni(*doc);
    std::printf("write of the same document     %9.3f ms per file\n", msSince(t) / rounds);

    setSelfPath(target);
    QString error;
    const std::optional<ExchangeFile> exchange = readExchangeFile(file, &error);
    t.restart();
    const ImportReport first = importSections(*exchange, 0);
    std::printf("import into an empty library   %9.1f ms (%.2f ms per site, %d imported)\n", msSince(t),
                msSince(t) / qMax(1, first.counted), first.imported);
    t.restart();
    const ImportReport again = importSections(*exchange, int(listSites().size()));
    std::printf("re-import, every site held     %9.1f ms (%d existing)\n", msSince(t), again.existing);
    return 0;
}
