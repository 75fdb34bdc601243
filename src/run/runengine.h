#pragma once
// What the scheduler needs from the capture engine, behind swappable functions: tests run the
// scheduler with fakes, the program and the command line with the real engine.

#include "capture/chapter.h"
#include "storage/bookinfo.h"
#include "storage/taskrecords.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace tess {

struct RunOutput {
    QString message; // for the progress line
    QString path;    // the output file
    bool ok = true;  // false: nothing was produced, every chapter file is kept
};

struct RunEngine {
    // Captures one chapter into its file; ok when the file was written. Runs on worker threads.
    std::function<ChapterCapture(const QString &url, const CaptureRuleList &rules)> capture;
    // Final output of a finished task, with its book information and options: (message, output
    // path). Window thread only.
    std::function<RunOutput(const BookInfo &book, int model, const QStringList &files, const QString &bookName,
                            const QString &code, const QString &bookUrl)>
        output;
    // File name of the chapter at 1-based position `index` of `count` chapters.
    std::function<QString(int index, int count, const QString &name)> chapterFilename;
};

// The output of a task as its book information and options ask (its cover fetched or made first);
// what the real engine's `output` does.
RunOutput writeBookOutput(const BookInfo &info, int model, const QStringList &files, const QString &bookName,
                          const QString &code, const QString &bookUrl);

// The real capture engine.
RunEngine defaultRunEngine();

} // namespace tess
