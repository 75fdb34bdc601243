#include "support/testfolder.h"

#include "base/programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tess::test {

TestProgramFolder::TestProgramFolder() : m_previous(selfPath()) { setSelfPath(m_dir.path()); }

TestProgramFolder::~TestProgramFolder() { setSelfPath(m_previous); }

QString TestProgramFolder::file(const QString &relative) const { return QDir(m_dir.path()).filePath(relative); }

void TestProgramFolder::copyBuiltImages() const
{
    const QDir images(QStringLiteral(TESS_PROGRAM_DIR "/images"));
    QDir().mkpath(file(QStringLiteral("images")));
    for (const QString &name : images.entryList(QDir::Files))
        QFile::copy(images.filePath(name), file(QStringLiteral("images/") + name));
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace tess::test
