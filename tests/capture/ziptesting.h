#pragma once
// Reading written archives back with an independent reader (Python's zipfile), and tools that
// tests of written books need.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tess::test {

struct ZipMember {
    QString name;
    int compressType = -1; // 0 stored, 8 deflated
    int flagBits = 0;      // general purpose flags of the central directory
    int localExtraLength = 0;
    QByteArray data;
};

// True when python3 can be run.
bool havePython();
// The members of an archive in their order, as Python's zipfile reads them; `ok` false when the
// reader refused the archive (bad CRC, not a ZIP file, ...).
QList<ZipMember> readZip(const QString &path, bool *ok = nullptr);

// Runs a program; returns its exit code (-1 when it could not start) and its merged output.
int runProgram(const QString &program, const QStringList &arguments, QString *output = nullptr,
               int timeoutMs = 120000);

// Text encoded in a named encoding (ICU), for fixture pages and files.
QByteArray encodeAs(const QString &text, const char *code);

// Copies the shipped chapter templates into the program folder `folder`/template.
bool installTemplates(const QString &folder);

} // namespace tess::test
