#pragma once
// The rule exchange file: preset sites exported to and imported from INI text. No widget here:
// the manager window and the command line share every step and every message.

#include "sites/inifile.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace tess {

inline const QString STR_INI_FILE_VERSION_TEXT = QStringLiteral("VERSION");
inline const QString STR_ERROR_INI_FILE_NAME = QStringLiteral("ErrorDatas.ini");

// ---- export

struct ExportResult {
    bool ok = false;
    int written = 0; // site sections in the file
    int leftOut = 0; // sites not written: their domain was taken by an earlier site, or empty
    QString error;   // why the file could not be written
};

// The file of these sites, in this order. A site whose domain is already a section of the file
// (two sites of one domain) or that has no domain is left out and counted.
// Told of site k (from 1) of the export as it is read.
using ExportProgress = std::function<void(int k, const QString &name)>;
IniDocument buildExportDocument(const QList<qint64> &ids, int *leftOut = nullptr, const ExportProgress &progress = {});
// Builds and writes the file, replacing one of that name.
ExportResult exportSites(const QString &path, const QList<qint64> &ids, const ExportProgress &progress = {});
// The message of a finished export, with emphasis markers.
QString exportMessage(const ExportResult &result, const QString &path);

// ---- import

// The major version of a parsed file: 2 for a file whose first section is not the version
// section, otherwise the number between the first character of "版本" and its first full stop.
// Nothing when the version section lacks a readable "版本".
std::optional<int> getVersion(const IniDocument &document);

struct ExchangeFile {
    QString path;
    IniDocument document;
    bool currentLayout = true;
    bool hasVersionSection = false;
    // Sections that describe sites (all but a leading version section).
    QList<IniSection> siteSections() const;
};

// Reads and checks a file. Nothing, with the reason in `error`, when it cannot be read as UTF-8
// INI text of this dialect or its version cannot be read.
std::optional<ExchangeFile> readExchangeFile(const QString &path, QString *error);

struct ImportedSite {
    qint64 id = 0;
    int number = 0; // its position in the full list
    QString name;
    QString domain;
};

struct ImportReport {
    int counted = 0;  // site sections looked at
    int imported = 0;
    int existing = 0; // skipped: the library held the domain already
    QList<int> faulty; // indexes into siteSections()
    QList<ImportedSite> added;
    bool stopped = false;
    QString databaseError; // system.db could not take a site: the import stopped there
};

struct ImportHooks {
    // Asked before each section; false stops the import.
    std::function<bool()> goOn;
    // Section k (from 1) of `count` is being read.
    std::function<void(int k, const QString &name)> progress;
    // A site was stored.
    std::function<void(const ImportedSite &)> added;
};

// Imports the site sections in file order behind the `listSize` sites of the full list. A faulty
// section stores nothing. Every site is stored with its rule rows in one transaction; when the
// database refuses one, the import stops with the database's error (the sections left are not
// faulty, and the file still holds them).
ImportReport importSections(const ExchangeFile &file, int listSize, const ImportHooks &hooks = {});

// Writes STR_ERROR_INI_FILE_NAME in the program folder: the file's version section (when it has
// one) and the faulty sections as they stood. The path, or "" with `error` set.
QString createErrorLog(const ExchangeFile &file, const ImportReport &report, QString *error = nullptr);

// "文件中共有…" with the existing count behind it, and the database's error when it stopped the import.
QString importSummary(const ImportReport &report);
// The note on faulty sections, given the error file's path ("" when it could not be written).
QString faultyMessage(const ImportReport &report, const QString &errorFile, const QString &writeError);
// A file that could not be read.
QString unreadableMessage(const QString &path, const QString &reason);

// The progress text: "12.50% name".
QString progressText(int index, int count, const QString &text);

} // namespace tess
