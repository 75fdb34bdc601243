#include "storage/bookinfo.h"

#include "base/constants.h"
#include "storage/database.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QVariantList>

namespace tess {

const QStringList STRS_BOOK_CONVERSION_LABELS = {
    QStringLiteral("不转换"),       QStringLiteral("简→繁"),       QStringLiteral("繁→简"),
    QStringLiteral("简→台湾正体"), QStringLiteral("台湾正体→简"),
};

const char *const BOOK_INFO_TABLE = "CREATE TABLE IF NOT EXISTS BookInfo ("
                                    "task_id Integer PRIMARY KEY, "
                                    "author Text DEFAULT '', "
                                    "description Text DEFAULT '', "
                                    "coverUrl Text DEFAULT '', "
                                    "category Text DEFAULT '', "
                                    "status Text DEFAULT '', "
                                    "cover Text DEFAULT '', "
                                    "epub Integer DEFAULT 2, "
                                    "headings Integer DEFAULT 0, "
                                    "convert Text DEFAULT '', "
                                    "volume Integer DEFAULT 0, "
                                    "images Integer DEFAULT 0)";

namespace {

constexpr int kMaxVolumeSize = 100000;

int clampedInt(const QVariant &v, int low, int high, int fallback)
{
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok && n >= low && n <= high ? n : fallback;
}

} // namespace

BookInfo newTaskBookInfo()
{
    BookInfo info;
    info.stored = true;
    info.headings = true;
    // The settings dialog's defaults for new tasks, where the user set them. A program folder
    // without settings yet has none.
    QHash<QString, QVariant> stored;
    try {
        const DbRows rows = getDatabFromSQL(
            QStringLiteral("SELECT name, value FROM setup WHERE name IN ('BookEpub', 'BookHeadings', 'BookConvert', "
                           "'BookVolume', 'BookImages') ORDER BY id"),
            {}, STR_SETUP_DB);
        for (const DbRow &row : rows)
            stored.insert(row.value(0).toString(), row.value(1));
    } catch (const DatabaseError &) {
        return info;
    }
    info.epubVersion = stored.value(QStringLiteral("BookEpub"), 2).toInt() == 3 ? 3 : 2;
    info.headings = stored.value(QStringLiteral("BookHeadings"), 1).toInt() != 0;
    const QString convert = stored.value(QStringLiteral("BookConvert")).toString();
    info.convert = STRS_BOOK_CONVERSIONS.contains(convert) ? convert : QString();
    info.volumeSize = clampedInt(stored.value(QStringLiteral("BookVolume"), 0), 0, kMaxVolumeSize, 0);
    info.images = stored.value(QStringLiteral("BookImages"), 0).toInt() != 0;
    return info;
}

bool writeBookDefaults(const BookInfo &info)
{
    bool ok = updateDbSetup(QStringLiteral("BookEpub"), info.epubVersion == 3 ? 3 : 2);
    ok = updateDbSetup(QStringLiteral("BookHeadings"), info.headings ? 1 : 0) && ok;
    ok = updateDbSetup(QStringLiteral("BookConvert"), info.convert) && ok;
    ok = updateDbSetup(QStringLiteral("BookVolume"), info.volumeSize) && ok;
    ok = updateDbSetup(QStringLiteral("BookImages"), info.images ? 1 : 0) && ok;
    return ok;
}

BookInfo readBookInfo(qint64 id)
{
    BookInfo info;
    DbRows rows;
    try {
        rows = getDatabFromSQL(QStringLiteral("SELECT author, description, coverUrl, category, status, cover, epub, "
                                              "headings, convert, volume, images FROM BookInfo WHERE task_id = ?"),
                               {id}, STR_TASK_DB);
    } catch (const DatabaseError &) {
        return info; // no such table: a task.db from before book information
    }
    if (rows.isEmpty())
        return info;
    const DbRow &r = rows.first();
    info.author = r.value(0).toString();
    info.description = r.value(1).toString();
    info.coverUrl = r.value(2).toString();
    info.category = r.value(3).toString();
    info.status = r.value(4).toString();
    info.cover = r.value(5).toString();
    info.epubVersion = r.value(6).toInt() == 3 ? 3 : 2;
    info.headings = r.value(7).toInt() != 0;
    const QString convert = r.value(8).toString();
    info.convert = STRS_BOOK_CONVERSIONS.contains(convert) ? convert : QString();
    info.volumeSize = clampedInt(r.value(9), 0, kMaxVolumeSize, 0);
    info.images = r.value(10).toInt() != 0;
    info.stored = true;
    return info;
}

QString bookInfoInsertSql(const QString &taskId)
{
    return QStringLiteral("INSERT OR REPLACE INTO BookInfo (task_id, author, description, coverUrl, category, status, "
                          "cover, epub, headings, convert, volume, images) VALUES (%1,?,?,?,?,?,?,?,?,?,?,?)")
        .arg(taskId);
}

QVariantList bookInfoValues(const BookInfo &info)
{
    return {info.author,
            info.description,
            info.coverUrl,
            info.category,
            info.status,
            info.cover,
            info.epubVersion == 3 ? 3 : 2,
            info.headings ? 1 : 0,
            info.convert,
            info.volumeSize,
            info.images ? 1 : 0};
}

bool writeBookInfo(qint64 id, const BookInfo &info)
{
    return setDatabInTransaction({{QString::fromLatin1(BOOK_INFO_TABLE), {}}, {bookInfoInsertSql(), QVariantList{id} + bookInfoValues(info)}},
                                 STR_TASK_DB);
}

bool deleteBookInfo(qint64 id)
{
    try {
        getDatabFromSQL(QStringLiteral("SELECT 1 FROM BookInfo LIMIT 1"), {}, STR_TASK_DB);
    } catch (const DatabaseError &) {
        return true; // no table, no row
    }
    return setDatabFromSQL(QStringLiteral("DELETE FROM BookInfo WHERE task_id = ?"), {id}, STR_TASK_DB);
}

QStringList bookExtraFiles(qint64 id, const QString &save, const QString &output, int chapters)
{
    const BookInfo info = readBookInfo(id);
    if (!info.stored || save.isEmpty())
        return {};
    QStringList files;
    // Volumes: "书名（1）.epub" is recorded, "书名（2）.epub"… lie beside it.
    const QString first = QStringLiteral("（1）");
    const QFileInfo recorded(output);
    if (info.volumeSize > 0 && chapters > info.volumeSize && recorded.completeBaseName().endsWith(first)) {
        const QString stem = recorded.completeBaseName().chopped(first.size());
        const int volumes = (chapters + info.volumeSize - 1) / info.volumeSize;
        for (int k = 2; k <= volumes; ++k)
            files.append(recorded.absoluteDir().filePath(QStringLiteral("%1（%2）.%3").arg(stem).arg(k).arg(recorded.suffix())));
    }
    const QDir folder(save);
    static const QRegularExpression coverName(QStringLiteral("^cover-[0-9a-f]{8}\\.(jpg|png|gif|webp)$"));
    for (const QString &name : folder.entryList(QDir::Files)) {
        if (coverName.match(name).hasMatch())
            files.append(folder.filePath(name));
    }
    static const QRegularExpression imageName(QStringLiteral("^[0-9]{4}-[0-9]{2}\\.(jpg|png|gif|webp)$"));
    const QDir images(folder.filePath(QStringLiteral("插图")));
    for (const QString &name : images.entryList(QDir::Files)) {
        if (imageName.match(name).hasMatch())
            files.append(images.filePath(name));
    }
    return files;
}

QString checkBookOptions(const BookInfo &info)
{
    if (info.epubVersion != 2 && info.epubVersion != 3)
        return QStringLiteral("EPUB 版本只能是 2 或 3。");
    if (!STRS_BOOK_CONVERSIONS.contains(info.convert))
        return QStringLiteral("简繁转换只能是 none、s2t、t2s、s2tw 或 tw2s。");
    if (info.volumeSize < 0 || info.volumeSize > kMaxVolumeSize)
        return QStringLiteral("分卷章节数须在 0 到 %1 之间（0 表示不分卷）。").arg(kMaxVolumeSize);
    return QString();
}

} // namespace tess
