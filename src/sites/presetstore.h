#pragma once
// The preset sites of "system.db": a `WebSites` row with the site's base data and one
// `CaptureSetup` row per rule key. Shared by the wizard, the site manager, the rule exchange and
// the command line, so that a preset is read and written the same way everywhere.

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace tess {

struct PresetSite {
    qint64 id = 0;
    qint64 sort = 0;
    QString name;
    QString code;     // contents page encoding, as the wizard's box showed it
    QString textCode; // chapter page encoding; empty or "同目录页" means the contents page's
    QString url;      // reference address
    QString domain;   // scheme and host of `url`
    QString note;     // line breaks stored as the two characters "\" and "n"
};

// Key to value of a site's rule rows; when a key occurs twice the later row wins.
using RuleDict = QHash<QString, QString>;

// Empty when the site has no rows or the database cannot be read.
RuleDict getDictFromDb(qint64 siteId);
std::optional<PresetSite> getPresetSite(qint64 siteId);

// The query of a new address: the first site in id order whose domain contains `domain`
// (case-insensitive for ASCII letters, LIKE wildcards in `domain` matching only themselves).
// 0 when there is none.
qint64 findPresetSite(const QString &domain);

// True when a site holds exactly this domain (ASCII letters without regard to case): a second
// preset of the same site is refused.
bool isPresetDomainStored(const QString &domain);

// The rule values in key order (STRS_RULES_DEFINE_NAMES), each with the default of its key when
// it is missing or unusable: selection keys give their entry or 0, flags and numbers 0, texts "".
QStringList presetRuleValues(const RuleDict &dict);

// Stores a new site with a row for every rule key in one transaction: `sort` is the largest id so far
// plus 1. Returns the new site's id, 0 on failure (nothing is stored then).
qint64 insertPresetSite(const PresetSite &site, const QStringList &rules);

// Updates an edited site's base data and the value of every rule row it has, in one transaction;
// a key the site has no row for gets none, except the next-page texts, which a site stored before
// them gains when they are given.
bool updatePresetSite(qint64 siteId, const PresetSite &site, const QStringList &rules);

// A note as stored: each line break written as "\" followed by "n".
QString noteForStorage(const QString &note);

} // namespace tess
