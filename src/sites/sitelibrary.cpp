#include "sites/sitelibrary.h"

#include "base/constants.h"
#include "sites/presetstore.h"
#include "storage/database.h"
#include "storage/schema.h"

#include <QDebug>
#include <QHash>
#include <QSet>
#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>
#include <utility>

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

QList<StoredSite> readStoredSites(const QList<qint64> &ids)
{
    QList<StoredSite> sites;
    constexpr qsizetype kChunk = 400; // well below SQLite's limit of bound values
    try {
        SQLite::Database db = openDatabase(STR_SETUP_DB, false);
        for (qsizetype start = 0; start < ids.size(); start += kChunk) {
            const QList<qint64> chunk = ids.mid(start, kChunk);
            const std::string marks = sqlPlaceholders(chunk.size()).toStdString();
            QHash<qint64, StoredSite> found;
            SQLite::Statement base(db, "SELECT id, sort, name, code, textCode, url, domain, note FROM WebSites WHERE id IN (" +
                                           marks + ")");
            SQLite::Statement rules(db, "SELECT site_id, name, value FROM CaptureSetup WHERE site_id IN (" + marks +
                                            ") ORDER BY id");
            for (int i = 0; i < chunk.size(); ++i) {
                base.bind(i + 1, static_cast<int64_t>(chunk[i]));
                rules.bind(i + 1, static_cast<int64_t>(chunk[i]));
            }
            auto text = [](SQLite::Statement &q, int column) {
                const SQLite::Column c = q.getColumn(column);
                return QString::fromUtf8(c.getText(), c.getBytes());
            };
            while (base.executeStep()) {
                StoredSite stored;
                stored.site.id = base.getColumn(0).getInt64();
                stored.site.sort = base.getColumn(1).getInt64();
                stored.site.name = text(base, 2);
                stored.site.code = text(base, 3);
                stored.site.textCode = text(base, 4);
                stored.site.url = text(base, 5);
                stored.site.domain = text(base, 6);
                stored.site.note = text(base, 7);
                found.insert(stored.site.id, stored);
            }
            while (rules.executeStep()) {
                const auto it = found.find(rules.getColumn(0).getInt64());
                if (it != found.end())
                    it->rules.append(RuleRow{text(rules, 1), text(rules, 2)});
            }
            for (const qint64 id : chunk) {
                if (const auto it = found.constFind(id); it != found.constEnd())
                    sites.append(*it);
            }
        }
    } catch (const std::exception &e) {
        warnDatabase(QStringLiteral("读取要导出的预设网站失败"), e);
    }
    return sites;
}

struct SiteWriter::Impl {
    std::optional<SQLite::Database> db;
    int batch = 500;
    int pending = 0;
    bool open = false; // a transaction is open
    bool lost = false; // SQLite rolled back the open transaction
    QString error;
};

SiteWriter::SiteWriter(int batch) : d(std::make_unique<Impl>())
{
    d->batch = qMax(1, batch);
    if (!schema::createSiteTables()) {
        d->error = lastDbFailureText();
        return;
    }
    try {
        d->db.emplace(openDatabase(STR_SETUP_DB));
    } catch (const std::exception &e) {
        warnDatabase(QStringLiteral("打开预设网站数据库失败"), e);
        d->error = databaseErrorReason(e);
    }
}

SiteWriter::~SiteWriter() { commit(); }

bool SiteWriter::holds(const QString &domain)
{
    if (!d->db)
        return isExistWebsite(domain);
    try {
        // As isExistWebsite: the domain as a literal prefix, ASCII letters without regard to case.
        QString pattern = domain;
        pattern.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
        SQLite::Statement query(*d->db, "SELECT 1 FROM WebSites WHERE domain LIKE ? ESCAPE '\\' LIMIT 1");
        query.bind(1, (pattern + u'%').toStdString());
        return query.executeStep();
    } catch (const std::exception &e) {
        warnDatabase(QStringLiteral("查询预设网站失败"), e);
        return false;
    }
}

qint64 SiteWriter::insert(const PresetSite &site, qint64 sort, const QList<RuleRow> &rules)
{
    if (!d->db)
        return 0;
    SQLite::Database &db = *d->db;
    try {
        if (!d->open) {
            db.exec("BEGIN");
            d->open = true;
        }
        db.exec("SAVEPOINT site");
        try {
            SQLite::Statement row(db, "INSERT INTO WebSites (sort, name, code, textCode, url, domain, note) VALUES (?, ?, ?, ?, ?, ?, ?)");
            row.bind(1, static_cast<int64_t>(sort));
            int column = 2;
            for (const QString *value : {&site.name, &site.code, &site.textCode, &site.url, &site.domain, &site.note})
                row.bind(column++, value->toStdString());
            row.exec();
            const qint64 id = db.getLastInsertRowid();
            SQLite::Statement rule(db, "INSERT INTO CaptureSetup (site_id, name, value) VALUES (?, ?, ?)");
            for (const RuleRow &r : rules) {
                rule.bind(1, static_cast<int64_t>(id));
                rule.bind(2, r.key.toStdString());
                rule.bind(3, r.value.toStdString());
                rule.exec();
                rule.reset();
            }
            db.exec("RELEASE site");
            ++d->pending;
            return id;
        } catch (const std::exception &) {
            if (sqlite3_get_autocommit(db.getHandle()) == 0) {
                db.exec("ROLLBACK TO site");
                db.exec("RELEASE site");
            }
            throw;
        }
    } catch (const std::exception &e) {
        warnDatabase(QStringLiteral("存入预设网站失败"), e);
        d->error = databaseErrorReason(e);
        // Some failures (a full disk) make SQLite roll back the whole transaction: the sites
        // stored since the last commit are gone, which the next commit reports.
        if (d->open && sqlite3_get_autocommit(db.getHandle()) != 0) {
            d->open = false;
            d->lost = true;
        }
        return 0;
    }
}

int SiteWriter::pending() const { return d->pending; }

QString SiteWriter::error() const { return d->error; }

bool SiteWriter::full() const { return d->pending >= d->batch; }

bool SiteWriter::commit()
{
    if (std::exchange(d->lost, false)) {
        d->pending = 0;
        return false;
    }
    if (!d->db || !d->open)
        return true;
    d->open = false;
    d->pending = 0;
    try {
        d->db->exec("COMMIT");
        return true;
    } catch (const std::exception &e) {
        warnDatabase(QStringLiteral("存入预设网站失败"), e);
        d->error = databaseErrorReason(e);
        try {
            d->db->exec("ROLLBACK");
        } catch (const std::exception &) {
            // Nothing more to undo: SQLite rolled back itself.
        }
        return false;
    }
}

} // namespace tess
