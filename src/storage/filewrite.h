#pragma once
// The one way the program writes a file: atomically, unbuffered, every byte checked. A buffered
// write can report success on a full disk and leave an empty file behind; this never does.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace tess {

// What a user is told when the disk is full.
extern const QString STR_WRITE_ERR_DISK_FULL;

// Writes `bytes` into `file` through a temporary file beside it that is renamed over it: a failed
// write leaves an earlier file whole. True only when the file on disk holds exactly `bytes`;
// otherwise `reason` (when given) holds why: STR_WRITE_ERR_DISK_FULL or writeErrorText.
bool writeFileAtomically(const QString &file, const QByteArray &bytes, QString *reason = nullptr);

// The text for a system error number (ENOSPC and EDQUOT: STR_WRITE_ERR_DISK_FULL), in Chinese
// with the system's own text in parentheses.
QString writeErrorText(int error);
// Why `file` could not be opened or read, in the same words (Qt's own text in parentheses when
// the cause is none of the common ones).
QString readErrorText(const QFile &file);

// Creates `folder` and every missing folder above it. False when that fails, with `reason` naming
// the folder that could not be made and why.
bool createFolders(const QString &folder, QString *reason = nullptr);

// Test hook: the `nth` call of writeFileAtomically from now on (1: the next) fails as a full disk
// would, after writing part of the bytes; 0 clears it. `every` makes each later call fail too.
void injectWriteFailure(int nth, bool every = false);

} // namespace tess
