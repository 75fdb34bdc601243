#pragma once
// ZIP archives built in memory and written with writeFileAtomically, so an archive goes to disk
// through the same checked write as every other file.

#include <QByteArray>
#include <QString>

struct zip;
struct zip_source;
struct zip_error;

namespace tess {

// libzip's failure in Chinese, its own text in parentheses; for an archive, its last failure.
QString zipErrorText(struct zip_error *error);
QString zipErrorText(struct zip *archive);

class MemoryZip {
public:
    // A new archive, or (with `initial` bytes of an archive) one to add to. `ok()` tells.
    explicit MemoryZip(const QByteArray &initial = QByteArray());
    ~MemoryZip();
    MemoryZip(const MemoryZip &) = delete;
    MemoryZip &operator=(const MemoryZip &) = delete;

    bool ok() const { return m_zip != nullptr; }
    struct zip *handle() const { return m_zip; }
    QString errorString() const { return m_error; }

    // Adds (or replaces) the member `name` (UTF-8 flagged) holding `bytes`, DEFLATE-compressed or
    // stored. False with errorString() on failure.
    bool addBytes(const QString &name, const QByteArray &bytes, bool compress);

    // Closes the archive and writes it to `file`. False with errorString() when either fails.
    bool writeTo(const QString &file);
    // Drops the archive without writing anything.
    void discard();

private:
    struct zip *m_zip = nullptr;
    struct zip_source *m_source = nullptr;
    QString m_error;
};

} // namespace tess
