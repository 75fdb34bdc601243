#pragma once
// Storing a new task as the chapter list editor and `tessarine-cli add` do: the task row, its
// five rule rows and its chapter rows in one transaction, then the history row.

#include "capture/bookmeta.h"
#include "storage/bookinfo.h"
#include "tasks/chapterlist.h"
#include "tasks/taskeditorhost.h"

#include <QString>

namespace tess {

// The book name of a contents page whose rule found none.
extern const QString STR_UNTITLED_BOOK_NAME;

struct NewTask {
    QString name;
    QString url;
    QString save;
    QString code;      // the task's text encoding
    int saveModel = 0; // SaveModel
    WizardRuleList rules;
    ChapterRows chapters;
    // Stored even when a task of the same contents page exists.
    bool again = false;
    // Stored even when another task saves into the same folder (their chapter files and outputs
    // may then take each other's names).
    bool sharedFolder = false;
    BookInfo book; // stored with the task when `book.stored`
};

struct StoreResult {
    qint64 id = 0;   // 0 when nothing was stored
    QString message; // why nothing was stored, or a warning about the history row
    bool folderInUse = false; // refused: another task saves into the folder
};

// The contents page read by the wizard rule list: entries 0 to 4 the contents rule, 5 to 7 the
// book name rule, 21 the page encoding, 23 the next-page texts of contents over several pages. `book` is STR_UNTITLED_BOOK_NAME when the rule found none
// or no response came; names lose their surrounding blanks.
struct TaskContents {
    bool fetched = false;
    bool refused = false; // it came, but holds more elements than a page may
    QString ruleError;    // the contents rule's expression does not compile (nothing fetched)
    QString code; // the encoding the page was read in
    QString book;
    BookMeta meta;
    ChapterRows chapters;
};
TaskContents readTaskContents(const QString &url, const WizardRuleList &rules, int timeout = 15, int _try = 3);

// Entries 21 and 22 as a capture can use them: "自动检测" for the contents page becomes
// `contentsCode` (what the page was read in); for the chapter pages "同目录页" or nothing becomes
// the contents page's encoding, and "自动检测" the encoding detected on the first chapter page
// (the contents page's when that page cannot be fetched). A capture decodes every other name as
// it stands, and these three would read every chapter as UTF-8.
void resolveTaskCodes(WizardRuleList &rules, const QString &contentsCode, const QString &firstChapterUrl,
                      int timeout = 15, int _try = 3);

// The save folder proposed for a book: the SavePath setting (the program folder's "download"
// when unset) joined with the book name made fit for one folder name. A folder that a stored task
// saves into already gets a number: "书名（2）", "书名（3）"...
QString defaultSavePath(const QString &bookName);

struct TaskRef {
    qint64 id = 0;
    QString name;
};
// The first stored task whose contents page is `url`, or id 0.
TaskRef taskOfContentsUrl(const QString &url);
// The first stored task that saves into `folder` (relative folders live in the program folder),
// or id 0.
TaskRef taskUsingFolder(const QString &folder);
// The refusals of saveRulesInDatabase for a task of the same page and a folder in use.
QString duplicateTaskMessage(const TaskRef &task);
QString sharedFolderMessage(const QString &folder, const TaskRef &task);

// Creates every missing folder of `path` (a relative path lives in the program folder). "" when
// the folder exists afterwards, otherwise the message naming the folder and the reason.
QString createSaveFolder(const QString &path);

// The book information of a contents page put into `info` (fields the page does not give keep
// their value).
void applyBookMeta(BookInfo &info, const BookMeta &meta);

// Creates the save folder and writes the task. The rows of task.db are all written or none; the
// history row of system.db follows (a failure there keeps the task and says so in `message`).
// Refused, unless `again` / `sharedFolder`, when a task of the same contents page exists or
// another task saves into the folder; the check and the insert happen under one lock, so two
// processes cannot both store the same book.
StoreResult saveRulesInDatabase(const NewTask &task);

} // namespace tess
