#pragma once
// The console: one line for the user or a log to stderr, whatever the part that says it.

#include <QString>

namespace tess {

// Writes the text and a line break to stderr in UTF-8, in one write.
void consoleLine(const QString &text);

} // namespace tess
