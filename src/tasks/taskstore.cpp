#include "tasks/taskstore.h"

#include "base/constants.h"
#include "base/programfolder.h"
#include "capture/contentspage.h"
#include "capture/output.h"
#include "dialogs/capturelog.h"
#include "storage/database.h"
#include "storage/filewrite.h"
#include "storage/schema.h"
#include "storage/settings.h"
#include "storage/tasklock.h"
#include "storage/taskrecords.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <system_error>
#include <filesystem>

namespace tess {

const QString STR_UNTITLED_BOOK_NAME = QStringLiteral("未命名书籍");

TaskContents readTaskContents(const QString &url, const WizardRuleList &rules, int timeout, int _try)
{
    const ContentsRule rule{intFromStr(rules.value(0)), rules.value(1), rules.value(2), rules.value(3),
                            intFromStr(rules.value(4)), rules.value(5), rules.value(6), rules.value(7),
                            rules.value(INT_WIZARD_RULE_DIR_NEXT), intFromStr(rules.value(INT_WIZARD_RULE_BOOK_MODEL))};
    const ContentsPage page = readContentsPage(url, rules.value(21), rule, timeout, _try);
    TaskContents contents;
    contents.fetched = page.fetched;
    contents.refused = page.refused;
    contents.ruleError = page.ruleError;
    contents.code = page.code;
    contents.book = page.book.isEmpty() ? STR_UNTITLED_BOOK_NAME : page.book;
    contents.meta = page.meta;
    for (qsizetype i = 0; i < page.chapters.links.size(); ++i)
        contents.chapters.append({page.chapters.names.value(i).trimmed(), page.chapters.links.at(i)});
    return contents;
}

void resolveTaskCodes(WizardRuleList &rules, const QString &contentsCode, const QString &firstChapterUrl, int timeout,
                      int _try)
{
    while (rules.size() < INT_WIZARD_RULE_COUNT)
        rules.append(QString());
    if (isAutoCode(rules[21]) && !contentsCode.isEmpty())
        rules[21] = contentsCode;
    QString &chapterCode = rules[22];
    if (chapterCode.trimmed().isEmpty() || chapterCode == QStringLiteral("同目录页")) {
        chapterCode = rules[21];
    } else if (isAutoCode(chapterCode)) {
        const std::optional<QString> detected =
            firstChapterUrl.isEmpty() ? std::nullopt : detectPageCode(firstChapterUrl, timeout, _try);
        chapterCode = detected.value_or(rules[21]);
    }
}

namespace {
QString folderKey(const QString &folder) { return QDir::cleanPath(absoluteInProgramFolder(folder.trimmed())); }

// Every stored task's id, name and save folder (as folderKey makes them); none before the first.
QList<std::pair<TaskRef, QString>> taskFolders()
{
    QList<std::pair<TaskRef, QString>> folders;
    if (!QFileInfo::exists(databasePath(STR_TASK_DB)))
        return folders; // a question must not make the database
    try {
        for (const DbRow &row :
             getDatabFromSQL(QStringLiteral("SELECT id, name, save FROM CaptureTask ORDER BY id"), {}, STR_TASK_DB))
            folders.append({TaskRef{row.value(0).toLongLong(), row.value(1).toString()}, folderKey(row.value(2).toString())});
    } catch (const DatabaseError &) {
        // No task table yet: no folder in use.
    }
    return folders;
}
} // namespace

QString defaultSavePath(const QString &bookName)
{
    const QString root = settings::readText(settings::Key::SavePath, settings::Reader::TaskGeneration);
    const QString base = QDir::cleanPath(root + u'/' + outputBaseName(bookName));
    QSet<QString> used;
    for (const auto &[task, folder] : taskFolders())
        used.insert(folder);
    QString path = base;
    for (int n = 2; used.contains(folderKey(path)); ++n)
        path = base + QStringLiteral("（%1）").arg(n);
    return path;
}

TaskRef taskOfContentsUrl(const QString &url)
{
    if (!QFileInfo::exists(databasePath(STR_TASK_DB)))
        return {};
    try {
        const DbRows rows = getDatabFromSQL(QStringLiteral("SELECT id, name FROM CaptureTask WHERE url = ? ORDER BY id LIMIT 1"),
                                            {url.trimmed()}, STR_TASK_DB);
        if (!rows.isEmpty())
            return {rows[0].value(0).toLongLong(), rows[0].value(1).toString()};
    } catch (const DatabaseError &) {
        // No task table yet.
    }
    return {};
}

TaskRef taskUsingFolder(const QString &folder)
{
    const QString key = folderKey(folder);
    for (const auto &[task, used] : taskFolders())
        if (used == key)
            return task;
    return {};
}

QString duplicateTaskMessage(const TaskRef &task)
{
    return QStringLiteral("任务已存在：任务@1 %1 @1“%2”已是这个目录页的任务，未新建任务").arg(task.id).arg(task.name);
}

QString sharedFolderMessage(const QString &folder, const TaskRef &task)
{
    return QStringLiteral("保存文件夹“@1%1@1”已被任务@1 %2 @1“%3”使用，两个任务的章节文件和输出会互相覆盖，未新建任务")
        .arg(QDir::toNativeSeparators(folderKey(folder)))
        .arg(task.id)
        .arg(task.name);
}

QString createSaveFolder(const QString &path)
{
    if (path.trimmed().isEmpty())
        return QStringLiteral("保存路径不能为空！");
    const QString folder = absoluteInProgramFolder(path);
    if (QFileInfo(folder).isDir())
        return {};
    // The first part of the path that is in the way is the one to name.
    QString blocker = folder;
    while (!QFileInfo::exists(blocker) && QFileInfo(blocker).dir().path() != blocker)
        blocker = QFileInfo(blocker).dir().path();
    if (QFileInfo(blocker).exists() && !QFileInfo(blocker).isDir())
        return QStringLiteral("无法创建保存文件夹“@1%1@1”：“@2%2@2”是文件而不是文件夹！")
            .arg(QDir::toNativeSeparators(folder), QDir::toNativeSeparators(blocker));
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(folder.toStdU16String()), error);
    if (QFileInfo(folder).isDir())
        return {};
    QString reason = QStringLiteral("无法创建该文件夹");
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
        reason = QStringLiteral("没有写入权限");
    else if (error == std::errc::read_only_file_system)
        reason = QStringLiteral("磁盘为只读");
    else if (error == std::errc::no_space_on_device)
        reason = QStringLiteral("磁盘空间不足");
    else if (error == std::errc::filename_too_long)
        reason = QStringLiteral("路径太长");
    else if (error)
        reason += QStringLiteral("：") + writeErrorText(error.value());
    return QStringLiteral("无法创建保存文件夹“@1%1@1”：%2！").arg(QDir::toNativeSeparators(folder), reason);
}

namespace {

QString rule(const WizardRuleList &rules, int entry) { return rules.value(entry); }
int ruleInt(const WizardRuleList &rules, int entry) { return intFromStr(rules.value(entry)); }

// The history row of a new task.
bool insertLogRecord(qint64 taskId, const NewTask &task)
{
    return addCaptureLog(taskId, task.url, task.name, task.save, int(task.chapters.size())) > 0;
}

} // namespace

void applyBookMeta(BookInfo &info, const BookMeta &meta)
{
    auto take = [](QString &field, const QString &value) {
        if (!value.isEmpty())
            field = value;
    };
    take(info.author, meta.author);
    take(info.description, meta.description);
    take(info.coverUrl, meta.coverUrl);
    take(info.category, meta.category);
    take(info.status, meta.status);
}

StoreResult saveRulesInDatabase(const NewTask &task)
{
    StoreResult result;
    if (task.chapters.isEmpty()) {
        result.message = QStringLiteral("未发现有章节链接存在，无法创建任务！");
        return result;
    }
    // Two stores at once (two windows, two processes) must not both pass the checks below.
    const FileLock lock = lockNewTask();
    if (!lock.held()) {
        result.message = QStringLiteral("无法新建任务：%1").arg(lock.busy() ? QStringLiteral("另一个任务正在保存，请稍后再试") : lock.holder());
        return result;
    }
    if (const TaskRef same = taskOfContentsUrl(task.url); same.id > 0 && !task.again) {
        result.message = duplicateTaskMessage(same);
        return result;
    }
    if (const TaskRef other = taskUsingFolder(task.save); other.id > 0 && !task.sharedFolder) {
        result.message = sharedFolderMessage(task.save, other);
        result.folderInUse = true;
        return result;
    }
    if (const QString refused = createSaveFolder(task.save); !refused.isEmpty()) {
        result.message = refused;
        return result;
    }
    if (!schema::createTaskTablesAtGeneration()) {
        result.message = QStringLiteral("无法打开任务数据库“@1%1@1”，任务未保存！").arg(databasePath(STR_TASK_DB));
        return result;
    }

    const WizardRuleList &r = task.rules;
    // Inside the transaction the new task is the one with the largest id.
    const QString newId = QStringLiteral("(SELECT MAX(id) FROM CaptureTask)");
    QList<DbStatement> statements;
    statements.append({QStringLiteral("INSERT INTO CaptureTask (chapter, name, url, save, code, saveModel) "
                                      "VALUES (?, ?, ?, ?, ?, ?)"),
                       {qint64(task.chapters.size()), task.name, task.url, task.save, task.code, task.saveModel}});
    const QString setup = QStringLiteral("INSERT INTO CaptureSetup (task_id, type, code, model, name, arrt, value, "
                                         "regular) VALUES (%1, ?, ?, ?, ?, ?, ?, ?)")
                              .arg(newId);
    statements.append({setup, {0, rule(r, 21), ruleInt(r, 0), rule(r, 1), rule(r, 2), rule(r, 3), ruleInt(r, 4)}});
    statements.append({setup, {1, rule(r, 22), ruleInt(r, 8), rule(r, 9), rule(r, 10), rule(r, 11), 0}});
    // The next-page texts take the one free column of the book name row (contents pages) and of
    // the paging row (chapter pages); the contents rule's own row has none left. The book name
    // row's model is 0 for the tag lookup, 6 for a CSS selector in its value.
    statements.append({setup,
                       {2, rule(r, INT_WIZARD_RULE_DIR_NEXT), ruleInt(r, INT_WIZARD_RULE_BOOK_MODEL), rule(r, 5),
                        rule(r, 6), rule(r, 7), 0}});
    statements.append(
        {setup, {3, QString(), ruleInt(r, 12), rule(r, 13), rule(r, 14), rule(r, INT_WIZARD_RULE_PAGE_NEXT), 0}});
    statements.append({setup, {4, rule(r, 18), ruleInt(r, 15), rule(r, 16), rule(r, 17), rule(r, 19), ruleInt(r, 20)}});
    const QString chapter = QStringLiteral("INSERT INTO ChaptersList (task_id, serial, name, url, complete, filename) "
                                           "VALUES (%1, ?, ?, ?, 0, ?)")
                                .arg(newId);
    const int count = int(task.chapters.size());
    for (int i = 0; i < count; ++i) {
        const ChapterRow &row = task.chapters.at(i);
        statements.append({chapter, {i + 1, row.name, row.url, getChapterFilename(i + 1, count, row.name)}});
    }
    if (task.book.stored) {
        statements.append({QString::fromLatin1(BOOK_INFO_TABLE), {}});
        statements.append({bookInfoInsertSql(newId), bookInfoValues(task.book)});
    }
    if (!setDatabInTransaction(statements, STR_TASK_DB)) {
        result.message = QStringLiteral("写入任务数据库“@1%1@1”失败（%2），任务未保存！")
                             .arg(databasePath(STR_TASK_DB), lastDbFailureText());
        return result;
    }
    result.id = getDataTableLastId(QStringLiteral("CaptureTask"), STR_TASK_DB);
    if (!insertLogRecord(result.id, task))
        result.message = QStringLiteral("任务已保存，但未能写入捕获历史记录！");
    return result;
}

} // namespace tess
