#include "run/runbook.h"

#include "base/constants.h"
#include "base/programfolder.h"
#include "run/markswriter.h"
#include "run/runstate.h"
#include "storage/bookinfo.h"
#include "storage/database.h"
#include "storage/schema.h"

#include <QCryptographicHash>
#include "storage/settings.h"

namespace tess {

bool readRunBook(RunState &s, qint64 taskId, QString &error)
{
    s.taskId = taskId;
    s.rows.clear();
    s.rowIndex.clear();
    s.items.clear();
    s.complete = 0;
    try {
        const DbRows task = getDatabFromSQL(
            QStringLiteral("SELECT name, save, code, saveModel, url FROM CaptureTask WHERE id = ?"), {taskId}, STR_TASK_DB);
        if (task.isEmpty()) {
            error = QStringLiteral("任务%1不存在").arg(taskId);
            return false;
        }
        s.bookName = task[0].value(0).toString();
        s.savePath = absoluteInProgramFolder(task[0].value(1).toString());
        s.code = task[0].value(2).toString().trimmed();
        s.saveModel = intFromStr(task[0].value(3));
        s.bookUrl = task[0].value(4).toString();

        const DbRows chapters = getDatabFromSQL(
            QStringLiteral("SELECT id, serial, name, url, complete, filename FROM ChaptersList WHERE task_id = ? ORDER BY id"),
            {taskId}, STR_TASK_DB);
        const int n = int(chapters.size());
        s.rows.reserve(n);
        for (int i = 0; i < n; ++i) {
            const DbRow &r = chapters[i];
            RunChapter row;
            row.id = r.value(0).toLongLong();
            row.serial = r.value(1).toInt();
            row.name = r.value(2).toString();
            row.url = r.value(3).toString();
            row.status = r.value(4).toInt() == 1 ? 1 : 0;
            // The stored name wins: a task that grew past a power of ten keeps the names its
            // files were written under.
            row.filename = r.value(5).toString();
            if (row.filename.isEmpty())
                row.filename = s.engine.chapterFilename(i + 1, n, row.name);
            s.rowIndex.insert(row.id, i);
            if (row.status == 0)
                s.items.append(row.id);
            else
                ++s.complete;
            s.rows.append(row);
        }
    } catch (const DatabaseError &e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
    // Older task.db files lack the table of output records; the run writes one.
    schema::createTaskOutputTable();
    s.capturedAtOpening = s.complete;
    s.book = readBookInfo(taskId);
    s.count = int(s.rows.size());
    s.taskRules = getTaskRules(taskId);
    s.pageNext = getTaskNextTexts(taskId).page;

    // A stored encoding that is not an output encoding falls back to the setting.
    const int code = codeIndex(s.code);
    s.code = code >= 1 ? STRS_COMBOBOX_CODE.at(code) : settings::readText(settings::Key::Code, settings::Reader::RunWindow);
    if (s.saveModel <= 0 || s.saveModel >= STRS_RADIOBUTTON_TEXT_LIST.size())
        s.saveModel = settings::readInt(settings::Key::SaveModel, settings::Reader::RunWindow);
    s.thread = settings::readInt(settings::Key::Thread, settings::Reader::RunWindow);
    s.autoTry = settings::readInt(settings::Key::AutoTry, settings::Reader::RunWindow);
    return true;
}

bool outputInPlace(const RunState &s)
{
    if (s.saveModel == 0 || s.rows.isEmpty())
        return true;
    QString stored;
    try {
        const DbRows rows = getDatabFromSQL(QStringLiteral("SELECT filename FROM CaptureTask WHERE id = ?"), {s.taskId},
                                            STR_TASK_DB);
        if (!rows.isEmpty())
            stored = rows[0].value(0).toString();
    } catch (const DatabaseError &) {
        return true; // unknown: nothing is redone on a guess
    }
    const QFileInfo output(stored);
    return !stored.isEmpty() && output.isFile() && output.size() > 0;
}

QString outputDigest(const RunState &s)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const RunChapter &row : s.rows) {
        hash.addData(row.url.toUtf8());
        hash.addData("\n");
        hash.addData(row.name.toUtf8());
        hash.addData("\n");
        hash.addData(row.filename.toUtf8());
        hash.addData("\n");
    }
    return QString::fromLatin1(hash.result().toHex());
}

namespace {
// True when the task's output was written from another chapter list than the task holds now.
// A task whose output was written before such records were kept counts as current.
bool outputOutdated(const RunState &s)
{
    if (s.saveModel == 0)
        return false;
    try {
        const DbRows rows =
            getDatabFromSQL(QStringLiteral("SELECT chapters, digest FROM TaskOutput WHERE task_id = ?"), {s.taskId}, STR_TASK_DB);
        if (rows.isEmpty())
            return false;
        return rows[0].value(0).toInt() != s.rows.size() || rows[0].value(1).toString() != outputDigest(s);
    } catch (const DatabaseError &) {
        return false; // no record kept yet
    }
}
} // namespace

bool modelDeletesChapterFiles(int saveModel)
{
    return saveModel == 1 || saveModel == 4 || saveModel == 5 || saveModel == 7;
}

bool outputCurrent(const RunState &s) { return outputInPlace(s) && !outputOutdated(s); }

void checkOutputAtOpening(RunState &s, MarksWriter &marks)
{
    s.outputMissing = false;
    s.openingNote.clear();
    if (!s.items.isEmpty() || s.rows.isEmpty())
        return;
    const bool inPlace = outputInPlace(s);
    const bool outdated = inPlace && outputOutdated(s);
    if (inPlace && !outdated)
        return;
    // Every chapter is marked, yet the book is not there: write it from the chapter files, or
    // capture again the chapters whose files are gone too.
    int gone = 0;
    for (RunChapter &row : s.rows) {
        const QFileInfo file(s.chapterPath(row));
        if (file.isFile() && file.size() > 0)
            continue;
        row.status = 0;
        --s.complete;
        ++gone;
        s.items.append(row.id);
        marks.write(QStringLiteral("UPDATE ChaptersList SET complete = 0 WHERE id = ?"), {row.id});
    }
    s.complete = qMax(0, s.complete);
    s.outputMissing = true;
    s.see = false;
    // Said when the run begins: nobody listens yet while the task loads.
    const QString why = outdated ? QStringLiteral("输出文件早于任务现在的章节列表") : QStringLiteral("输出文件不存在");
    if (gone > 0)
        s.openingNote = QStringLiteral("%1，且有@1%2@1个章节文件也已不在，这些章节将重新下载。").arg(why).arg(gone);
    else
        s.openingNote = QStringLiteral("%1，将以已下载的章节文件重新生成。").arg(why);
}

bool rewriteTaskOutput(qint64 taskId, RunOutput &result, QString &error)
{
    RunState s;
    s.engine = defaultRunEngine();
    if (!readRunBook(s, taskId, error))
        return false;
    QStringList files;
    for (const RunChapter &row : std::as_const(s.rows)) {
        if (row.status != 1) {
            error = QStringLiteral("《%1》尚未下载完成（第%2章“%3”未下载），不能生成输出文件").arg(s.bookName).arg(row.serial).arg(row.name);
            return false;
        }
        if (s.fileMissing(row)) {
            error = QStringLiteral("章节文件“%1”已不存在，请重新下载该章节").arg(s.chapterPath(row));
            return false;
        }
        files.append(s.chapterPath(row));
    }
    if (s.saveModel == 0) {
        error = QStringLiteral("任务的输出方式为“%1”，没有输出文件").arg(STRS_RADIOBUTTON_TEXT_LIST.value(0));
        return false;
    }
    result = s.engine.output(s.book, s.saveModel, files, s.bookName, s.code, s.bookUrl);
    if (!result.ok) {
        error = result.message;
        return false;
    }
    if (!setDatabFromSQL(QStringLiteral("UPDATE CaptureTask SET filename = ? WHERE id = ?"), {result.path, taskId},
                         STR_TASK_DB))
        error = QStringLiteral("输出文件已生成，但无法记入任务数据库");
    return true;
}

} // namespace tess
