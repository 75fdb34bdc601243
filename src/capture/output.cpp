#include "capture/output.h"

#include "base/console.h"
#include "capture/epub.h"
#include "capture/texttools.h"
#include "capture/zipfile.h"
#include "web/fetch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <zip.h>

namespace tess {

const QString STR_REGULE_ILLEGAL_SYMBOL = QStringLiteral("[:\\*\\?\\\\/\\|\"<>]");

const QStringList STRS_OUTPUT_MESSAGES = {
    QString(),
    QStringLiteral("已将所有章节合并到一文本文件中。"),
    QStringLiteral("已将所有章节合并到一文本文件中。"),
    QStringLiteral("已将所有章节压缩打包。"),
    QStringLiteral("已将所有章节压缩打包。"),
    QStringLiteral("已将所有章节压缩打包。"),
    QStringLiteral("已生成 epub 电子文档。"),
    QStringLiteral("已生成 epub 电子文档。"),
};

const QString STR_OUTPUT_ERR_NO_FILES = QStringLiteral("@1未能生成输出文件@1：没有章节文件。");
const QString STR_OUTPUT_ERR_MISSING_FILE =
    QStringLiteral("@1未能生成输出文件@1：章节文件@2%1@2不存在，所有章节文件均已保留。");
const QString STR_OUTPUT_ERR_UNREADABLE_FILE =
    QStringLiteral("@1未能生成输出文件@1：章节文件@2%1@2无法读取，所有章节文件均已保留。");
const QString STR_OUTPUT_ERR_WRITE = QStringLiteral(
    "@1未能生成输出文件@1：无法写入@2%1@2（文件夹不可写，或文字无法以所选编码保存），所有章节文件均已保留。");
const QString STR_OUTPUT_ERR_WRITE_REASON =
    QStringLiteral("@1未能生成输出文件@1：无法写入@2%1@2（%2），所有章节文件均已保留。");

const QString STR_UNNAMED_BOOK = QStringLiteral("未命名书籍");

namespace {

QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The first chapter file that is not there or cannot be read, or "". A file read as empty text
// would leave its chapter out of the output, and then be deleted with the others.
QString firstMissing(const QStringList &files)
{
    for (const QString &file : files) {
        const QFileInfo info(file);
        if (!info.isFile() || !info.isReadable())
            return file;
    }
    return QString();
}

// Deletes the chapter files once their replacement is complete; never the replacement itself.
void removeFiles(const QStringList &files, const QString &keep)
{
    const QString kept = cleanAbsolute(keep);
    for (const QString &file : files) {
        if (cleanAbsolute(file) != kept)
            QFile::remove(file);
    }
}

// File systems hold at most 255 bytes in one name, and the atomic write adds a suffix of its own
// to it: a file with a longer name could never be written.
constexpr qsizetype kMaxNameBytes = 240;

// `text` cut after its last whole character that keeps it within `room` UTF-8 bytes.
QString fitNameBytes(QString text, qsizetype room)
{
    if (text.toUtf8().size() <= room)
        return text;
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const qsizetype len =
            text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate() ? 2 : 1;
        const qsizetype size = QStringView(text).mid(end, len).toUtf8().size();
        if (bytes + size > room)
            break;
        bytes += size;
        end += len;
    }
    text.truncate(end);
    return text;
}

OutputResult failed(const QString &message)
{
    return OutputResult{message, QString(), false};
}

} // namespace

QString legalFileName(const QString &name)
{
    static const QRegularExpression illegal(STR_REGULE_ILLEGAL_SYMBOL);
    QString out = name;
    qsizetype pos = 0;
    QRegularExpressionMatch m;
    while ((pos = out.indexOf(illegal, pos, &m)) >= 0) {
        out.replace(pos, m.capturedLength(), convertB2Q(m.captured()));
        pos += 1;
    }
    // A terminal escape ("ESC [31m") goes as a whole, not only its ESC.
    static const QRegularExpression escape(QStringLiteral("\\x1B(\\[[0-?]*[ -/]*[@-~]|[ -/]*[0-~])?"));
    out.remove(escape);
    // Control characters from a page (tabs, stray line breaks, U+0001...) make names that archives
    // refuse, file managers cannot show and other systems forbid; the bidirectional controls
    // make a name read differently from the file it is ("txt.exe" shown for "exe.txt").
    out.removeIf([](QChar c) { return c.category() == QChar::Other_Control || isConsoleControl(c); });
    return out;
}

QString getChapterFilename(qint64 index, qint64 count, const QString &name)
{
    const QString prefix = getTextIndex(index, count) + u' ';
    const QString suffix = QStringLiteral(".txt");
    const qsizetype room = kMaxNameBytes - prefix.toUtf8().size() - suffix.size();
    return prefix + fitNameBytes(legalFileName(name), room) + suffix;
}

QString outputBaseName(const QString &name)
{
    QString legal = fitNameBytes(legalFileName(name), kMaxNameBytes - qsizetype(sizeof(".epub") - 1));
    if (legal.isEmpty() || legal == QLatin1String(".") || legal == QLatin1String(".."))
        return STR_UNNAMED_BOOK;
    return legal;
}

QString zipMemberName(const QString &file)
{
    // The book's folder and the file: the user's own folders above it are nobody's business.
    const QFileInfo info(QDir::cleanPath(QFileInfo(file).absoluteFilePath()));
    const QString folder = info.absoluteDir().dirName();
    return folder.isEmpty() ? info.fileName() : folder + u'/' + info.fileName();
}

namespace {

// LF and the text of each chapter file; with headings a title line and a blank line before each
// chapter whose text does not begin with its name; converted as the book asks.
std::optional<QString> mergedText(const QStringList &files, const QString &code, const BookInfo &info)
{
    QString text;
    for (const QString &file : files) {
        text += u'\n';
        QString chapter = getTextfileContent(file, code);
        if (info.stored && info.headings) {
            const QString title = ePublication::getTitle(file);
            if (!title.trimmed().isEmpty() && !textBeginsWithTitle(chapter, title)) {
                qsizetype start = 0;
                while (start < chapter.size() && (chapter.at(start) == u'\n' || chapter.at(start) == u'\r'))
                    ++start;
                chapter = title + QStringLiteral("\n\n") + chapter.mid(start);
            }
        }
        text += chapter;
    }
    if (!info.stored)
        return text;
    return convertForBook(text, info);
}

bool mergeWithBook(const QStringList &files, const QString &filename, const QString &code, const BookInfo &info,
                   QString *reason)
{
    if (!firstMissing(files).isEmpty())
        return false;
    const std::optional<QString> text = mergedText(files, code, info);
    if (!text) {
        if (reason)
            *reason = QStringLiteral("简繁转换失败");
        return false;
    }
    return saveTextFile(filename, *text, code, reason);
}

} // namespace

bool mergeTextFromPath(const QStringList &files, const QString &filename, const QString &code, int delete_,
                       QString *reason)
{
    if (!firstMissing(files).isEmpty())
        return false;
    QString text;
    for (const QString &file : files) {
        text += u'\n';
        text += getTextfileContent(file, code);
    }
    // An earlier file of the same name is replaced, never appended to: it would hold the book twice.
    if (!saveTextFile(filename, text, code, reason))
        return false;
    if (delete_)
        removeFiles(files, filename);
    return true;
}

namespace {

// The chapter files as compressInZip stores them, their text and names converted as the book asks.
bool compressConverted(const QStringList &files, const QString &filename, const QString &code, const BookInfo &info,
                       QString *reason)
{
    MemoryZip archive;
    auto fail = [&](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (!archive.ok())
        return fail(archive.errorString());
    for (const QString &file : files) {
        const std::optional<QString> text = convertForBook(getTextfileContent(file, code), info);
        const std::optional<QString> member = convertForBook(zipMemberName(file), info);
        if (!text || !member)
            return fail(QStringLiteral("简繁转换失败"));
        QString why;
        const std::optional<QByteArray> bytes = encodeText(QString(*text).replace(u'\n', QStringLiteral("\r\n")), code, &why);
        if (!bytes)
            return fail(why);
        if (!archive.addBytes(*member, *bytes, true))
            return fail(archive.errorString());
    }
    if (!archive.writeTo(filename))
        return fail(archive.errorString());
    return true;
}

} // namespace

bool compressInZip(const QStringList &files, const QString &filename, int delete_, QString *reason)
{
    if (!firstMissing(files).isEmpty())
        return false;
    // Built in memory and written with one checked write: an earlier archive stays until then.
    MemoryZip archive;
    zip_t *za = archive.handle();
    auto fail = [&](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (!za)
        return fail(archive.errorString());
    for (const QString &file : files) {
        zip_source_t *src = zip_source_file(za, QFile::encodeName(file).constData(), 0, -1);
        if (!src)
            return fail(zipErrorText(za));
        const zip_int64_t index = zip_file_add(za, zipMemberName(file).toUtf8().constData(), src,
                                               ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(src);
            return fail(zipErrorText(za));
        }
        if (zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0)
            return fail(zipErrorText(za));
    }
    if (!archive.writeTo(filename))
        return fail(archive.errorString());
    if (delete_)
        removeFiles(files, filename);
    return true;
}

namespace {

const char *const kSuffixes[] = {"", ".txt", ".txt", ".zip", ".zip", ".zip", ".epub", ".epub"};

// The output of one volume, deleting nothing.
bool writeVolume(int model, const QStringList &files, const QString &name, const QString &out, const QString &code,
                 const QString &url, const BookOutput &book, QString &reason)
{
    const BookInfo &info = book.info;
    switch (model) {
    case 1:
    case 2:
        return mergeWithBook(files, out, code, info, &reason);
    case 3:
    case 4:
        return info.stored && !info.convert.isEmpty() ? compressConverted(files, out, code, info, &reason)
                                                       : compressInZip(files, out, 0, &reason);
    case 5: {
        const QString text = QFileInfo(out).absolutePath() + u'/' + outputBaseName(name) + QStringLiteral(".txt");
        if (!mergeWithBook(files, text, code, info, &reason)) {
            if (reason.isEmpty())
                reason = STR_OUTPUT_ERR_WRITE.arg(text);
            return false;
        }
        const bool ok = compressInZip({text}, out, 0, &reason);
        QFile::remove(text);
        return ok;
    }
    case 6:
    case 7: {
        ePublication epub(name, out, QStringLiteral("w"), code, files, url);
        epub.setBook(book);
        const bool ok = epub.cradte_ePubBook({}, 1, 0);
        reason = epub.errorString();
        return ok;
    }
    default:
        return false;
    }
}

// The output path of volume `number` of `count`.
QString volumePath(int model, const QStringList &files, const QString &name, const QString &filename, int number,
                   int count)
{
    const QString suffix = QLatin1String(kSuffixes[model]);
    if (!filename.isEmpty()) {
        if (count <= 1)
            return filename;
        const QFileInfo given(filename);
        const QString own = given.suffix().isEmpty() ? given.fileName() : given.completeBaseName();
        return given.absolutePath() + u'/' + volumeName(own, number, count) +
               (given.suffix().isEmpty() ? QString() : u'.' + given.suffix());
    }
    const QString folder = QFileInfo(files.first()).absolutePath();
    return folder + u'/' + outputBaseName(volumeName(name, number, count)) + suffix;
}

} // namespace

QStringList outputPaths(int model, const QStringList &files, const QString &name, const BookOutput &book)
{
    if (model < 1 || model > 7 || files.isEmpty())
        return {};
    const int count = int(splitVolumes(files, book.info.stored ? book.info.volumeSize : 0).size());
    QStringList paths;
    for (int k = 1; k <= count; ++k)
        paths.append(volumePath(model, files, name, QString(), k, count));
    return paths;
}

OutputResult OutputFinalFile(int model, const QStringList &files, const QString &name, const QString &filename,
                             const QString &code, const QString &url, const BookOutput &book)
{
    if (model < 0 || model > 7)
        return OutputResult{QString(), QString(), false};

    QString folder;
    if (!files.isEmpty())
        folder = QFileInfo(files.first()).absolutePath();
    else if (!filename.isEmpty())
        folder = QFileInfo(filename).absolutePath();

    if (model == 0)
        return OutputResult{QString(), folder.isEmpty() ? QString() : folder + u'/', true};

    if (files.isEmpty())
        return failed(STR_OUTPUT_ERR_NO_FILES);
    const QString missing = firstMissing(files);
    if (!missing.isEmpty())
        return failed((QFileInfo(missing).isFile() ? STR_OUTPUT_ERR_UNREADABLE_FILE : STR_OUTPUT_ERR_MISSING_FILE)
                          .arg(missing));

    const QList<QStringList> volumes = splitVolumes(files, book.info.stored ? book.info.volumeSize : 0);
    const int count = int(volumes.size());
    QString first;
    for (int k = 1; k <= count; ++k) {
        const QString out = volumePath(model, files, name, filename, k, count);
        QString reason;
        if (!writeVolume(model, volumes.at(k - 1), volumeName(name, k, count), out, code, url, book, reason))
            return failed(reason.isEmpty() ? STR_OUTPUT_ERR_WRITE.arg(out) : STR_OUTPUT_ERR_WRITE_REASON.arg(out, reason));
        if (k == 1)
            first = out;
    }
    // Chapter files are the only copy of the text until every output is complete.
    if (model == 1 || model == 4 || model == 5 || model == 7)
        removeFiles(files, first);
    QString message = STRS_OUTPUT_MESSAGES.at(model);
    if (count > 1)
        message += QStringLiteral("共分为@1 %1 @1卷。").arg(count);
    return OutputResult{message, first, true};
}

} // namespace tess
