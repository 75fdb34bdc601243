#pragma once
// A temporary program folder for one test: the program's databases and files go there, never
// into the build's own program folder.

#include <QString>
#include <QTemporaryDir>

namespace tess::test {

class TestProgramFolder {
public:
    TestProgramFolder();
    ~TestProgramFolder();
    TestProgramFolder(const TestProgramFolder &) = delete;
    TestProgramFolder &operator=(const TestProgramFolder &) = delete;

    QString path() const { return m_dir.path(); }
    QString file(const QString &relative) const;
    // Copies the built program's pictures into images/, so windows show them as in the program.
    void copyBuiltImages() const;

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// Writes bytes to a file, creating its folder. Returns false on failure.
bool writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

} // namespace tess::test
