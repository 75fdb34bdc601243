// tessarine-cli book: a task's book information and output options, shown and set; and its
// outputs written again from the chapter files.

#include "base/constants.h"
#include "cli/cli.h"
#include "cli/options.h"
#include "run/runbook.h"
#include "run/runengine.h"
#include "storage/bookinfo.h"
#include "storage/database.h"
#include "storage/schema.h"
#include "storage/tasklock.h"
#include "web/fetch.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace tess::cli {

namespace {

QString coverText(const BookInfo &info)
{
    if (!info.stored || info.cover == STR_BOOK_NO_COVER)
        return QStringLiteral("无封面");
    if (!info.cover.isEmpty())
        return info.cover;
    return info.coverUrl.isEmpty() ? QStringLiteral("生成的封面") : QStringLiteral("目录页的封面");
}

QString bookText(qint64 id, const QString &name, const BookInfo &info)
{
    const QString none = QStringLiteral("（无）");
    auto field = [&](const QString &value) { return value.isEmpty() ? none : value; };
    QString t;
    t += QStringLiteral("任务：%1\n").arg(id);
    t += QStringLiteral("书名：%1\n").arg(name);
    t += QStringLiteral("作者：%1\n").arg(field(info.author));
    t += QStringLiteral("简介：%1\n").arg(field(info.description));
    t += QStringLiteral("分类：%1\n").arg(field(info.category));
    t += QStringLiteral("状态：%1\n").arg(field(info.status));
    t += QStringLiteral("封面网址：%1\n").arg(field(info.coverUrl));
    t += QStringLiteral("封面：%1\n").arg(coverText(info));
    t += QStringLiteral("EPUB 版本：%1\n").arg(info.epubVersion);
    t += QStringLiteral("章节标题：%1\n").arg(info.headings ? QStringLiteral("开") : QStringLiteral("关"));
    t += QStringLiteral("简繁转换：%1\n")
             .arg(STRS_BOOK_CONVERSION_LABELS.value(int(STRS_BOOK_CONVERSIONS.indexOf(info.convert))));
    t += QStringLiteral("分卷：%1\n")
             .arg(info.volumeSize > 0 ? QStringLiteral("每卷 %1 章").arg(info.volumeSize) : QStringLiteral("不分卷"));
    t += QStringLiteral("保存插图：%1\n").arg(info.images ? QStringLiteral("开") : QStringLiteral("关"));
    if (!info.stored)
        t += QStringLiteral("（此任务创建于书籍信息功能之前，输出方式保持原样）\n");
    return t;
}

QByteArray bookJson(qint64 id, const QString &name, const BookInfo &info)
{
    QJsonObject o;
    o[QStringLiteral("id")] = id;
    o[QStringLiteral("name")] = name;
    o[QStringLiteral("author")] = info.author;
    o[QStringLiteral("description")] = info.description;
    o[QStringLiteral("category")] = info.category;
    o[QStringLiteral("status")] = info.status;
    o[QStringLiteral("coverUrl")] = info.coverUrl;
    o[QStringLiteral("cover")] = !info.stored ? STR_BOOK_NO_COVER : info.cover.isEmpty() ? QStringLiteral("auto") : info.cover;
    o[QStringLiteral("epub")] = info.epubVersion;
    o[QStringLiteral("headings")] = info.headings;
    o[QStringLiteral("convert")] = info.convert.isEmpty() ? QStringLiteral("none") : info.convert;
    o[QStringLiteral("volume")] = info.volumeSize;
    o[QStringLiteral("images")] = info.images;
    o[QStringLiteral("stored")] = info.stored;
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

int runBook(const QStringList &arguments)
{
    CommandLine p(QStringLiteral("book"),
                  QStringLiteral("显示或设置任务的书籍信息与输出选项；--write 由章节文件重新生成输出文件"));
    p.addPositional(QStringLiteral("TASK_ID"), QStringLiteral("任务编号（见 tasks）"));
    p.addOptions(bookOptions());
    p.addOption({QStringLiteral("write"), QStringLiteral("按当前选项由章节文件重新生成输出文件")});
    p.addJsonOption(QStringLiteral("书籍信息与选项为一个 JSON 对象"));
    if (const int rc = p.parse(arguments, 1, 1); rc >= 0)
        return rc;
    bool numeric = false;
    const qint64 id = p.positionalArguments().first().toLongLong(&numeric);
    if (!numeric || id <= 0)
        return p.usageError(QStringLiteral("任务编号必须是正整数，而不是“%1”").arg(p.positionalArguments().first()));
    if (!QFileInfo::exists(databasePath(STR_TASK_DB)))
        return failure(QStringLiteral("没有任务 %1：%2 不存在").arg(id).arg(databasePath(STR_TASK_DB)));
    QString name;
    try {
        const DbRows rows = getDatabFromSQL(QStringLiteral("SELECT name FROM CaptureTask WHERE id = ?"), {id}, STR_TASK_DB);
        if (rows.isEmpty())
            return failure(QStringLiteral("任务 %1 不存在").arg(id));
        name = rows.first().value(0).toString();
    } catch (const DatabaseError &e) {
        return failure(QStringLiteral("无法读取任务 %1：%2").arg(id).arg(QString::fromUtf8(e.what())));
    }

    BookInfo info = readBookInfo(id);
    const bool legacy = !info.stored;
    bool changed = false;
    if (const int rc = applyBookOptions(p, info, &changed); rc >= 0)
        return rc;
    // A run of the task elsewhere writes its book with the options it read: neither changing them
    // nor writing the book again may happen meanwhile.
    FileLock lock;
    if (changed || p.isSet(QStringLiteral("write"))) {
        lock = lockTask(id, QStringLiteral("重新生成输出"));
        if (!lock.held())
            return failure(taskLockRefusal(id, lock));
    }
    if (changed) {
        if (legacy && !p.isSet(QStringLiteral("cover")))
            info.cover = STR_BOOK_NO_COVER; // as its outputs were, unless the user asks for a cover
        info.stored = true;
        if (!writeBookInfo(id, info))
            return failure(QStringLiteral("无法写入任务 %1 的书籍信息（%2）").arg(id).arg(databasePath(STR_TASK_DB)));
        err(QStringLiteral("已更新任务 %1 的书籍信息\n").arg(id));
    }

    if (p.isSet(QStringLiteral("write"))) {
        schema::createSetupTable();
        initHttpClient();
        RunOutput result;
        QString error;
        const bool ok = rewriteTaskOutput(id, result, error);
        if (!ok)
            return failure(withoutMarkers(error));
        if (!error.isEmpty())
            err(withoutMarkers(error) + u'\n');
        err(withoutMarkers(result.message) + u'\n');
        out(result.path + u'\n');
        return Ok;
    }
    if (p.json())
        out(QString::fromUtf8(bookJson(id, name, info)));
    else if (!changed)
        out(bookText(id, name, info));
    return Ok;
}

} // namespace

TESS_CLI_COMMAND("book", "任务的书籍信息与输出选项：book TASK_ID [选项] [--write]", runBook);

} // namespace tess::cli
