#pragma once
// What the settings dialog does without its widgets: the ranges of its numbers, the template
// check of the EPUB models, and writing the eight keys.

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace tess {

inline constexpr int INT_DIALOG_WINDOW_WIDTH = 340;
inline constexpr int INT_DIALOG_WINDOW_HEIGHT = 390;
extern const QString STR_DIALOG_WINDOW_TITLE;

inline constexpr int INT_SPINBOX_MIN_TIPTIME = 0;
inline constexpr int INT_SPINBOX_MAX_TIPTIME = 100;
inline constexpr int INT_SPINBOX_MIN_TIMEOUT = 1;
inline constexpr int INT_SPINBOX_MAX_TIMEOUT = 30;
inline constexpr int INT_SPINBOX_MIN_TRY = 1;
inline constexpr int INT_SPINBOX_MAX_TRY = 5;
inline constexpr int INT_SPINBOX_MIN_AUTOTRY = 1;
inline constexpr int INT_SPINBOX_MAX_AUTOTRY = 99;
inline constexpr int INT_SPINBOX_MIN_THREAD = 1;
inline constexpr int INT_SPINBOX_MAX_THREAD = 64;

// The eight settings as the dialog holds them.
struct SetupValues {
    int tipTime = 8;
    int timeout = 15;
    int tryTime = 3;
    int thread = 5;
    int autoTry = 3;
    int saveModel = 0;
    QString code = QStringLiteral("UTF-8");
    QString savePath;
    bool operator==(const SetupValues &) const = default;
};

// A value below `min` becomes `min`, above `max` becomes `max`.
int checkValue(int value, int min, int max);

// The whole number a spin box's text holds (blanks around and a sign allowed), or nothing.
std::optional<int> wholeNumber(const QString &text);

// Every number brought into its range.
SetupValues isCorrectSetup(SetupValues values);

// Position of an encoding in the six output encodings; a name not among them gives 0 ("UTF-8").
int outputCodeIndex(const QString &code);

// The longest wait (ms) of the dialog's opening and of its save for a database held elsewhere.
inline constexpr int INT_SETUP_DB_WAIT_MS = 1000;

// What the dialog shows when it opens: the five values handed in by the main window (tooltip
// seconds, and [timeout, tries, threads, encoding] of receiveSetups) and the three it reads from
// the store (save folder, save model, retry budget) with the dialog's defaults.
SetupValues readDialogSetups(int tipTime, const QVariantList &mainValues);

// True when the save folder as typed is an existing folder; a relative one is looked for in the
// program folder (where tasks and runs put it), not in the working folder.
bool isSaveFolder(const QString &typed);

// The error texts for the missing EPUB template files, chapter template first; empty when both exist.
QStringList missingTemplateMessages();

// Writes the eight keys in the order Timeout, TryTime, Thread, Code, TipTime, SavePath,
// SaveModel, AutoTry on one connection to "system.db", waiting about a second at most for a
// database another program holds. Returns the keys that could not be written (empty on
// success), with the cause in `error`; from the first key that fails on, none is tried. The
// keys not written hold for the rest of this process all the same (settings::keepUnsaved), so
// every window of this run uses what the dialog confirmed.
QStringList writeSetups(const SetupValues &values, QString *error = nullptr);

// [Timeout, TryTime, Thread, Code, TipTime]: what the main window takes over.
QVariantList receiveList(const SetupValues &values);

} // namespace tess
