#include "capture/illustrations.h"

#include "base/console.h"
#include "capture/bookoutput.h"
#include "capture/cover.h"
#include "storage/filewrite.h"
#include "web/fetch.h"
#include "web/url.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace tess {

namespace {

// An attribute's value in the text of one start tag.
QString attributeOfTag(const QString &tag, const QString &name)
{
    const QRegularExpression re(QStringLiteral("\\s%1\\s*=\\s*(\"([^\"]*)\"|'([^']*)'|([^\\s>]+))").arg(name),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(tag);
    if (!m.hasMatch())
        return QString();
    for (int i = 2; i <= 4; ++i) {
        if (m.capturedStart(i) >= 0)
            return m.captured(i).trimmed();
    }
    return QString();
}

QString unescapedUrl(QString url)
{
    url.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return url;
}

QString escapedText(QString text)
{
    text.replace(u'&', QLatin1String("&amp;"));
    text.replace(u'<', QLatin1String("&lt;"));
    text.replace(u'>', QLatin1String("&gt;"));
    return text;
}

} // namespace

QString markImagesInHtml(const QString &html, const QString &pageUrl)
{
    thread_local const QRegularExpression img(QStringLiteral("<img\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    QString out;
    out.reserve(html.size());
    qsizetype pos = 0;
    QRegularExpressionMatchIterator it = img.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(html).mid(pos, m.capturedStart() - pos);
        pos = m.capturedEnd();
        const QString tag = m.captured();
        QString src;
        for (const QString &name : {QStringLiteral("data-original"), QStringLiteral("data-src"), QStringLiteral("src")}) {
            src = unescapedUrl(attributeOfTag(tag, name));
            if (!src.isEmpty())
                break;
        }
        const QString scheme = QUrl(src).scheme().toLower();
        if (src.isEmpty() || !(scheme.isEmpty() || scheme == QLatin1String("http") || scheme == QLatin1String("https")))
            continue;
        const QString whole = getWholeURL(src, pageUrl);
        if (!whole.startsWith(QLatin1String("http://")) && !whole.startsWith(QLatin1String("https://")))
            continue;
        out += QStringLiteral("<br/>%1<br/>").arg(escapedText(missingImageMarker(whole)));
    }
    out += QStringView(html).mid(pos);
    return out;
}

bool hasImageLine(const QString &text)
{
    for (const QString &line : text.split(u'\n')) {
        if (imagePathOfLine(line) || missingImageOfLine(line))
            return true;
    }
    return false;
}

int missingImageCount(const QString &text)
{
    int n = 0;
    for (const QString &line : text.split(u'\n'))
        n += missingImageOfLine(line) ? 1 : 0;
    return n;
}

int chapterNumberOfFile(const QString &filename)
{
    const QString own = QFileInfo(filename).fileName();
    const qsizetype blank = own.indexOf(u' ');
    bool ok = false;
    const int n = own.left(blank < 0 ? 0 : blank).toInt(&ok);
    return ok ? n : 0;
}

ImageFetch fetchChapterImages(const QString &text, const QString &saveFolder, int chapter, int timeout, int tries,
                              FetchControl *control)
{
    ImageFetch result;
    QStringList lines = text.split(u'\n');
    QStringList kept;
    kept.reserve(lines.size());
    int place = 0;
    for (QString &line : lines) {
        const std::optional<QString> saved = imagePathOfLine(line);
        const std::optional<QString> missing = saved ? std::nullopt : missingImageOfLine(line);
        if (!saved && !missing) {
            kept.append(line);
            continue;
        }
        if (++place > INT_MAX_CHAPTER_IMAGES)
            continue;
        if (missing) {
            const FetchedImage image = fetchImage(*missing, timeout, tries, control);
            if (image.ok()) {
                const QString relative = QStringLiteral("%1/%2-%3.%4")
                                             .arg(STR_IMAGES_FOLDER)
                                             .arg(chapter, 4, 10, QLatin1Char('0'))
                                             .arg(place, 2, 10, QLatin1Char('0'))
                                             .arg(image.type.suffix);
                const QString path = QDir(saveFolder).filePath(relative);
                QString reason;
                if (createFolders(QFileInfo(path).absolutePath(), &reason) && writeFileAtomically(path, image.bytes, &reason)) {
                    line = imageMarker(relative);
                    ++result.saved;
                } else {
                    consoleLine(QStringLiteral("插图无法保存：%1（%2）").arg(path, reason));
                    ++result.missing;
                }
            } else {
                consoleLine(QStringLiteral("插图未能下载：%1（%2）").arg(*missing, image.error));
                ++result.missing;
            }
        }
        kept.append(line);
    }
    result.text = kept.join(u'\n');
    return result;
}

int fetchMissingImages(const QStringList &files, const QString &code, int timeout, int tries)
{
    int missing = 0;
    for (const QString &file : files) {
        const QString text = getTextfileContent(file, code);
        if (missingImageCount(text) == 0)
            continue;
        const ImageFetch fetched =
            fetchChapterImages(text, QFileInfo(file).absolutePath(), chapterNumberOfFile(file), timeout, tries);
        missing += fetched.missing;
        if (fetched.saved > 0 && !saveTextFile(file, fetched.text, code))
            consoleLine(QStringLiteral("章节文件无法写入：%1").arg(file));
    }
    return missing;
}

} // namespace tess
