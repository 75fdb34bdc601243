#include "sites/sitelibrary.h"

#include "base/constants.h"
#include "sites/presetstore.h"
#include "storage/database.h"
#include "storage/schema.h"

#include <QDebug>
#include <QSet>

namespace tess {

namespace {

QList<SiteRow> rowsOf(const DbRows &rows)
{
    QList<SiteRow> sites;
    for (const DbRow &row : rows)
        sites.append(SiteRow{row.value(0).toLongLong(), row.value(1).toString(), row.value(2).toString()});
    return sites;
}

} // namespace

QList<SiteRow> listSites()
{
    try {
        return rowsOf(getDatabFromSQL(QStringLiteral("SELECT id, name, domain FROM WebSites ORDER BY sort, id")));
    } catch (const std::exception &e) {
        warnDatabase(QStringLiteral("读取预设网站列表失败"), e);
        return {};
    }
}

QList<SiteRow> listSites(const QList<qint64> &ids)
{
    // Filtered here rather than with a statement built from the ids: the list is small.
    const QSet<qint64> wanted(ids.begin(), ids.end());
    QList<SiteRow> sites;
    for (const SiteRow &row : listSites()) {
        if (wanted.contains(row.id))
            sites.append(row);
    }
    return sites;
}

bool deleteSites(const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return true;
    QList<DbStatement> statements;
    for (qint64 id : ids) {
        statements << DbStatement{QStringLiteral("DELETE FROM WebSites WHERE id = ?"), {id}};
        statements << DbStatement{QStringLiteral("DELETE FROM CaptureSetup WHERE site_id = ?"), {id}};
    }
    return setDatabInTransaction(statements, STR_SETUP_DB);
}

bool updateSiteSort(const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return true;
    QList<DbStatement> statements;
    for (qsizetype i = 0; i < ids.size(); ++i)
        statements << DbStatement{QStringLiteral("UPDATE WebSites SET sort = ? WHERE id = ?"), {qint64(i + 1), ids[i]}};
    return setDatabInTransaction(statements, STR_SETUP_DB);
}

qint64 insertSiteWithRules(const PresetSite &site, qint64 sort, const QList<RuleRow> &rules, QString *error)
{
    if (!schema::createSiteTables()) {
        if (error)
            *error = QStringLiteral("无法建立预设网站的数据表");
        return 0;
    }
    const qint64 before = getDataTableLastId(QStringLiteral("WebSites"));
    QList<DbStatement> statements;
    statements << DbStatement{
        QStringLiteral("INSERT INTO WebSites (sort, name, code, textCode, url, domain, note) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {sort, site.name, site.code, site.textCode, site.url, site.domain, site.note}};
    for (const RuleRow &rule : rules) {
        statements << DbStatement{
            QStringLiteral("INSERT INTO CaptureSetup (site_id, name, value) VALUES ((SELECT MAX(id) FROM WebSites), ?, ?)"),
            {rule.key, rule.value}};
    }
    if (!setDatabInTransaction(statements, STR_SETUP_DB)) {
        if (error)
            *error = lastDbFailureText();
        return 0;
    }
    const qint64 id = getDataTableLastId(QStringLiteral("WebSites"));
    if (id <= before && error)
        *error = QStringLiteral("存入后读不到新的预设网站");
    return id > before ? id : 0;
}

QList<RuleRow> siteRuleRows(qint64 siteId)
{
    QList<RuleRow> rules;
    try {
        const DbRows rows = getDatabFromSQL(
            QStringLiteral("SELECT name, value FROM CaptureSetup WHERE site_id = ? ORDER BY id"), {siteId});
        for (const DbRow &row : rows)
            rules.append(RuleRow{row.value(0).toString(), row.value(1).toString()});
    } catch (const std::exception &e) {
        warnDatabase(QStringLiteral("读取预设网站的规则失败"), e);
    }
    return rules;
}

} // namespace tess
