#pragma once
// The settings keys of the `setup` table, each declared once with its range and the default
// that each of its readers applies when the key has no row or its value cannot be converted.

#include <QString>

namespace tess::settings {

enum class Key { TipTime, Timeout, TryTime, Thread, Code, SavePath, SaveModel, AutoTry };

// Who reads a setting. Every reader has the same default now (the settings dialog shows the
// worker count a run uses); the reader is kept so that a default may differ again per reader.
enum class Reader { MainWindow, RunWindow, TaskGeneration, TextExport, ChapterEditor, SettingsDialog };

// The stored name of a key ("TipTime", ...).
QString keyName(Key key);

// Whole-number keys: the allowed range. Code and SavePath have none.
int minimum(Key key);
int maximum(Key key);

// The default of a key for a reader, as text ("8", "UTF-8", the download folder).
QString defaultText(Key key, Reader reader);

// Reads a whole-number setting. A missing row, a value that is not a whole number or one outside
// the key's range gives the reader's default. Nothing is written.
int readInt(Key key, Reader reader);

// Reads a text setting. For Code, a name not in the output encodings gives the default; the
// stored name is returned as found in the list. For SavePath, an empty value gives the default.
QString readText(Key key, Reader reader);

// A value the settings dialog could not store (the database locked, read-only or full): it holds
// for every reader of this process, ahead of the stored row, until the key is stored or forgotten.
// Safe from any thread.
void keepUnsaved(Key key, const QString &value);
void forgetUnsaved(Key key);

// The eight keys in the order the settings dialog writes them.
inline constexpr Key kDialogWriteOrder[] = {Key::Timeout, Key::TryTime,  Key::Thread,    Key::Code,
                                            Key::TipTime, Key::SavePath, Key::SaveModel, Key::AutoTry};

} // namespace tess::settings
