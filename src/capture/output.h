#pragma once
// Chapter file names and the final output of a task: merged text, ZIP archive or EPUB book.

#include "base/constants.h"
#include "capture/bookoutput.h"

#include <QString>
#include <QStringList>

namespace tess {

// Characters that file names may not hold; they are replaced by their full-width forms.
extern const QString STR_REGULE_ILLEGAL_SYMBOL;

// Messages of the save models, indexed by SaveModel ("" for model 0).
extern const QStringList STRS_OUTPUT_MESSAGES;

// Failure messages of OutputFinalFile; %1 is a path.
extern const QString STR_OUTPUT_ERR_NO_FILES;
extern const QString STR_OUTPUT_ERR_MISSING_FILE;
extern const QString STR_OUTPUT_ERR_UNREADABLE_FILE;
extern const QString STR_OUTPUT_ERR_WRITE;
// %1 the file, %2 why it could not be written.
extern const QString STR_OUTPUT_ERR_WRITE_REASON;

// Stands in for a book name that cannot name a file.
extern const QString STR_UNNAMED_BOOK;

// Every character of STR_REGULE_ILLEGAL_SYMBOL made full-width; everything else stays.
QString legalFileName(const QString &name);

// "position name.txt" with the position zero-padded to the digits of `count`; a name too long for
// one file name is shortened (whole characters) until the file name fits.
QString getChapterFilename(qint64 index, qint64 count, const QString &name);

// The book name made fit to be one path component: legalFileName without control characters,
// shortened to fit one file name with its suffix, and an empty name, "." or ".." replaced by
// STR_UNNAMED_BOOK.
QString outputBaseName(const QString &name);

struct OutputResult {
    QString message; // shown to the user (emphasis markers allowed)
    QString path;    // the output file (model 0: the save folder with a trailing separator)
    bool ok = false; // false when the output could not be produced; every chapter file is kept then
};

// Produces the output of save model `model` from the chapter files `files` (full paths, in chapter
// order) for the book `name`, writing text in `code`. An empty `filename` puts the output beside
// the first chapter file under the book's name. Chapter files that the model deletes are deleted
// only after the output has been written and closed. `url` (the contents address) makes the
// identifier of an EPUB book unique to the book. `book` adds the book information and the output
// options: headings, volumes ("书名（1）.epub"…, the path returned is the first volume's), EPUB 3,
// the cover, illustrations and the conversion of the text (never of the chapter files).
OutputResult OutputFinalFile(int model, const QStringList &files, const QString &name = QString(),
                             const QString &filename = QString(), const QString &code = SRE_CONVER_CODE,
                             const QString &url = QString(), const BookOutput &book = BookOutput());

// Every output file the save model writes for `files` with the volume size of `book`.
QStringList outputPaths(int model, const QStringList &files, const QString &name, const BookOutput &book);

// Writes LF + text of each file (read in `code`) into `filename`, replacing an earlier file. With
// `delete_` the files are deleted once the merged file is complete. False when a file is missing
// or the output cannot be written; nothing is deleted then.
bool mergeTextFromPath(const QStringList &files, const QString &filename,
                       const QString &code = SRE_CONVER_CODE, int delete_ = 0, QString *reason = nullptr);

// Writes a DEFLATE archive `filename` holding each file under its folder's name ("书名/01 第一章.txt",
// non-ASCII names flagged as UTF-8), replacing an earlier archive. With `delete_` the files are
// deleted once the archive is complete. False on any failure (with `reason` when given); an
// earlier archive and every file are kept then.
bool compressInZip(const QStringList &files, const QString &filename, int delete_ = 0, QString *reason = nullptr);

// The member name that compressInZip gives a file.
QString zipMemberName(const QString &file);

} // namespace tess
