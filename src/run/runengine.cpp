#include "run/runengine.h"

#include "base/console.h"
#include "capture/chapter.h"
#include "capture/illustrations.h"
#include "capture/output.h"

#include <QFileInfo>

namespace tess {

namespace {
// The cover and the illustrations still missing are fetched on the window thread at the end of
// the run: a short wait, one attempt (a failed cover only means a generated one).
constexpr int INT_COVER_FETCH_TIMEOUT = 5;
} // namespace

RunOutput writeBookOutput(const BookInfo &info, int model, const QStringList &files, const QString &bookName,
                          const QString &code, const QString &bookUrl)
{
    BookOutput book;
    book.info = info;
    QString coverNote;
    if (book.info.stored && (model == 6 || model == 7) && !files.isEmpty()) {
        book.cover = bookCover(book.info, QFileInfo(files.first()).absolutePath(), convertForBook(bookName, book.info).value_or(bookName),
                               INT_COVER_FETCH_TIMEOUT, 1, nullptr, &coverNote);
    }
    if (!coverNote.isEmpty())
        consoleLine(QStringLiteral("《%1》：%2").arg(bookName, coverNote));
    // Illustrations that did not come during the capture are tried once more.
    const int missing = book.info.stored && book.info.images
                            ? fetchMissingImages(files, code, INT_COVER_FETCH_TIMEOUT, 0)
                            : 0;
    OutputResult result = OutputFinalFile(model, files, bookName, QString(), code, bookUrl, book);
    if (missing > 0)
        result.message += QStringLiteral("有@1 %1 @1张插图未能下载，再次生成输出文件时将重新下载。").arg(missing);
    return RunOutput{result.message, result.path, result.ok};
}

RunEngine defaultRunEngine()
{
    RunEngine engine;
    engine.capture = [](const QString &url, const CaptureRuleList &rules) { return captureChapter(url, rules); };
    engine.output = [](const BookInfo &book, int model, const QStringList &files, const QString &bookName,
                       const QString &code, const QString &bookUrl) {
        return writeBookOutput(book, model, files, bookName, code, bookUrl);
    };
    engine.chapterFilename = [](int index, int count, const QString &name) {
        return getChapterFilename(index, count, name);
    };
    return engine;
}

} // namespace tess
