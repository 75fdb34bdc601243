#include "sites/exchange.h"

#include "storage/filewrite.h"

#include "base/constants.h"
#include "base/programfolder.h"
#include "sites/presetstore.h"
#include "sites/sitelibrary.h"
#include "storage/database.h"
#include "storage/schema.h"
#include "web/cssselector.h"
#include "web/tags.h"
#include "web/url.h"

#include <QFile>
#include <QHash>
#include <QSet>

namespace tess {

namespace {

const QString kVersionKey = QStringLiteral("版本");
const QString kCountKey = QStringLiteral("网站数量");
const QString kName = QStringLiteral("名称");
const QString kCode = QStringLiteral("编码");
const QString kTextCode = QStringLiteral("章节编码");
const QString kUrl = QStringLiteral("网址");
const QString kNote = QStringLiteral("备注");

// Rule files are small; anything far larger is not one.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;
// Rows 0 to 11 must be present in an imported section.
constexpr int kRequiredRules = 12;

// A rule of the section that selects by a CSS selector that does not parse: the site could never
// find anything with it. (An empty book name selector only finds no name, as an empty tag rule.)
bool hasBrokenSelector(const QList<RuleRow> &rules)
{
    QHash<QString, QString> values;
    for (const RuleRow &r : rules)
        values.insert(r.key, r.value);
    const char *const pairs[][2] = {
        {"DirModel", "DirAttrValue"}, {"ContentModel", "ContentAttrValue"}, {"BookNameModel", "BookNameValue"}};
    for (const auto &pair : pairs) {
        if (values.value(QLatin1String(pair[0])).trimmed() != QString::number(INT_TAG_MODEL_CSS))
            continue;
        const QString selector = values.value(QLatin1String(pair[1]));
        if (QLatin1String(pair[0]) == QLatin1String("BookNameModel") && selector.trimmed().isEmpty())
            continue;
        if (!cssSelectorError(selector).isEmpty())
            return true;
    }
    return false;
}

bool isVersionSection(const IniSection &s) { return s.name.toUpper() == STR_INI_FILE_VERSION_TEXT; }

bool writeWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    // The checked write every file takes: a full disk leaves an earlier file whole and says so.
    return writeFileAtomically(path, bytes, error);
}

// A domain that names a host: "https://" alone would match every site of the scheme.
bool hasHost(const QString &domain)
{
    const qsizetype sep = domain.indexOf(QLatin1String("://"));
    return !domain.isEmpty() && (sep < 0 || sep + 3 < domain.size());
}

} // namespace

// ---- export

IniDocument buildExportDocument(const QList<qint64> &ids, int *leftOut, const ExportProgress &progress)
{
    IniDocument doc;
    doc.sections.append(IniSection{STR_INI_FILE_VERSION_TEXT, {}});
    QSet<QString> domains;
    int skipped = 0;
    int done = 0;
    // A few hundred sites at a time: one statement for their rows, one for their rules.
    constexpr qsizetype kChunk = 400;
    for (qsizetype start = 0; start < ids.size(); start += kChunk) {
        for (const StoredSite &stored : readStoredSites(ids.mid(start, kChunk))) {
            const PresetSite &site = stored.site;
            if (progress)
                progress(++done, site.name);
            // The domain names the section, so a second site of one domain cannot be written.
            if (site.domain.isEmpty() || domains.contains(site.domain)) {
                ++skipped;
                continue;
            }
            domains.insert(site.domain);
            IniSection s{site.domain, {}};
            s.add(kName, site.name);
            s.add(kCode, site.code);
            s.add(kTextCode, site.textCode);
            s.add(kUrl, site.url);
            s.add(kNote, noteForStorage(site.note));
            // One entry per key: a key stored twice is written once with the later value (the one
            // that loading uses), since a repeated key would make the file unreadable.
            QStringList order;
            QHash<QString, QString> values;
            for (const RuleRow &rule : stored.rules) {
                const int index = ruleIndex(rule.key);
                if (index < 0)
                    continue;
                const QString label = QString::fromUtf8(STRS_RULES_DEFINE_NAMES[size_t(index)].label);
                if (!values.contains(label))
                    order << label;
                values.insert(label, rule.value);
            }
            for (const QString &label : order)
                s.add(label, values.value(label));
            doc.sections.append(s);
        }
    }
    doc.sections.first().add(kVersionKey, STR_VERSION_NUMBER);
    doc.sections.first().add(kCountKey, QString::number(doc.sections.size() - 1));
    if (leftOut)
        *leftOut = skipped;
    return doc;
}

ExportResult exportSites(const QString &path, const QList<qint64> &ids, const ExportProgress &progress)
{
    ExportResult result;
    const IniDocument doc = buildExportDocument(ids, &result.leftOut, progress);
    result.written = int(doc.sections.size()) - 1;
    result.ok = writeWhole(path, writeIni(doc), &result.error);
    return result;
}

QString exportMessage(const ExportResult &result, const QString &path)
{
    if (!result.ok)
        return QStringLiteral("无法写入导出文件“@1%1@1”：%2").arg(path, result.error);
    QString text = QStringLiteral("已成功将当前列表中的@1%1@1个预设网站规则导出到“@2%2@2”文件中。").arg(result.written).arg(path);
    if (result.leftOut > 0)
        text += QStringLiteral("另有@1%1@1个预设网站因域名重复（或没有域名）未导出。").arg(result.leftOut);
    return text;
}

// ---- import

std::optional<int> getVersion(const IniDocument &document)
{
    if (document.sections.isEmpty() || !isVersionSection(document.sections.first()))
        return 2;
    const std::optional<QString> version = document.sections.first().value(kVersionKey);
    if (!version || version->size() < 2)
        return std::nullopt;
    const qsizetype stop = version->indexOf(u'.');
    const QString major = version->mid(1, stop < 0 ? -1 : stop - 1);
    bool ok = false;
    const int number = major.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

QList<IniSection> ExchangeFile::siteSections() const
{
    return hasVersionSection ? document.sections.mid(1) : document.sections;
}

std::optional<ExchangeFile> readExchangeFile(const QString &path, QString *error)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("文件无法打开：%1").arg(readErrorText(in));
        return std::nullopt;
    }
    if (in.size() > kMaxFileSize) {
        *error = QStringLiteral("文件过大，不是规则文件");
        return std::nullopt;
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        *error = QStringLiteral("文件读取失败：%1").arg(readErrorText(in));
        return std::nullopt;
    }
    std::optional<IniDocument> doc = parseIniBytes(bytes, error);
    if (!doc)
        return std::nullopt;
    const std::optional<int> major = getVersion(*doc);
    if (!major) {
        *error = QStringLiteral("版本信息“%1”无法识别").arg(kVersionKey);
        return std::nullopt;
    }
    ExchangeFile file;
    file.path = path;
    file.document = std::move(*doc);
    file.hasVersionSection = !file.document.sections.isEmpty() && isVersionSection(file.document.sections.first());
    file.currentLayout = *major >= 3;
    return file;
}

ImportReport importSections(const ExchangeFile &file, int listSize, const ImportHooks &hooks)
{
    ImportReport report;
    const QList<IniSection> sections = file.siteSections();
    schema::createSiteTables();
    // New sites go behind every stored one, also when the stored order has gaps or larger values
    // than the list has rows (sites added since the last renumbering).
    qint64 sortBase = listSize;
    try {
        const DbRows rows = getDatabFromSQL(QStringLiteral("SELECT IFNULL(MAX(sort), 0) FROM WebSites"));
        if (!rows.isEmpty())
            sortBase = qMax(sortBase, rows.first().value(0).toLongLong());
    } catch (const std::exception &) {
        // An unreadable table shows up when the first site is stored.
    }
    // One connection for the whole import, committed every few hundred sites: a transaction per
    // site made a library of thousands take minutes.
    SiteWriter writer;
    QList<ImportedSite> uncommitted; // since the last commit
    const auto commit = [&] {
        if (writer.commit()) {
            if (hooks.added) {
                for (const ImportedSite &site : std::as_const(uncommitted))
                    hooks.added(site);
            }
        } else {
            // They did not reach the library (they are the last ones added), and every further
            // site would fail the same way: the import stops there.
            report.added.resize(report.added.size() - uncommitted.size());
            report.imported -= int(uncommitted.size());
            report.databaseError = writer.error().isEmpty() ? QStringLiteral("无法写入") : writer.error();
        }
        uncommitted.clear();
    };
    for (int index = 0; index < int(sections.size()); ++index) {
        if (hooks.goOn && !hooks.goOn()) {
            report.stopped = true;
            break;
        }
        const IniSection &s = sections[index];
        ++report.counted;
        QString name;
        if (file.currentLayout) {
            const std::optional<QString> given = s.value(kName);
            if (!given)
                continue;
            name = *given;
        } else {
            name = s.name.left(qMax<qsizetype>(0, s.name.size() - 3));
            name.remove(QStringLiteral("单书籍 ")).remove(QStringLiteral("多书籍 "));
        }
        if (hooks.progress)
            hooks.progress(report.counted, name);

        const std::optional<QString> url = s.value(kUrl);
        const std::optional<QString> code = s.value(kCode);
        const std::optional<QString> note = s.value(kNote);
        const std::optional<QString> textCode = file.currentLayout ? s.value(kTextCode) : code;
        if (!url || !code || !note || !textCode)
            continue;
        const QString domain = getDomainFromeUrl(*url, 1);
        if (!hasHost(domain)) {
            // Stored, it could never be found again and would hide every site of its scheme.
            report.faulty << index;
            continue;
        }
        if (writer.holds(domain)) {
            ++report.existing;
            continue;
        }

        QList<RuleRow> rules;
        bool faulty = false;
        for (int i = 0; i < int(STRS_RULES_DEFINE_NAMES.size()); ++i) {
            const RuleName &rule = STRS_RULES_DEFINE_NAMES[size_t(i)];
            const std::optional<QString> value = s.value(QString::fromUtf8(rule.label));
            if (!value) {
                if (i < kRequiredRules) {
                    faulty = true;
                    break;
                }
                continue;
            }
            QString stored = *value;
            const QLatin1String key(rule.key);
            if (!file.currentLayout && (key == QLatin1String("DirModel") || key == QLatin1String("ContentModel"))) {
                // The older layout counts the tag models from 1.
                bool ok = false;
                const int model = value->trimmed().toInt(&ok);
                if (!ok) {
                    faulty = true;
                    break;
                }
                stored = QString::number(model - 1);
            }
            rules.append(RuleRow{key, stored});
        }
        if (faulty || hasBrokenSelector(rules)) {
            report.faulty << index;
            continue;
        }

        PresetSite site;
        site.name = name;
        site.code = *code;
        site.textCode = *textCode;
        site.url = *url;
        site.domain = domain;
        site.note = QString(*note).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        const qint64 id = writer.insert(site, sortBase + report.imported + 1, rules);
        if (id == 0) {
            // The library cannot take sites now (a read-only file, a full disk): the rules are
            // not at fault, and every further site would fail the same way. The sites since the
            // last commit are kept if the failure left them.
            const QString error = writer.error();
            commit();
            if (report.databaseError.isEmpty())
                report.databaseError = error.isEmpty() ? QStringLiteral("无法写入") : error;
            break;
        }
        ++report.imported;
        const ImportedSite added{id, listSize + report.imported, name, domain};
        report.added << added;
        uncommitted.append(added);
        if (writer.full()) {
            commit();
            if (!report.databaseError.isEmpty())
                break;
        }
    }
    commit();
    if (!report.databaseError.isEmpty())
        report.counted = int(sections.size()); // the summary tells what the file holds
    return report;
}

QString createErrorLog(const ExchangeFile &file, const ImportReport &report, QString *error)
{
    IniDocument log;
    if (file.hasVersionSection)
        log.sections << file.document.sections.first();
    const QList<IniSection> sections = file.siteSections();
    for (int index : report.faulty)
        log.sections << sections.value(index);
    const QString path = programPath(STR_ERROR_INI_FILE_NAME);
    QString reason;
    if (!writeWhole(path, writeIni(log), &reason)) {
        if (error)
            *error = reason;
        return QString();
    }
    return path;
}

QString importSummary(const ImportReport &report)
{
    QString text = QStringLiteral("文件中共有@2%1@2个预设网站，已成功导入@1%2@1个。").arg(report.counted).arg(report.imported);
    if (report.existing > 0)
        text += QStringLiteral("有@2%1@2个预设网站已在数据库中！").arg(report.existing);
    if (!report.databaseError.isEmpty())
        text += QStringLiteral("%1写入失败，导入已停止：@1%2@1。").arg(STR_SETUP_DB, report.databaseError);
    return text;
}

QString faultyMessage(const ImportReport &report, const QString &errorFile, const QString &writeError)
{
    if (report.faulty.isEmpty())
        return QString();
    if (errorFile.isEmpty())
        return QStringLiteral("存在错误规则的预设网站有@1%1@1个，错误日志文件无法写入：%2").arg(report.faulty.size()).arg(writeError);
    return QStringLiteral("存在错误规则的预设网站有@1%1@1个，已生成错误日志文件（位于工具目录）。").arg(report.faulty.size());
}

QString unreadableMessage(const QString &path, const QString &reason)
{
    return QStringLiteral("无法读取导入文件“@1%1@1”：%2。未导入任何预设网站。").arg(path, reason);
}

QString progressText(int index, int count, const QString &text)
{
    const double percent = count > 0 ? double(index) / count * 100.0 : 0.0;
    return QStringLiteral("%1% %2").arg(percent, 0, 'f', 2).arg(text);
}

} // namespace tess
