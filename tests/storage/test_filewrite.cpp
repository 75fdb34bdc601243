// The one checked write every file goes through, on an injected and on a real full disk.

#include "storage/filewrite.h"
#include "support/smalldisk.h"
#include "support/testfolder.h"
#include "web/fetch.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tess;
using namespace tess::test;

namespace {

struct InjectionGuard {
    ~InjectionGuard() { injectWriteFailure(0); }
};

TEST(FileWrite, AFailedWriteLeavesTheEarlierFileWholeAndSaysWhy)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.txt"));
    ASSERT_TRUE(writeFileAtomically(file, "earlier"));
    InjectionGuard guard;
    injectWriteFailure(2);
    QString reason;
    // The first write from now succeeds, the second fails.
    ASSERT_TRUE(writeFileAtomically(file, "second", &reason));
    EXPECT_FALSE(writeFileAtomically(file, QByteArray(10000, 'x'), &reason));
    EXPECT_EQ(reason, STR_WRITE_ERR_DISK_FULL);
    EXPECT_EQ(readFile(file), QByteArray("second"));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.txt")});
    // A text written through saveTextFile fails the same way.
    injectWriteFailure(1, true);
    EXPECT_FALSE(saveTextFile(file, QStringLiteral("正文"), QStringLiteral("GBK"), &reason));
    EXPECT_FALSE(saveTextFile(file, QStringLiteral("正文"), QStringLiteral("GBK"), &reason));
    EXPECT_EQ(reason, STR_WRITE_ERR_DISK_FULL);
    injectWriteFailure(0);
    EXPECT_TRUE(saveTextFile(file, QStringLiteral("正文"), QStringLiteral("GBK"), &reason));
}

TEST(FileWrite, ARealFullDiskNeverLeavesAnEmptyFileCountedAsWritten)
{
    SmallDisk disk(128);
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a small tmpfs here";
    const QString file = disk.file(QStringLiteral("001 第一章.txt"));
    ASSERT_TRUE(saveTextFile(file, QStringLiteral("第一版正文。"), QStringLiteral("GBK")));
    const QByteArray earlier = readFile(file);
    ASSERT_GT(disk.fill(), 0);
    QString reason;
    EXPECT_FALSE(saveTextFile(file, QStringLiteral("第二版正文，更长一些。").repeated(200), QStringLiteral("GBK"), &reason));
    EXPECT_EQ(reason, STR_WRITE_ERR_DISK_FULL);
    EXPECT_EQ(readFile(file), earlier);
    const QString fresh = disk.file(QStringLiteral("002 第二章.txt"));
    EXPECT_FALSE(writeFileAtomically(fresh, QByteArray(8192, 'x'), &reason));
    EXPECT_FALSE(QFileInfo::exists(fresh));
    disk.empty();
    EXPECT_TRUE(writeFileAtomically(fresh, QByteArray(8192, 'x'), &reason)) << reason.toStdString();
    EXPECT_EQ(QFileInfo(fresh).size(), 8192);
}

TEST(FileWrite, CreateFoldersMakesEveryMissingLevelOrNamesTheOneInTheWay)
{
    QTemporaryDir dir;
    QString reason;
    EXPECT_TRUE(createFolders(dir.filePath(QStringLiteral("a/b/c/")), &reason));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("a/b/c"))).isDir());
    EXPECT_TRUE(createFolders(dir.filePath(QStringLiteral("a/b/c")), &reason)); // already there
    ASSERT_TRUE(writeFileAtomically(dir.filePath(QStringLiteral("file")), "x"));
    EXPECT_FALSE(createFolders(dir.filePath(QStringLiteral("file/d/e")), &reason));
    EXPECT_EQ(reason, QStringLiteral("%1：不是文件夹").arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("file")))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("file/d"))));
}

} // namespace
