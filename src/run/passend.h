#pragma once
// The end of a pass and what follows it: the smart analysis that switches a failing run to one
// chapter at a time, the failures queued for the next retry, the final output of a finished book,
// and the step that comes next (a retry, the switch, a waiting start, a reset, the close).

#include <QList>
#include <QtGlobal>

namespace tess {

class CaptureScheduler;
class Dispatcher;
class MarksWriter;
struct RunState;

// Smart analysis: the point is reached when at most COUNT chapters are left and more than MIN
// were taken, or more than MAX were taken; ERR failures by then switch to one at a time.
inline constexpr int INT_INTELLIGENCE_CHAPTER_COUNT = 50;
inline constexpr int INT_INTELLIGENCE_CHAPTER_MIN = 15;
inline constexpr int INT_INTELLIGENCE_CHAPTER_MAX = 30;
inline constexpr int INT_INTELLIGENCE_CHAPTER_ERR = 8;

class PassEnd {
public:
    PassEnd(CaptureScheduler &run, RunState &state, Dispatcher &dispatcher, MarksWriter &marks)
        : m_run(run), m_s(state), m_dispatcher(dispatcher), m_marks(marks)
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
    void reportWriteErrors();

    CaptureScheduler &m_run;
    RunState &m_s;
    Dispatcher &m_dispatcher;
    MarksWriter &m_marks;
};

} // namespace tess
