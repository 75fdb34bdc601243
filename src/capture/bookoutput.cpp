#include "capture/bookoutput.h"

#include "capture/chineseconvert.h"
#include "capture/cover.h"
#include "storage/filewrite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace tess {

namespace {

const QString kImageMarkerStart = QStringLiteral("［插图：");
const QString kMissingMarkerStart = QStringLiteral("［插图未能下载：");
const QChar kMarkerEnd = QChar(0xFF3D); // ］

// Without blanks and the punctuation that sites put between a chapter's number and its name.
QString comparable(const QString &text)
{
    static const QString dropped = QStringLiteral(":：.．、,，·-—_　");
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace() && !dropped.contains(c))
            out += c;
    }
    return out;
}

// The comparable text without its chapter number ("第十二章", "第12回", "12").
QString withoutNumber(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral("^(第[0-9０-９零〇一二两三四五六七八九十百千万]+[章节回卷集部篇话]|[0-9０-９]+)"));
    QString out = text;
    out.remove(number);
    return out;
}

} // namespace

bool textBeginsWithTitle(const QString &text, const QString &name)
{
    const QString title = comparable(name);
    if (title.isEmpty())
        return false;
    QString first;
    for (const QString &line : text.split(u'\n')) {
        first = comparable(line);
        if (!first.isEmpty())
            break;
    }
    if (first.isEmpty())
        return false;
    if (first == title)
        return true;
    // A longer line that starts with the whole name (a note after it); a short name would match
    // the first words of ordinary text.
    if (title.size() >= 4 && first.startsWith(title) && first.size() <= title.size() + 20)
        return true;
    const QString bareTitle = withoutNumber(title);
    const QString bareFirst = withoutNumber(first);
    return !bareTitle.isEmpty() && bareTitle == bareFirst && (bareTitle != title || bareFirst != first);
}

QList<QStringList> splitVolumes(const QStringList &files, int size)
{
    if (size <= 0 || files.size() <= size)
        return {files};
    QList<QStringList> volumes;
    for (qsizetype i = 0; i < files.size(); i += size)
        volumes.append(files.mid(i, size));
    return volumes;
}

QString volumeName(const QString &name, int number, int count)
{
    if (count <= 1)
        return name;
    return QStringLiteral("%1（%2）").arg(name).arg(number);
}

QString imageMarker(const QString &path) { return kImageMarkerStart + path + kMarkerEnd; }

QString missingImageMarker(const QString &url) { return kMissingMarkerStart + url + kMarkerEnd; }

namespace {
std::optional<QString> markedValue(const QString &line, const QString &start)
{
    const QString t = line.trimmed();
    if (!t.startsWith(start) || !t.endsWith(kMarkerEnd) || t.size() <= start.size() + 1)
        return std::nullopt;
    return t.mid(start.size(), t.size() - start.size() - 1);
}
} // namespace

std::optional<QString> imagePathOfLine(const QString &line) { return markedValue(line, kImageMarkerStart); }

std::optional<QString> missingImageOfLine(const QString &line) { return markedValue(line, kMissingMarkerStart); }

std::optional<QString> convertForBook(const QString &text, const BookInfo &info)
{
    std::optional<QString> converted = convertChinese(text, info.convert);
    if (!converted || info.convert.isEmpty() || !text.contains(kImageMarkerStart))
        return converted;
    // "插图/0012-01.jpg" would become "插圖/…", a file that is not there. The conversion keeps the
    // line breaks, so each line stands where it stood.
    const QStringList before = text.split(u'\n');
    QStringList after = converted->split(u'\n');
    if (after.size() != before.size())
        return converted;
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (imagePathOfLine(before.at(i)))
            after[i] = before.at(i);
    }
    return after.join(u'\n');
}

QString coverFileBase(const QString &url)
{
    const QByteArray hash = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    return QStringLiteral("cover-%1.").arg(QString::fromLatin1(hash));
}

QByteArray bookCover(const BookInfo &info, const QString &saveFolder, const QString &title, int timeout, int tries,
                     FetchControl *control, QString *note)
{
    auto say = [note](const QString &text) {
        if (note)
            *note = text;
    };
    if (!info.stored || info.cover == STR_BOOK_NO_COVER)
        return {};
    const QDir folder(saveFolder);
    if (!info.cover.isEmpty()) {
        QFile file(folder.filePath(info.cover));
        if (file.size() <= INT_MAX_IMAGE_BYTES && file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            if (!imageTypeOfBytes(bytes).mediaType.isEmpty())
                return bytes;
        }
        say(QStringLiteral("封面图片“%1”无法读取或不是 JPEG、PNG、GIF、WebP 图片，已改用生成的封面").arg(info.cover));
    } else if (!info.coverUrl.isEmpty()) {
        // Fetched once: a later output takes the saved copy. The copy is named by its address, so
        // that another cover address is fetched anew.
        const QString base = coverFileBase(info.coverUrl);
        for (const QString &suffix : {QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("gif"),
                                      QStringLiteral("webp")}) {
            QFile saved(folder.filePath(base + suffix));
            if (saved.exists() && saved.size() <= INT_MAX_IMAGE_BYTES && saved.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = saved.readAll();
                if (imageTypeOfBytes(bytes).suffix == suffix)
                    return bytes;
            }
        }
        const FetchedImage image = fetchImage(info.coverUrl, timeout, tries, control);
        if (image.ok()) {
            const QString path = folder.filePath(base + image.type.suffix);
            if (!writeFileAtomically(path, image.bytes))
                say(QStringLiteral("封面图片无法保存到“%1”").arg(path));
            return image.bytes;
        }
        say(QStringLiteral("封面图片 %1 无法下载（%2），已改用生成的封面").arg(info.coverUrl, image.error));
    }
    return generatedCover(title, info.author);
}

} // namespace tess
