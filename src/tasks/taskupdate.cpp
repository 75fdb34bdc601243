#include "tasks/taskupdate.h"
#include "base/console.h"

#include "base/constants.h"
#include "base/programfolder.h"
#include "capture/contentspage.h"
#include "capture/output.h"
#include "storage/bookinfo.h"
#include "storage/database.h"
#include "storage/tasklock.h"
#include "storage/taskrecords.h"
#include "tasks/taskstore.h"
#include "web/htmltree.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cstdio>

namespace tess {

namespace {

// How well a placement of the links (link -> page position) fits the stored list: first how often
// the known links step back in their stored order, then how many new links come before the last
// known one (new chapters follow the last stored chapter in the main list). Lower is better.
QPair<int, int> misfit(const QHash<QString, int> &placed, const QHash<QString, int> &storedIndex)
{
    QList<QPair<int, int>> order; // (page position, stored position)
    int lastKnownAt = -1, lastKnownIndex = -1;
    for (auto it = placed.cbegin(); it != placed.cend(); ++it) {
        const auto stored = storedIndex.constFind(it.key());
        if (stored == storedIndex.cend())
            continue;
        order.append({it.value(), stored.value()});
        if (stored.value() > lastKnownIndex) {
            lastKnownIndex = stored.value();
            lastKnownAt = it.value();
        }
    }
    std::sort(order.begin(), order.end());
    int steps = 0;
    for (qsizetype i = 1; i < order.size(); ++i)
        steps += order[i].second < order[i - 1].second ? 1 : 0;
    int early = 0;
    for (auto it = placed.cbegin(); it != placed.cend(); ++it)
        early += !storedIndex.contains(it.key()) && it.value() < lastKnownAt ? 1 : 0;
    return {steps, early};
}

} // namespace

QList<int> newChapterPositions(const QStringList &pageLinks, const QStringList &known)
{
    QHash<QString, int> storedIndex;
    for (int i = 0; i < known.size(); ++i)
        storedIndex.insert(known[i], i);
    QHash<QString, int> first, last;
    for (int i = 0; i < pageLinks.size(); ++i) {
        if (!first.contains(pageLinks[i]))
            first.insert(pageLinks[i], i);
        last.insert(pageLinks[i], i);
    }
    // Most sites show the latest chapters above the full list, so the last occurrence wins a tie.
    const QHash<QString, int> &placed = misfit(first, storedIndex) < misfit(last, storedIndex) ? first : last;
    QList<int> positions;
    for (auto it = placed.cbegin(); it != placed.cend(); ++it) {
        if (!storedIndex.contains(it.key()))
            positions.append(it.value());
    }
    std::sort(positions.begin(), positions.end());
    return positions;
}

namespace {

void refreshBookInfo(qint64 taskId, const BookMeta &meta)
{
    // What the user wrote stays; the page fills in what is still empty. A task stored before book
    // information existed gets its row now, without a cover, so that its outputs stay as they were
    // apart from the author.
    const BookInfo before = readBookInfo(taskId);
    BookInfo info = before;
    if (!info.stored) {
        info.stored = true;
        info.cover = STR_BOOK_NO_COVER;
    }
    BookInfo fromPage;
    applyBookMeta(fromPage, meta);
    auto fill = [](QString &field, const QString &value) {
        if (field.isEmpty())
            field = value;
    };
    fill(info.author, fromPage.author);
    fill(info.description, fromPage.description);
    fill(info.coverUrl, fromPage.coverUrl);
    fill(info.category, fromPage.category);
    info.status = fromPage.status.isEmpty() ? info.status : fromPage.status; // a book's status moves on
    if (info != before && !writeBookInfo(taskId, info))
        consoleLine(QStringLiteral("检查更新：任务 %1 的书籍信息无法写入").arg(taskId));
}

} // namespace

TaskUpdateResult updateTaskChapters(qint64 taskId, int timeout, int _try)
{
    using Outcome = TaskUpdateResult::Outcome;
    TaskUpdateResult result;
    result.taskId = taskId;
    const FileLock lock = lockTask(taskId, QStringLiteral("检查更新"));
    if (!lock.held()) {
        result.outcome = lock.busy() ? Outcome::Busy : Outcome::StoreFailed;
        result.message = taskLockRefusal(taskId, lock);
        return result;
    }
    QString url, save;
    ContentsRule rule;
    QString dirCode;
    DbRows stored;
    try {
        const DbRows task = getDatabFromSQL(QStringLiteral("SELECT name, url, save FROM CaptureTask WHERE id = ?"),
                                            {taskId}, STR_TASK_DB);
        if (task.isEmpty()) {
            result.message = QStringLiteral("任务@1 %1 @1不存在").arg(taskId);
            return result;
        }
        result.name = task[0].value(0).toString();
        url = task[0].value(1).toString();
        save = task[0].value(2).toString();
        const DbRows dir = getDatabFromSQL(
            QStringLiteral("SELECT model, name, arrt, value, code, regular FROM CaptureSetup "
                           "WHERE task_id = ? AND type = 0 ORDER BY id LIMIT 1"),
            {taskId}, STR_TASK_DB);
        const DbRows book = getDatabFromSQL(
            QStringLiteral("SELECT name, arrt, value, model FROM CaptureSetup WHERE task_id = ? AND type = 2 ORDER BY id LIMIT 1"),
            {taskId}, STR_TASK_DB);
        if (dir.isEmpty()) {
            result.message = QStringLiteral("任务《@1%1@1》没有保存目录规则，无法检查更新").arg(result.name);
            return result;
        }
        rule.model = intFromStr(dir[0].value(0));
        rule.name = dir[0].value(1).toString();
        rule.attribute = dir[0].value(2).toString();
        rule.value = dir[0].value(3).toString();
        dirCode = dir[0].value(4).toString();
        rule.regular = intFromStr(dir[0].value(5));
        if (!book.isEmpty()) {
            rule.bookTag = book[0].value(0).toString();
            rule.bookAttr = book[0].value(1).toString();
            rule.bookValue = book[0].value(2).toString();
            rule.bookModel = intFromStr(book[0].value(3));
        }
        rule.nextText = getTaskNextTexts(taskId).contents;
        stored = getDatabFromSQL(
            QStringLiteral("SELECT id, serial, name, url, complete, filename FROM ChaptersList WHERE task_id = ? ORDER BY id"),
            {taskId}, STR_TASK_DB);
    } catch (const DatabaseError &e) {
        result.message = QStringLiteral("无法读取任务@1 %1 @1：%2").arg(taskId).arg(QString::fromUtf8(e.what()));
        return result;
    }
    result.chapters = int(stored.size());

    const ContentsPage page = readContentsPage(url, dirCode, rule, timeout, _try);
    if (!page.fetched) {
        result.outcome = Outcome::FetchFailed;
        result.message = QStringLiteral("《@1%1@1》无法打开目录页：%2，任务未作改动").arg(result.name, url);
        return result;
    }
    if (page.refused) {
        result.outcome = Outcome::NoChapters;
        result.message = QStringLiteral("《@1%1@1》：%2，任务未作改动").arg(result.name, STR_HTML_TOO_MANY_ELEMENTS);
        return result;
    }
    if (!page.failed.isEmpty()) {
        // A missing page would make its chapters look gone and the ones after it look new.
        result.outcome = Outcome::FetchFailed;
        result.message = QStringLiteral("《@1%1@1》无法打开第%2页目录页：%3，任务未作改动")
                             .arg(result.name)
                             .arg(page.pages + 1)
                             .arg(page.failed.first());
        return result;
    }
    if (page.chapters.links.isEmpty()) {
        result.outcome = Outcome::NoChapters;
        result.message = QStringLiteral("《@1%1@1》的目录规则在目录页上未找到任何章节，网站可能已改版，任务未作改动")
                             .arg(result.name);
        return result;
    }

    refreshBookInfo(taskId, page.meta);

    QStringList known;
    known.reserve(stored.size());
    for (const DbRow &r : stored)
        known.append(r.value(3).toString());
    const QSet<QString> onPage(page.chapters.links.cbegin(), page.chapters.links.cend());
    for (const QString &link : known)
        result.gone += onPage.contains(link) ? 0 : 1;
    for (const DbRow &r : stored)
        result.pending += r.value(4).toInt() == 1 ? 0 : 1;
    if (!known.isEmpty() && result.gone == known.size()) {
        // Every chapter under a new address: appending them would hold the book twice.
        result.outcome = Outcome::Moved;
        result.message = QStringLiteral("《@1%1@1》目录页上已找不到任务中的任何章节地址（网站可能更换了章节地址），任务未作改动，"
                                        "请以新的目录页重新建立任务")
                             .arg(result.name);
        return result;
    }
    const QString cappedNote =
        page.capped ? QStringLiteral("；目录页过多，只读取了前@1 %1 @1页").arg(page.pages) : QString();

    // The placement of repeated links is judged against the stored list, so it gets every repeat.
    const ChapterHyperlinks &pageList = page.all;
    const QList<int> positions = newChapterPositions(pageList.links, known);
    const QString goneNote =
        result.gone > 0 ? QStringLiteral("；目录页上已没有其中@1 %1 @1个章节，它们仍保留在任务中").arg(result.gone) : QString();

    const int oldCount = int(stored.size());
    const int newCount = oldCount + int(positions.size());
    QList<DbStatement> statements;
    int lastSerial = 0;
    for (const DbRow &r : stored)
        lastSerial = qMax(lastSerial, r.value(1).toInt());
    for (int k = 0; k < positions.size(); ++k) {
        const int serial = lastSerial + 1 + k;
        const QString name = pageList.names.value(positions[k]).trimmed();
        // Under the task's lock nothing else adds rows; the condition still keeps a link that
        // is there by now from being stored twice.
        statements.append({QStringLiteral("INSERT INTO ChaptersList (task_id, serial, name, url, complete, filename) "
                                          "SELECT ?, ?, ?, ?, 0, ? WHERE NOT EXISTS "
                                          "(SELECT 1 FROM ChaptersList WHERE task_id = ? AND url = ?)"),
                           {taskId, serial, name, pageList.links[positions[k]],
                            getChapterFilename(serial, newCount, name), taskId, pageList.links[positions[k]]}});
    }
    if (!positions.isEmpty()) {
        // The book is written anew from every chapter file once the new ones are in: captured
        // chapters whose files are gone (a save model that removes them after the output) are
        // captured again, or the new book would hold the new chapters alone.
        const QDir folder(absoluteInProgramFolder(save));
        for (int i = 0; i < oldCount; ++i) {
            const DbRow &r = stored[i];
            if (r.value(4).toInt() != 1)
                continue;
            QString file = r.value(5).toString();
            if (file.isEmpty())
                file = getChapterFilename(i + 1, oldCount, r.value(2).toString());
            if (!QFileInfo(folder.filePath(file)).isFile()) {
                statements.append({QStringLiteral("UPDATE ChaptersList SET complete = 0 WHERE id = ?"), {r.value(0)}});
                ++result.recapture;
            }
        }
        statements.append({QStringLiteral("UPDATE CaptureTask SET chapter = "
                                          "(SELECT COUNT(*) FROM ChaptersList WHERE task_id = ?) WHERE id = ?"),
                           {taskId, taskId}});
        if (!setDatabInTransaction(statements, STR_TASK_DB)) {
            result.outcome = Outcome::StoreFailed;
            result.message = QStringLiteral("《@1%1@1》的新章节无法写入 %2，任务未作改动").arg(result.name, STR_TASK_DB);
            result.recapture = 0;
            return result;
        }
        if (!setDatabFromSQL(QStringLiteral("UPDATE log SET chapter = ? WHERE task_id = ?"), {newCount, taskId},
                             STR_SETUP_DB))
            consoleLine(QStringLiteral("检查更新：任务 %1 的下载记录无法更新").arg(taskId));
    }

    result.added = int(positions.size());
    result.chapters = newCount;
    result.pending += result.added + result.recapture;
    if (result.added == 0) {
        result.outcome = Outcome::NothingNew;
        result.message = QStringLiteral("《@1%1@1》没有发现新章节%2%3").arg(result.name, goneNote, cappedNote);
    } else {
        result.outcome = Outcome::NewChapters;
        result.message = QStringLiteral("《@1%1@1》发现@1 %2 @1个新章节，现共%3章%4%5")
                             .arg(result.name)
                             .arg(result.added)
                             .arg(newCount)
                             .arg(goneNote, cappedNote);
        if (result.recapture > 0)
            result.message += QStringLiteral("；已删除的@1 %1 @1个章节文件将重新下载，以生成完整的书").arg(result.recapture);
    }
    if (const QString note = notChaptersMessage(page.chapters); !note.isEmpty())
        result.message += QStringLiteral("；") + note;
    return result;
}

} // namespace tess
