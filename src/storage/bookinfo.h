#pragma once
// What a task knows of its book beyond the chapters (author, description, cover, category,
// status) and how its outputs are made (EPUB version, headings, volumes, illustrations,
// Simplified/Traditional conversion). One row per task in a table of task.db of its own; a task
// without a row is written as before these options existed.

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace tess {

// Conversions between Simplified and Traditional characters, by their OpenCC names.
inline const QStringList STRS_BOOK_CONVERSIONS = {QString(), QStringLiteral("s2t"), QStringLiteral("t2s"),
                                                  QStringLiteral("s2tw"), QStringLiteral("tw2s")};
// Their labels, in the same order.
extern const QStringList STRS_BOOK_CONVERSION_LABELS;

// The cover value that means "no cover at all".
inline const QString STR_BOOK_NO_COVER = QStringLiteral("none");

struct BookInfo {
    // Read from the contents page (and editable).
    QString author;
    QString description;
    QString coverUrl; // the cover image of the page
    QString category;
    QString status;
    // "" the page's cover (fetched into the save folder) or, without one, a generated title cover;
    // STR_BOOK_NO_COVER none; otherwise an image file the user picked.
    QString cover;
    // Output options.
    int epubVersion = 2;    // 2 or 3
    bool headings = false;  // each chapter begins with its name
    QString convert;        // one of STRS_BOOK_CONVERSIONS
    int volumeSize = 0;     // chapters per volume; 0 one book
    bool images = false;    // illustrations are fetched with the chapters
    // False for a task stored before these options existed: its outputs stay as they were.
    bool stored = false;

    bool operator==(const BookInfo &) const = default;
};

// The options of a new task before the user changes them: headings on, the rest as a task
// without options.
BookInfo newTaskBookInfo();

// Stores the output options of `info` as the defaults of new tasks (the settings dialog). False
// when a value could not be written.
bool writeBookDefaults(const BookInfo &info);

// The book information of task `id`; an unstored BookInfo when the task has none (or the table
// is not there, as in task.db files from before it).
BookInfo readBookInfo(qint64 id);

// Stores `info` for task `id` (creating the table when task.db has none yet). False on failure.
bool writeBookInfo(qint64 id, const BookInfo &info);

// Removes the row of task `id`; true when there is none afterwards.
bool deleteBookInfo(qint64 id);

// The statement that creates the table, for callers writing in a transaction of their own, and
// the statement that stores a row: `taskId` is the SQL of the task's id (a bound value by
// default), followed by the bound values of bookInfoValues.
extern const char *const BOOK_INFO_TABLE;
QString bookInfoInsertSql(const QString &taskId = QStringLiteral("?"));
QVariantList bookInfoValues(const BookInfo &info);

// The files of task `id` that its book options add beside the chapter files and the output
// `output` (the recorded path, the first volume's when the book is in volumes) in the save folder
// `save`: the other volumes, the saved covers ("cover-….jpg") and the illustrations ("插图/…").
// Only files the program names so; empty for a task without book information.
QStringList bookExtraFiles(qint64 id, const QString &save, const QString &output, int chapters);

// Checks the output options: "" when they are usable, otherwise the message saying which is not.
QString checkBookOptions(const BookInfo &info);

} // namespace tess
