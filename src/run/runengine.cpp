#include "run/runengine.h"

#include "capture/chapter.h"
#include "capture/output.h"

namespace tess {

RunEngine defaultRunEngine()
{
    RunEngine engine;
    engine.capture = [](const QString &url, const CaptureRuleList &rules) { return captureChapter(url, rules); };
    engine.output = [](int model, const QStringList &files, const QString &bookName, const QString &code,
                       const QString &bookUrl) {
        const OutputResult result = OutputFinalFile(model, files, bookName, QString(), code, bookUrl);
        return RunOutput{result.message, result.path, result.ok};
    };
    engine.chapterFilename = [](int index, int count, const QString &name) {
        return getChapterFilename(index, count, name);
    };
    return engine;
}

} // namespace tess
