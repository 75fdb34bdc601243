#pragma once
// The preset site list as the manager and the command line see it: rows in stored order,
// deleting sites with their rule rows, and saving a new order.

#include "sites/presetstore.h"

#include <QList>
#include <QString>
#include <memory>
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

// A rule row of a site: its key and value.
struct RuleRow {
    QString key;
    QString value;
};

// The site's rule rows in stored order.
QList<RuleRow> siteRuleRows(qint64 siteId);

// A stored site with its rule rows in stored order.
struct StoredSite {
    PresetSite site;
    QList<RuleRow> rules;
};
// The stored ones of these sites, in the order of `ids`, read in a few statements over one
// connection (an export of thousands of sites reads them a few hundred at a time).
QList<StoredSite> readStoredSites(const QList<qint64> &ids);

// Stores many sites over one connection, each in a savepoint of its own, and commits every
// `batch` sites: a library of thousands of sites is imported without a transaction per site.
// Sites stored since the last commit are lost when it fails.
class SiteWriter {
public:
    explicit SiteWriter(int batch = 500);
    ~SiteWriter(); // commits what is pending
    SiteWriter(const SiteWriter &) = delete;
    SiteWriter &operator=(const SiteWriter &) = delete;

    // isExistWebsite on this connection: sites stored and not yet committed count too.
    bool holds(const QString &domain);
    // Stores the site with the given `sort` and rule rows (the note as given): the new id, or 0
    // when the site could not be stored (nothing of it is then); commit next,
    // since the failure may have taken the sites since the last commit with it.
    qint64 insert(const PresetSite &site, qint64 sort, const QList<RuleRow> &rules);
    // Sites stored since the last commit.
    int pending() const;
    // Why the last insert or commit failed, in Chinese ("" when none did).
    QString error() const;
    // True when the batch is full and should be committed.
    bool full() const;
    // Commits what is pending; false (those sites are then not stored) when that failed or a
    // failed insert took them.
    bool commit();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tess
