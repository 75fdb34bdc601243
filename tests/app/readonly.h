#pragma once
// Makes a file or folder unwritable for the length of a test, also for the superuser (who
// ignores permission bits): the immutable flag is used then. Tells when that is impossible.

#include <QString>

namespace tess::test {

class ReadOnly {
public:
    explicit ReadOnly(const QString &path);
    ~ReadOnly();
    ReadOnly(const ReadOnly &) = delete;
    ReadOnly &operator=(const ReadOnly &) = delete;
    bool ok() const { return m_ok; }

private:
    QString m_path;
    bool m_ok = false;
    bool m_immutable = false;
    unsigned m_mode = 0;
};

} // namespace tess::test
