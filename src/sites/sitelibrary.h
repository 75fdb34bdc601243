#pragma once
// The preset site list as the manager and the command line see it: rows in stored order,
// deleting sites with their rule rows, and saving a new order.

#include <QList>
#include <QString>
#include <optional>

namespace tess {

struct SiteRow {
    qint64 id = 0;
    QString name;
    QString domain;
};

// All sites ordered by `sort` (then id), or only those of `ids` in that order. Empty when the
// table cannot be read.
QList<SiteRow> listSites();
QList<SiteRow> listSites(const QList<qint64> &ids);

// Deletes the `WebSites` rows of exactly these ids and their `CaptureSetup` rows, in one
// transaction.
bool deleteSites(const QList<qint64> &ids);

// Sets each site's `sort` to its position in `ids`, 1 for the first, in one transaction.
bool updateSiteSort(const QList<qint64> &ids);

// Stores a site with the given `sort` and rule rows (key, value) in one transaction; the note is
// stored as given. The new id, or 0 when nothing was stored (`error`, when given, says why).
struct RuleRow {
    QString key;
    QString value;
};
struct PresetSite;
qint64 insertSiteWithRules(const PresetSite &site, qint64 sort, const QList<RuleRow> &rules,
                           QString *error = nullptr);

// The site's rule rows in stored order.
QList<RuleRow> siteRuleRows(qint64 siteId);

} // namespace tess
