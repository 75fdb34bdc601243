#pragma once
// Keeping a stored task up with its serial: its contents page is read again with the task's own
// contents and book name rules, and the chapters published since are appended to its list.

#include <QList>
#include <QString>
#include <QStringList>

namespace tess {

struct TaskUpdateResult {
    enum class Outcome {
        NewChapters,   // chapters were appended
        NothingNew,    // the page holds no chapter the task lacks
        TaskMissing,   // no such task, or its rules cannot be read
        FetchFailed,   // the contents page could not be fetched
        NoChapters,    // the rule finds no chapter on the page (the site changed its layout?)
        StoreFailed,   // the new rows could not be written; nothing changed
        Moved,         // the page shows none of the stored addresses: nothing changed
        Busy,          // another window or process captures or updates the task
    };
    Outcome outcome = Outcome::TaskMissing;
    qint64 taskId = 0;
    QString name;        // the book name
    int added = 0;       // chapters appended
    int chapters = 0;    // chapters of the task afterwards
    int gone = 0;        // stored chapters whose address the page no longer shows (kept)
    int recapture = 0;   // captured chapters whose files are gone, marked for capture again
    int pending = 0;     // chapters not captured yet afterwards (new ones and older ones alike)
    QString message;     // for the status line, with emphasis markers

    bool ok() const { return outcome == Outcome::NewChapters || outcome == Outcome::NothingNew; }
};

// The distinct links of a contents page that are not in `known`, in the order of the page's main
// chapter list. A link shown twice (a latest-chapters block above or below the full list) takes
// the position that keeps the known chapters in their stored order; `known` is in stored order.
QList<int> newChapterPositions(const QStringList &pageLinks, const QStringList &known);

// Reads task `taskId`'s contents page again and appends the chapters it lacks, holding the task's
// lock meanwhile (Busy when another run or update has it). A link the task holds by the time the
// rows are written (stored meanwhile) is never added twice. Existing rows
// (names, marks, files) stay as they are. With a save model that removed the chapter files
// after the output, the captured chapters whose files are gone are marked for capture again, so
// the next run writes the whole book, old chapters and new. `timeout` and `_try` as for fetches.
TaskUpdateResult updateTaskChapters(qint64 taskId, int timeout = 15, int _try = 3);

} // namespace tess
