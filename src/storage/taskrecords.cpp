#include "storage/taskrecords.h"

#include "base/constants.h"
#include "base/programfolder.h"
#include "storage/bookinfo.h"
#include "storage/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>
#include <limits>

namespace tess {

int intFromStr(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        if (!ok || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            return 0;
        return int(n);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        // Only a number without a fractional part is a whole number.
        const double d = value.toDouble();
        if (d != d || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max() ||
            d != qint64(d))
            return 0;
        return int(d);
    }
    default:
        break;
    }
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return 0;
    int start = 0;
    if (text.at(0) == u'+' || text.at(0) == u'-')
        start = 1;
    if (start == text.size())
        return 0;
    for (int i = start; i < text.size(); ++i) {
        if (text.at(i) < u'0' || text.at(i) > u'9')
            return 0;
    }
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok ? n : 0;
}

QVariantList CaptureRuleList::toList() const
{
    return {ContentModel, ContentTagName, ContentAttrName, ContentAttrValue, ContentCode,
            ContentPage,  PageModel,      PageUrl,         TrimModel,        DelAhead,
            DelBehind,    CleanAd1,       CleanAd2,        AdRegular,        save,
            code,         filename};
}

CaptureRuleList CaptureRuleList::fromTaskRules(const QVariantList &taskRules, const QString &save,
                                               const QString &code)
{
    auto text = [&](int i) { return taskRules.value(i).toString(); };
    auto number = [&](int i) { return intFromStr(taskRules.value(i)); };
    CaptureRuleList rules;
    rules.ContentModel = number(0);
    rules.ContentTagName = text(1);
    rules.ContentAttrName = text(2);
    rules.ContentAttrValue = text(3);
    rules.ContentCode = text(4);
    rules.ContentPage = number(5);
    rules.PageModel = number(6);
    rules.PageUrl = text(7);
    rules.TrimModel = number(8);
    rules.DelAhead = number(9);
    rules.DelBehind = number(10);
    rules.CleanAd1 = text(11);
    rules.CleanAd2 = text(12);
    rules.AdRegular = number(13);
    rules.save = save;
    rules.code = code;
    return rules;
}

CaptureRuleList CaptureRuleList::forChapter(const QString &chapterFilename, const QString &nextChapter) const
{
    CaptureRuleList copy = *this;
    copy.filename = chapterFilename;
    copy.nextChapterUrl = nextChapter;
    return copy;
}

TaskNextTexts getTaskNextTexts(qint64 id)
{
    TaskNextTexts texts;
    try {
        const DbRows page = getDatabFromSQL(
            QStringLiteral("SELECT value FROM CaptureSetup WHERE task_id = ? AND type = 3 ORDER BY id LIMIT 1"), {id},
            STR_TASK_DB);
        if (!page.isEmpty())
            texts.page = page.first().value(0).toString();
        const DbRows book = getDatabFromSQL(
            QStringLiteral("SELECT code FROM CaptureSetup WHERE task_id = ? AND type = 2 ORDER BY id LIMIT 1"), {id},
            STR_TASK_DB);
        if (!book.isEmpty())
            texts.contents = book.first().value(0).toString();
    } catch (const std::exception &e) {
        warnDatabase(QStringLiteral("读取任务的下一页链接文字失败"), e);
    }
    return texts;
}

QVariantList getTaskRules(qint64 id)
{
    struct Group {
        int type;
        const char *columns;
    };
    // Chapter text rule, paging, text treatment: the columns in the order of the capture rule list.
    static constexpr Group groups[] = {
        {1, "model, name, arrt, value, code"},
        {3, "model, name, arrt"},
        {4, "model, name, arrt, code, value, regular"},
    };
    QVariantList result;
    try {
        for (const Group &g : groups) {
            const DbRows rows = getDatabFromSQL(
                QStringLiteral(
                    "SELECT %1 FROM CaptureSetup WHERE task_id = ? AND type = ? ORDER BY id LIMIT 1")
                    .arg(QLatin1String(g.columns)),
                {id, g.type}, STR_TASK_DB);
            if (rows.isEmpty())
                return {};
            result.append(rows.first());
        }
    } catch (const std::exception &e) {
        warnDatabase(QStringLiteral("读取任务规则失败"), e);
        return {};
    }
    return result;
}

namespace {
// A stored chapter file name names a file inside the save folder, never a path elsewhere.
bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(u'\\');
}

bool removeIfFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    return QFile::remove(path);
}
} // namespace

int deleteChapterFile(qint64 id, int dir)
{
    QString save;
    QString output;
    QStringList chapterFiles;
    try {
        const DbRows task = getDatabFromSQL(
            QStringLiteral("SELECT save, filename FROM CaptureTask WHERE id = ?"), {id}, STR_TASK_DB);
        if (task.isEmpty())
            return 0;
        save = absoluteInProgramFolder(task.first().value(0).toString());
        output = task.first().value(1).toString();
        const DbRows chapters =
            getDatabFromSQL(QStringLiteral("SELECT filename FROM ChaptersList WHERE task_id = ? ORDER BY id"),
                            {id}, STR_TASK_DB);
        for (const DbRow &row : chapters)
            chapterFiles.append(row.value(0).toString());
    } catch (const std::exception &e) {
        warnDatabase(QStringLiteral("删除章节文件时读取任务失败"), e);
        return 0;
    }

    int count = 0;
    if (!save.isEmpty()) {
        const QDir folder(save);
        for (const QString &name : chapterFiles) {
            if (isPlainFileName(name) && removeIfFile(folder.filePath(name)))
                ++count;
        }
    }
    if (!save.isEmpty()) {
        // Volumes, covers and illustrations of the book options go with the book.
        for (const QString &file : bookExtraFiles(id, save, output, int(chapterFiles.size())))
            count += removeIfFile(file) ? 1 : 0;
        QDir(save).rmdir(QStringLiteral("插图")); // only when empty
    }
    if (!output.isEmpty() && QDir::isAbsolutePath(output) && removeIfFile(output))
        ++count;
    if (dir && !save.isEmpty() && QFileInfo(save).isDir() && isEmptyDir(save))
        QDir().rmdir(save);
    return count;
}

bool isEmptyDir(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isDir())
        return false;
    return QDir(path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace tess
