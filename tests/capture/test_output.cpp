#include "capture/output.h"

#include "storage/filewrite.h"
#include "support/smalldisk.h"
#include "support/testfolder.h"
#include "web/fetch.h"
#include "ziptesting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdio>

#include <sys/stat.h>

using namespace tess;
using tess::test::readFile;

namespace {

// A save folder with the chapter files of a small book.
struct BookFolder {
    QTemporaryDir dir;
    QString folder;
    QStringList files;

    explicit BookFolder(const QStringList &names = {QStringLiteral("第一章 出山"),
                                                    QStringLiteral("第二章 下山"),
                                                    QStringLiteral("第三章 Return")},
                        const QString &code = QStringLiteral("UTF-8"))
    {
        folder = dir.path() + QStringLiteral("/我的书");
        QDir().mkpath(folder);
        for (int i = 0; i < names.size(); ++i) {
            const QString file = folder + u'/' + getChapterFilename(i + 1, names.size(), names.at(i));
            // Chapter files begin with an empty line and do not end with one.
            saveTextFile(file, QStringLiteral("\n%1\n　　正文第%2行。").arg(names.at(i)).arg(i + 1), code);
            files.append(file);
        }
    }
    QStringList entries() const
    {
        return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries, QDir::Name);
    }
    bool allChapterFilesExist() const
    {
        for (const QString &f : files)
            if (!QFileInfo(f).isFile())
                return false;
        return true;
    }
};

QByteArray crlf(const QString &text)
{
    return text.toUtf8().replace("\n", "\r\n");
}

} // namespace

TEST(ChapterFiles, Names)
{
    struct Case {
        qint64 index, count;
        QString name, expected;
    };
    const Case cases[] = {
        {1, 120, QStringLiteral("第一章 出山"), QStringLiteral("001 第一章 出山.txt")},
        {120, 120, QStringLiteral("尾声"), QStringLiteral("120 尾声.txt")},
        {5, 9, QStringLiteral("a:b?c"), QStringLiteral("5 a：b？c.txt")},
        {1, 10, QStringLiteral("上/下"), QStringLiteral("01 上／下.txt")},
        {9, 9, QStringLiteral("x"), QStringLiteral("9 x.txt")},
        {10, 10, QStringLiteral("x"), QStringLiteral("10 x.txt")},
        {3, 10, QString(), QStringLiteral("03 .txt")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(getChapterFilename(c.index, c.count, c.name), c.expected) << c.name.toStdString();
}

// A chapter name too long for one file name is shortened, never inside a character, so that its
// file can be written at all.
TEST(ChapterFiles, LongNamesStillMakeAFile)
{
    QTemporaryDir dir;
    const QString chinese = QString(QStringLiteral("很长的章节名")).repeated(20); // 360 bytes in UTF-8
    const QString emoji = QString(QStringLiteral("😀")).repeated(100);          // 400 bytes, surrogate pairs
    for (const QString &name : {chinese, emoji, QStringLiteral("a") + chinese}) {
        const QString file = getChapterFilename(7, 120, name);
        EXPECT_TRUE(file.startsWith(QStringLiteral("007 ") + name.left(10)));
        EXPECT_TRUE(file.endsWith(QStringLiteral(".txt")));
        EXPECT_FALSE(file.contains(QChar(QChar::ReplacementCharacter)));
        EXPECT_EQ(QString::fromUtf8(file.toUtf8()), file); // no half surrogate pair
        EXPECT_TRUE(saveTextFile(dir.filePath(file), QStringLiteral("\n正文"))) << file.toStdString();
    }
    // Names that fit are left alone.
    const QString fits = QString(QStringLiteral("章")).repeated(70);
    EXPECT_EQ(getChapterFilename(1, 1, fits), QStringLiteral("1 ") + fits + QStringLiteral(".txt"));
}

TEST(FinalOutput, LongBookNameStillMakesTheOutput)
{
    tess::test::TestProgramFolder home;
    ASSERT_TRUE(tess::test::installTemplates(home.path()));
    const QString name = QString(QStringLiteral("一部书名很长的小说")).repeated(12); // 324 bytes
    for (const int model : {2, 3, 6}) {
        SCOPED_TRACE(model);
        BookFolder book;
        const OutputResult r = OutputFinalFile(model, book.files, name);
        EXPECT_TRUE(r.ok) << r.message.toStdString();
        EXPECT_TRUE(QFileInfo(r.path).isFile());
        EXPECT_TRUE(QFileInfo(r.path).fileName().startsWith(name.left(20)));
        EXPECT_EQ(QFileInfo(r.path).absolutePath(), QFileInfo(book.folder).absoluteFilePath());
    }
}

TEST(ChapterFiles, LegalFileName)
{
    EXPECT_EQ(legalFileName(QStringLiteral(":*?\\/|\"<>")),
              QStringLiteral("\uff1a\uff0a\uff1f\uff3c\uff0f\uff5c\uff02\uff1c\uff1e"));
    // Everything else stays, blanks and dots included.
    EXPECT_EQ(legalFileName(QStringLiteral(" 第1章 . 雪中 ")), QStringLiteral(" 第1章 . 雪中 "));
    EXPECT_EQ(legalFileName(QStringLiteral("../etc")), QStringLiteral("..／etc"));
    // Control characters (which archives refuse) are left out.
    EXPECT_EQ(legalFileName(QStringLiteral("行\n\t\x01尾\x7f")), QStringLiteral("行尾"));
    // A terminal escape goes as a whole; the bidirectional controls, which show a name reversed,
    // go too (the other format characters stay: a zero-width joiner is part of a name).
    const struct {
        QString name, legal;
    } controls[] = {
        {QStringLiteral("\x1b[31m红\x1b[0m"), QStringLiteral("红")},
        {QStringLiteral("甲\x1b[1;32;40m乙\x1b" "c丙"), QStringLiteral("甲乙丙")},
        {QStringLiteral("txt.\u202Eexe"), QStringLiteral("txt.exe")},
        {QStringLiteral("\u202A\u202B\u202C\u202D名\u2066\u2067\u2068\u2069"), QStringLiteral("名")},
        {QStringLiteral("a\u200Db"), QStringLiteral("a\u200Db")},
    };
    for (const auto &c : controls)
        EXPECT_EQ(legalFileName(c.name), c.legal) << c.name.toStdString();
}

TEST(FinalOutput, SaveModels)
{
    struct Case {
        int model;
        QString suffix; // "" for no output
        bool chaptersKept;
        QString message;
    };
    const Case cases[] = {
        {1, QStringLiteral(".txt"), false, QStringLiteral("已将所有章节合并到一文本文件中。")},
        {2, QStringLiteral(".txt"), true, QStringLiteral("已将所有章节合并到一文本文件中。")},
        {3, QStringLiteral(".zip"), true, QStringLiteral("已将所有章节压缩打包。")},
        {4, QStringLiteral(".zip"), false, QStringLiteral("已将所有章节压缩打包。")},
        {5, QStringLiteral(".zip"), false, QStringLiteral("已将所有章节压缩打包。")},
        {6, QStringLiteral(".epub"), true, QStringLiteral("已生成 epub 电子文档。")},
        {7, QStringLiteral(".epub"), false, QStringLiteral("已生成 epub 电子文档。")},
    };
    tess::test::TestProgramFolder home;
    ASSERT_TRUE(tess::test::installTemplates(home.path()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        BookFolder book;
        const OutputResult r = OutputFinalFile(c.model, book.files, QStringLiteral("雪中 悍刀行"));
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.path, book.folder + QStringLiteral("/雪中 悍刀行") + c.suffix);
        EXPECT_TRUE(QFileInfo(r.path).isFile());
        for (const QString &f : book.files)
            EXPECT_EQ(QFileInfo(f).isFile(), c.chaptersKept) << f.toStdString();
        QStringList expected{QStringLiteral("雪中 悍刀行") + c.suffix};
        if (c.chaptersKept)
            for (const QString &f : book.files)
                expected.append(QFileInfo(f).fileName());
        expected.sort();
        EXPECT_EQ(book.entries(), expected);
    }
}

TEST(FinalOutput, ModelZeroWritesNothing)
{
    BookFolder book;
    const QStringList before = book.entries();
    const OutputResult r = OutputFinalFile(0, book.files, QStringLiteral("书"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, QString());
    EXPECT_EQ(r.path, book.folder + u'/');
    EXPECT_EQ(book.entries(), before);

    const OutputResult other = OutputFinalFile(8, book.files, QStringLiteral("书"));
    EXPECT_EQ(other.message, QString());
    EXPECT_EQ(book.entries(), before);
}

TEST(FinalOutput, MergedTextBytes)
{
    BookFolder book;
    const QString out = book.folder + QStringLiteral("/merged.txt");
    ASSERT_TRUE(mergeTextFromPath(book.files, out));
    // LF before every chapter, no titles added, CR LF line ends.
    const QString expected = QStringLiteral(
        "\n\n第一章 出山\n　　正文第1行。\n\n第二章 下山\n　　正文第2行。\n\n第三章 Return\n　　正文第3行。");
    EXPECT_EQ(readFile(out), crlf(expected));
}

TEST(FinalOutput, MergedTextInTaskEncoding)
{
    BookFolder book({QStringLiteral("第一章"), QStringLiteral("第二章")}, QStringLiteral("GBK"));
    const OutputResult r =
        OutputFinalFile(2, book.files, QStringLiteral("书"), QString(), QStringLiteral("GBK"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(getTextfileContent(r.path, QStringLiteral("GBK")),
              QStringLiteral("\n\n第一章\n　　正文第1行。\n\n第二章\n　　正文第2行。"));
}

// Producing the merged text again must not leave the book twice in the file.
TEST(FinalOutput, MergeAgainReplacesEarlierOutput)
{
    BookFolder book;
    const OutputResult first = OutputFinalFile(2, book.files, QStringLiteral("书"));
    ASSERT_TRUE(first.ok);
    const QByteArray once = readFile(first.path);
    const OutputResult second = OutputFinalFile(2, book.files, QStringLiteral("书"));
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(readFile(second.path), once);
}

// The book name comes from a web page: it may not lead the output out of the save folder.
TEST(FinalOutput, OutputNameStaysInSaveFolder)
{
    struct Case {
        QString name, file;
    };
    const Case cases[] = {
        {QStringLiteral("../越界"), QStringLiteral("..／越界.txt")},
        {QStringLiteral("../../tmp/x"), QStringLiteral("..／..／tmp／x.txt")},
        {QStringLiteral("a/b"), QStringLiteral("a／b.txt")},
        {QStringLiteral(".."), QStringLiteral("未命名书籍.txt")},
        {QStringLiteral("."), QStringLiteral("未命名书籍.txt")},
        {QString(), QStringLiteral("未命名书籍.txt")},
        {QStringLiteral("问：谁?"), QStringLiteral("问：谁？.txt")},
        {QStringLiteral("\u0001\t书\n"), QStringLiteral("书.txt")},
        {QStringLiteral("\u0001"), QStringLiteral("未命名书籍.txt")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        BookFolder book;
        const OutputResult r = OutputFinalFile(2, book.files, c.name);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.path, book.folder + u'/' + c.file);
        EXPECT_TRUE(QFileInfo(r.path).isFile());
        // Nothing was written beside the save folder.
        EXPECT_EQ(QDir(book.dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                  QStringList{QStringLiteral("我的书")});
    }
}

// A failed output keeps every chapter file and says so, whatever the save model deletes.
TEST(FinalOutput, FailedOutputKeepsChapterFiles)
{
    tess::test::TestProgramFolder home;
    ASSERT_TRUE(tess::test::installTemplates(home.path()));
    struct Case {
        int model;
        QString blocked; // an entry in the way of the output
    };
    const Case cases[] = {
        {1, QStringLiteral("书.txt")},  {2, QStringLiteral("书.txt")},  {3, QStringLiteral("书.zip")},
        {4, QStringLiteral("书.zip")},  {5, QStringLiteral("书.zip")},  {5, QStringLiteral("书.txt")},
        {6, QStringLiteral("书.epub")}, {7, QStringLiteral("书.epub")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        BookFolder book;
        // A folder where the output file should go: the output cannot be written.
        ASSERT_TRUE(QDir(book.folder).mkdir(c.blocked));
        const OutputResult r = OutputFinalFile(c.model, book.files, QStringLiteral("书"));
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.message, STRS_OUTPUT_MESSAGES.at(c.model));
        EXPECT_TRUE(r.message.contains(QStringLiteral("未能生成输出文件")));
        EXPECT_TRUE(r.path.isEmpty());
        EXPECT_TRUE(book.allChapterFilesExist());
        QStringList expected{c.blocked};
        for (const QString &f : book.files)
            expected.append(QFileInfo(f).fileName());
        expected.sort();
        EXPECT_EQ(book.entries(), expected); // no half-written output, no stray merged text
    }
}

TEST(FinalOutput, MissingChapterFileStopsOutput)
{
    tess::test::TestProgramFolder home;
    ASSERT_TRUE(tess::test::installTemplates(home.path()));
    for (int model = 1; model <= 7; ++model) {
        SCOPED_TRACE(model);
        BookFolder book;
        ASSERT_TRUE(QFile::remove(book.files.at(1)));
        const OutputResult r = OutputFinalFile(model, book.files, QStringLiteral("书"));
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.message.contains(book.files.at(1))) << r.message.toStdString();
        EXPECT_TRUE(QFileInfo(book.files.at(0)).isFile());
        EXPECT_TRUE(QFileInfo(book.files.at(2)).isFile());
        EXPECT_EQ(book.entries().size(), 2);
    }
    const OutputResult none = OutputFinalFile(1, {}, QStringLiteral("书"));
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.message, STR_OUTPUT_ERR_NO_FILES);
}

// A chapter file that cannot be read would be merged as nothing and then deleted with the rest.
TEST(FinalOutput, AChapterFileThatCannotBeReadStopsOutput)
{
    // Made with things nobody reads as a chapter file, root included: a folder in its place, and
    // a FIFO (which would also block a reader for ever).
    tess::test::TestProgramFolder home;
    ASSERT_TRUE(tess::test::installTemplates(home.path()));
    for (const bool fifo : {false, true}) {
        for (const int model : {1, 2, 3, 5, 7}) {
            SCOPED_TRACE(testing::Message() << (fifo ? "fifo " : "folder ") << model);
            BookFolder book;
            const QString blocked = book.files.at(1);
            ASSERT_TRUE(QFile::remove(blocked));
            if (fifo)
                ASSERT_EQ(::mkfifo(QFile::encodeName(blocked).constData(), 0600), 0);
            else
                ASSERT_TRUE(QDir().mkdir(blocked));
            const OutputResult r = OutputFinalFile(model, book.files, QStringLiteral("书"));
            EXPECT_FALSE(r.ok);
            EXPECT_TRUE(r.message.contains(blocked)) << r.message.toStdString();
            EXPECT_TRUE(QFileInfo(book.files.at(0)).isFile());
            EXPECT_TRUE(QFileInfo(book.files.at(2)).isFile());
            // Nothing was written beside them (a FIFO is a "system" entry).
            EXPECT_EQ(QDir(book.folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size(), 3);
        }
    }
}

TEST(FinalOutput, AFullDiskKeepsEveryChapterFileAndTheEarlierOutputAndSaysWhy)
{
    tess::test::TestProgramFolder home;
    ASSERT_TRUE(tess::test::installTemplates(home.path()));
    tess::test::SmallDisk disk(512);
    static const char *const suffixes[] = {"", ".txt", ".txt", ".zip", ".zip", ".zip", ".epub", ".epub"};
    for (const bool real : {false, true}) {
        if (real && !disk.mounted()) {
            std::printf("no right to mount a small tmpfs: only the injected full disk was tried\n");
            continue;
        }
        for (int model = 1; model <= 7; ++model) {
            SCOPED_TRACE(testing::Message() << (real ? "tmpfs " : "injected ") << model);
            BookFolder source;
            QString folder = source.folder;
            QStringList files = source.files;
            if (real) {
                folder = disk.file(QStringLiteral("我的书"));
                ASSERT_TRUE(QDir().mkpath(folder));
                files.clear();
                for (const QString &file : source.files) {
                    files.append(folder + u'/' + QFileInfo(file).fileName());
                    ASSERT_TRUE(QFile::copy(file, files.last()));
                }
            }
            QList<QByteArray> texts;
            for (const QString &file : std::as_const(files))
                texts.append(readFile(file));
            const QString out = folder + QStringLiteral("/书") + QLatin1String(suffixes[model]);
            ASSERT_TRUE(tess::test::writeFile(out, "the earlier book"));
            if (real)
                disk.fill();
            else
                injectWriteFailure(1, true);
            const OutputResult r = OutputFinalFile(model, files, QStringLiteral("书"));
            injectWriteFailure(0);
            disk.empty();
            EXPECT_FALSE(r.ok);
            EXPECT_TRUE(r.message.contains(STR_WRITE_ERR_DISK_FULL)) << r.message.toStdString();
            for (int i = 0; i < files.size(); ++i)
                EXPECT_EQ(readFile(files.at(i)), texts.at(i)) << i;
            EXPECT_EQ(readFile(out), QByteArray("the earlier book"));
            if (real)
                QDir(folder).removeRecursively();
        }
    }
}

TEST(FinalOutput, MergedTextThatTheEncodingCannotHoldFails)
{
    BookFolder book({QStringLiteral("第一章 😀")}, QStringLiteral("UTF-8"));
    const OutputResult r =
        OutputFinalFile(1, book.files, QStringLiteral("书"), QString(), QStringLiteral("GBK"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(book.allChapterFilesExist());
}

TEST(Zip, MemberNames)
{
    // The book's folder and the file; the folders above it stay out of the archive.
    EXPECT_EQ(zipMemberName(QStringLiteral("/home/u/download/书/001 a.txt")), QStringLiteral("书/001 a.txt"));
    EXPECT_EQ(zipMemberName(QStringLiteral("//srv//x/./y/../z.txt")), QStringLiteral("x/z.txt"));
}

TEST(Zip, ArchiveReadBack)
{
    if (!tess::test::havePython())
        GTEST_SKIP() << "python3 is not installed; the archive cannot be read back";
    BookFolder book({QStringLiteral("第一章"), QStringLiteral("ascii")});
    const QString archive = book.dir.path() + QStringLiteral("/book.zip");
    // An earlier archive of the same name is replaced, not added to.
    ASSERT_TRUE(tess::test::writeFile(archive, "not a zip file at all"));
    ASSERT_TRUE(compressInZip(book.files, archive));
    bool ok = false;
    const QList<tess::test::ZipMember> members = tess::test::readZip(archive, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(members.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QFileInfo info(book.files.at(i));
        EXPECT_EQ(members.at(i).name, info.absoluteDir().dirName() + u'/' + info.fileName());
        EXPECT_EQ(members.at(i).compressType, 8);
        EXPECT_EQ(members.at(i).data, readFile(book.files.at(i)));
    }
    // The folder "我的书" makes both names non-ASCII: both carry the UTF-8 flag.
    EXPECT_TRUE(members.at(0).flagBits & 0x800);

    // An ASCII-only name does not.
    QTemporaryDir plain;
    const QString file = plain.path() + QStringLiteral("/1 a.txt");
    ASSERT_TRUE(tess::test::writeFile(file, "abc"));
    ASSERT_TRUE(compressInZip({file}, plain.path() + QStringLiteral("/a.zip")));
    const QList<tess::test::ZipMember> ascii = tess::test::readZip(plain.path() + QStringLiteral("/a.zip"));
    ASSERT_EQ(ascii.size(), 1);
    EXPECT_FALSE(ascii.at(0).flagBits & 0x800);
    EXPECT_EQ(ascii.at(0).data, QByteArray("abc"));

    QString log;
    EXPECT_EQ(tess::test::runProgram(QStringLiteral("unzip"), {QStringLiteral("-t"), archive}, &log), 0)
        << log.toStdString();
}

TEST(Zip, ModelFiveHoldsOneMergedText)
{
    if (!tess::test::havePython())
        GTEST_SKIP() << "python3 is not installed; the archive cannot be read back";
    BookFolder book;
    BookFolder reference;
    const QString merged = reference.folder + QStringLiteral("/m.txt");
    ASSERT_TRUE(mergeTextFromPath(reference.files, merged));

    const OutputResult r = OutputFinalFile(5, book.files, QStringLiteral("书"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(book.entries(), QStringList{QStringLiteral("书.zip")});
    const QList<tess::test::ZipMember> members = tess::test::readZip(r.path);
    ASSERT_EQ(members.size(), 1);
    EXPECT_EQ(members.at(0).name, zipMemberName(book.folder + QStringLiteral("/书.txt")));
    EXPECT_EQ(members.at(0).data, readFile(merged));
}
