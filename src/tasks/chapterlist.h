#pragma once
// The editing commands of the chapter list editor on plain lists of names and links, so that
// they can be used (and tested) without the window.

#include <QList>
#include <QString>
#include <QStringList>

namespace tess {

struct ChapterRow {
    QString name;
    QString url;
    bool operator==(const ChapterRow &) const = default;
};
using ChapterRows = QList<ChapterRow>;

// The marks of a number format: Arabic digits, Chinese numerals, capital Chinese numerals.
extern const QStringList STRS_LIST_FIND_STRING;
// The formats the numbering dialog offers.
extern const QStringList STRS_COMBOBOX_INDEX_TEXT;

// True when the format holds at least one of the marks.
bool isIndexFormat(const QString &format);

struct IndexFormat {
    QString text = QStringLiteral("第1章");
    bool cleanIndex = true; // drop an existing chapter number first
    bool fill0 = false;     // Arabic numbers padded with zeros to the digits of the row count
};

// The names with a number in `format` put before each ("第001章 风起").
QStringList addChapterIndex(const QStringList &names, const IndexFormat &format);

// Chapter numbers rewritten: model 0 Chinese numerals to Arabic digits, model 1 the other way.
// `converted` counts the names that held a chapter number.
struct ConvertedNames {
    QStringList names;
    int converted = 0;
};
ConvertedNames convertChapterIndex(const QStringList &names, int model);

// Positions (from 0) of the names without a chapter heading such as "第十二章".
QList<int> nonChapterRows(const QStringList &names);

// Positions (from 0) of the rows whose link repeats that of another row: every later one when
// the first is kept, every earlier one when the last is kept.
QList<int> repeatedRows(const QStringList &links, bool keepLast);

// The position column of each row, "001" … "120".
QStringList chapterPositions(int rowCount);

// Messages of the editing commands.
QString addedIndexMessage(int count);
QString convertedIndexMessage(int count);
QString nonChapterMessage(int count); // "" means: every row is a chapter
QString repeatedMessage(int count, bool keepLast);

} // namespace tess
