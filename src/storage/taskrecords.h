#pragma once
// What a stored task means to the capture: its rule rows, the capture rule list, its files.

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

namespace tess {

class FetchControl;

// A whole number stays; a text holding a whole number (optional sign, blanks around) gives it;
// anything else gives 0.
int intFromStr(const QVariant &value);

// The 17 values that the capture of one chapter receives, in their fixed order.
struct CaptureRuleList {
    static constexpr int kSize = 17;
    int ContentModel = 0;
    QString ContentTagName;
    QString ContentAttrName;
    QString ContentAttrValue;
    QString ContentCode;
    int ContentPage = 1;
    int PageModel = 0;
    QString PageUrl;
    int TrimModel = 0;
    int DelAhead = 0;
    int DelBehind = 0;
    QString CleanAd1;
    QString CleanAd2;
    int AdRegular = 0;
    QString save;
    QString code;
    QString filename;
    // Not one of the 17 values: how page fetches of a run wait and retry (settings Timeout, TryTime).
    int timeout = 15;
    int tries = 3;
    // Not one of the 17 values either, for PageModel 2 (next-page links): the link texts (the
    // paging row's `value`, "" for the default words), the task's contents page and the next
    // chapter's first page, where following links stops.
    QString PageNext;
    QString contentsUrl;
    QString nextChapterUrl;
    // Not one of the 17 values: illustrations inside the chapter text are saved with it.
    bool images = false;
    // The worker's pacing of its host and the pass's stop flag; none outside a run.
    std::shared_ptr<FetchControl> control;

    // The values in their order (17 of them).
    QVariantList toList() const;
    // Elements 0 to 13 as getTaskRules returns them, then the save folder and the encoding;
    // element 16 stays empty until forChapter.
    static CaptureRuleList fromTaskRules(const QVariantList &taskRules, const QString &save, const QString &code);
    // A copy for one chapter, with element 16 set to its file name (and the address of the
    // chapter after it, where next-page links stop).
    CaptureRuleList forChapter(const QString &chapterFilename, const QString &nextChapter = QString()) const;
};

// Elements 0 to 13 of the capture rule list of task `id`, as stored; empty when a rule row is missing.
QVariantList getTaskRules(qint64 id);

// The next-page link texts of task `id`: of its chapters (the paging row's `value`) and of its
// contents pages (the book name row's `code`, the one column that row leaves free). Rows stored
// before these texts existed hold "" or nothing there, which means no next link (for chapters
// with PageModel 2: the default words).
struct TaskNextTexts {
    QString page;
    QString contents;
};
TaskNextTexts getTaskNextTexts(qint64 id);

// Deletes the chapter files and the output file of task `id` (and with `dir` its save folder when
// it is empty afterwards). Returns how many files were removed.
int deleteChapterFile(qint64 id, int dir = 1);

bool isEmptyDir(const QString &path);

} // namespace tess
