#pragma once
// The end of a pass and what follows it: the smart analysis that switches a failing run to one
// chapter at a time, the failures queued for the next retry, the final output of a finished book,
// and the step that comes next (a retry, the switch, a waiting start, a reset, the close).

#include <QList>
#include <QString>
#include <QtGlobal>

class QObject;

namespace tess {

class Dispatcher;
class MarksWriter;
struct RunState;

// Smart analysis: the point is reached when at most COUNT chapters are left and more than MIN
// were taken, or more than MAX were taken; ERR failures by then switch to one at a time.
inline constexpr int INT_INTELLIGENCE_CHAPTER_COUNT = 50;
inline constexpr int INT_INTELLIGENCE_CHAPTER_MIN = 15;
inline constexpr int INT_INTELLIGENCE_CHAPTER_MAX = 30;
inline constexpr int INT_INTELLIGENCE_CHAPTER_ERR = 8;

// What the pass end needs of its owner: telling the window, and the steps that may follow.
class PassEndHost {
public:
    virtual ~PassEndHost() = default;
    virtual void setMessage(const QString &line) = 0;
    // The progress bar as it stands, with `text` on the progress line.
    virtual void showProgress(const QString &text) = 0;
    // A chapter that finished after the last dispatch is counted (without its own line).
    virtual void countLateChapter(qint64 chapterId) = 0;
    // The pass is over; `failed` in the order of their failure.
    virtual void tellPassEnded(const QList<qint64> &failed) = 0;
    virtual void tellOutput(const QString &message, const QString &path) = 0;
    virtual void tellControls() = 0;

    virtual void startPass(bool multi, int part) = 0;
    virtual void autoCaptureAction() = 0;
    virtual void selectionChainEnded() = 0;
    virtual void doReset(bool deleteFiles) = 0;
    virtual void tryFinishClose() = 0;
    virtual void overTask() = 0;
};

class PassEnd {
public:
    // `timerContext` owns the timers of the steps that follow (the owner, on the window thread).
    PassEnd(PassEndHost &host, QObject *timerContext, RunState &state, Dispatcher &dispatcher, MarksWriter &marks)
        : m_run(host), m_timers(timerContext), m_s(state), m_dispatcher(dispatcher), m_marks(marks)
    {
    }

    // The smart analysis, when its point has come (once per fresh start).
    void analysisCaptureCase();
    // Starts the single-thread pass of a switch once its delay is over and no pass runs.
    void maybeStartSwitch();
    // The pass has drained: count, report, queue the failures, output a finished book, go on.
    void captureOverAction();

private:
    bool isAnalysisNow() const;
    void switchToSingle();
    bool outputFinalFile();
    void afterPassEnd(bool retryFollows, bool outputFailed);
    void reportReplacements();
    void reportCapped();
    void reportWriteErrors();
    // The names of the first chapters of `ids`, and how many there are when not all are named.
    QString chapterNames(const QList<QPair<qint64, int>> &ids) const;

    PassEndHost &m_run;
    QObject *m_timers;
    RunState &m_s;
    Dispatcher &m_dispatcher;
    MarksWriter &m_marks;
};

} // namespace tess
