#pragma once
// The task as a run reads it when its window opens: the book, its chapter rows with their file
// names, its rules, the output fields and the settings of a run; and the check that a book
// marked complete still has its output.

#include <QString>

namespace tess {

class MarksWriter;
struct RunState;
struct RunOutput;

// Reads task `taskId` into `state` (its start mode and view mode are set by the caller). False,
// with the reason in `error`, when the task cannot be read.
bool readRunBook(RunState &state, qint64 taskId, QString &error);

// True when the output of the save model is where the task's row says (or there is none to
// have); also when that cannot be read, so that nothing is redone on a guess.
bool outputInPlace(const RunState &state);

// True for the save models that delete the chapter files once the output is written.
bool modelDeletesChapterFiles(int saveModel);

// True when the output is in place and was written from the chapter list the task holds now
// (then chapter files that the save model deletes are gone on purpose).
bool outputCurrent(const RunState &state);

// A digest of the chapter list as an output is written from it: names, addresses and files in
// order. The run keeps it with the task beside the output.
QString outputDigest(const RunState &state);

// Every chapter marked captured but the output gone, or written from another chapter list than
// the task's (chapters added by an update since): the run writes it again from the chapter
// files, and queues the chapters whose files are gone too. The note for the run's start is
// kept in `state.openingNote`.
void checkOutputAtOpening(RunState &state, MarksWriter &marks);

// Writes the output of finished task `taskId` again from its chapter files, with its book
// information and options as they are now, and records the output's path in the task. False,
// with the reason in `error`, when a chapter is not captured or its file is gone, or the output
// fails (`result` then says why).
bool rewriteTaskOutput(qint64 taskId, RunOutput &result, QString &error);

} // namespace tess
