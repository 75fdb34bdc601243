#pragma once
// The console: one line for the user or a log to stderr, whatever the part that says it.

#include <QString>

namespace tess {

// Writes the text (shownOnConsole) and a line break to stderr in UTF-8, in one write.
void consoleLine(const QString &text);

// The characters that change how a terminal shows what follows them: the C0 and C1 controls
// other than the line break and the tab (ESC starts a colour or a cursor move), DEL, and the
// bidirectional embeddings, overrides and isolates (U+202A–U+202E, U+2066–U+2069), which turn
// the text after them around.
bool isConsoleControl(QChar c);

// The text with each such character written as "\uXXXX" (a form JSON reads back as the same
// character), so that a name from a page or a rule file is shown as it is and cannot colour,
// move or reverse the terminal's text.
QString shownOnConsole(const QString &text);

} // namespace tess
