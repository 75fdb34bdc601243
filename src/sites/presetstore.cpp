#include "sites/presetstore.h"

#include "base/constants.h"
#include "storage/database.h"
#include "storage/schema.h"
#include "web/tags.h"

#include <QDebug>

namespace tess {

namespace {

// A LIKE pattern that matches `text` literally (with ESCAPE '\').
QString likeLiteral(const QString &text)
{
    QString pattern = text;
    pattern.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
    return pattern;
}

bool isModelKey(const QString &key)
{
    return key == QLatin1String("DirModel") || key == QLatin1String("ContentModel") ||
           key == QLatin1String("BookNameModel");
}

bool usableModel(const QString &key, int model)
{
    if (key == QLatin1String("DirModel"))
        return isContentsModel(model);
    if (key == QLatin1String("ContentModel"))
        return isChapterTextModel(model);
    return isBookNameModel(model);
}

// Entries each other selection key offers.
int selectionEntries(const QString &key)
{
    if (key == QLatin1String("PageModel"))
        return 3;
    if (key == QLatin1String("TrimModel"))
        return 7;
    return 0;
}

bool isNumberKey(const QString &key)
{
    return key == QLatin1String("DirRegular") || key == QLatin1String("ContentPage") || key == QLatin1String("DelAhead")
           || key == QLatin1String("DelBehind") || key == QLatin1String("AdRegular");
}

} // namespace

RuleDict getDictFromDb(qint64 siteId)
{
    RuleDict dict;
    try {
        const DbRows rows = getDatabFromSQL(
            QStringLiteral("SELECT name, value FROM CaptureSetup WHERE site_id = ? ORDER BY id"), {siteId});
        for (const DbRow &row : rows)
            dict.insert(row.value(0).toString(), row.value(1).toString());
    } catch (const std::exception &e) {
        warnDatabase(QStringLiteral("读取预设网站的规则失败"), e);
    }
    return dict;
}

std::optional<PresetSite> getPresetSite(qint64 siteId)
{
    try {
        const DbRows rows = getDatabFromSQL(
            QStringLiteral("SELECT id, sort, name, code, textCode, url, domain, note FROM WebSites WHERE id = ?"),
            {siteId});
        if (rows.isEmpty())
            return std::nullopt;
        const DbRow &row = rows.first();
        PresetSite site;
        site.id = row.value(0).toLongLong();
        site.sort = row.value(1).toLongLong();
        site.name = row.value(2).toString();
        site.code = row.value(3).toString();
        site.textCode = row.value(4).toString();
        site.url = row.value(5).toString();
        site.domain = row.value(6).toString();
        site.note = row.value(7).toString();
        return site;
    } catch (const std::exception &e) {
        warnDatabase(QStringLiteral("读取预设网站失败"), e);
        return std::nullopt;
    }
}

qint64 findPresetSite(const QString &domain)
{
    if (domain.isEmpty())
        return 0;
    try {
        const DbRows rows = getDatabFromSQL(
            QStringLiteral("SELECT id FROM WebSites WHERE domain LIKE ? ESCAPE '\\' ORDER BY id LIMIT 1"),
            {u'%' + likeLiteral(domain) + u'%'});
        return rows.isEmpty() ? 0 : rows.first().value(0).toLongLong();
    } catch (const std::exception &e) {
        warnDatabase(QStringLiteral("查找预设网站失败"), e);
        return 0;
    }
}

bool isPresetDomainStored(const QString &domain)
{
    try {
        const DbRows rows = getDatabFromSQL(
            QStringLiteral("SELECT COUNT(*) FROM WebSites WHERE domain LIKE ? ESCAPE '\\'"), {likeLiteral(domain)});
        return !rows.isEmpty() && rows.first().value(0).toLongLong() > 0;
    } catch (const std::exception &e) {
        warnDatabase(QStringLiteral("查询预设网站失败"), e);
        return false;
    }
}

QStringList presetRuleValues(const RuleDict &dict)
{
    QStringList values;
    for (const RuleName &rule : STRS_RULES_DEFINE_NAMES) {
        const QString key = QLatin1String(rule.key);
        const QString stored = dict.value(key);
        if (isModelKey(key)) {
            bool ok = false;
            const int n = stored.trimmed().toInt(&ok);
            values << QString::number(ok && usableModel(key, n) ? n : 0);
        } else if (const int entries = selectionEntries(key); entries > 0) {
            bool ok = false;
            const int n = stored.trimmed().toInt(&ok);
            values << QString::number(ok && n >= 0 && n < entries ? n : 0);
        } else if (isNumberKey(key)) {
            bool ok = false;
            const qint64 n = stored.trimmed().toLongLong(&ok);
            values << QString::number(ok ? n : 0);
        } else {
            values << stored;
        }
    }
    return values;
}

qint64 insertPresetSite(const PresetSite &site, const QStringList &rules)
{
    if (!schema::createSiteTables())
        return 0;
    QList<DbStatement> statements;
    statements << DbStatement{
        QStringLiteral("INSERT INTO WebSites (sort, name, code, textCode, url, domain, note) "
                       "VALUES ((SELECT IFNULL(MAX(id), 0) + 1 FROM WebSites), ?, ?, ?, ?, ?, ?)"),
        {site.name, site.code, site.textCode, site.url, site.domain, noteForStorage(site.note)}};
    for (int i = 0; i < int(STRS_RULES_DEFINE_NAMES.size()); ++i) {
        statements << DbStatement{
            QStringLiteral("INSERT INTO CaptureSetup (site_id, name, value) VALUES ((SELECT MAX(id) FROM WebSites), ?, ?)"),
            {QLatin1String(STRS_RULES_DEFINE_NAMES[i].key), rules.value(i)}};
    }
    if (!setDatabInTransaction(statements, STR_SETUP_DB))
        return 0;
    return getDataTableLastId(QStringLiteral("WebSites"));
}

bool updatePresetSite(qint64 siteId, const PresetSite &site, const QStringList &rules)
{
    QList<DbStatement> statements;
    statements << DbStatement{
        QStringLiteral("UPDATE WebSites SET name = ?, code = ?, textCode = ?, url = ?, domain = ?, note = ? WHERE id = ?"),
        {site.name, site.code, site.textCode, site.url, site.domain, noteForStorage(site.note), siteId}};
    for (int i = 0; i < int(STRS_RULES_DEFINE_NAMES.size()); ++i) {
        const QString key = QLatin1String(STRS_RULES_DEFINE_NAMES[i].key);
        statements << DbStatement{QStringLiteral("UPDATE CaptureSetup SET value = ? WHERE site_id = ? AND name = ?"),
                                  {rules.value(i), siteId, key}};
        // A site stored before the next-page texts existed gets their rows once they are given.
        if (i >= INT_RULE_KEYS_BEFORE_NEXT_LINKS && !rules.value(i).isEmpty()) {
            statements << DbStatement{
                QStringLiteral("INSERT INTO CaptureSetup (site_id, name, value) SELECT ?, ?, ? WHERE NOT EXISTS "
                               "(SELECT 1 FROM CaptureSetup WHERE site_id = ? AND name = ?)"),
                {siteId, key, rules.value(i), siteId, key}};
        }
    }
    return setDatabInTransaction(statements, STR_SETUP_DB);
}

QString noteForStorage(const QString &note)
{
    QString stored = note;
    stored.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    stored.replace(u'\n', QStringLiteral("\\n"));
    return stored;
}

} // namespace tess
