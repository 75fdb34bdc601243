#include "storage/database.h"
#include "storage/schema.h"
#include "storage/taskrecords.h"
#include "support/testfolder.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tess;

namespace {
const QString kTaskDb = QStringLiteral("task.db");

// Stores a task with its five rule rows as the chapter list editor does; returns its id.
qint64 storeTask(const QString &save, const QString &output, const QStringList &chapterFiles,
                 const QVariantList &type3 = {1, QStringLiteral("0"), QString()},
                 const QVariantList &type4 = {0, QStringLiteral("0"), QStringLiteral("0"), QString(),
                                              QString(), 0})
{
    EXPECT_TRUE(schema::createTaskTablesAtGeneration());
    EXPECT_TRUE(
        setDatabFromSQL(QStringLiteral("INSERT INTO CaptureTask (chapter, name, url, code, save, saveModel, "
                                       "filename) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                        {int(chapterFiles.size()), QStringLiteral("书"), QStringLiteral("http://127.0.0.1/"),
                         QStringLiteral("UTF-8"), save, 0, output},
                        kTaskDb));
    const qint64 id = getDataTableLastId(QStringLiteral("CaptureTask"), kTaskDb);
    const QString rule =
        QStringLiteral("INSERT INTO CaptureSetup (task_id, type, model, name, arrt, code, value, regular) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    EXPECT_TRUE(setDatabFromSQL(
        rule, {id, 0, 0, QStringLiteral("a"), QString(), QStringLiteral("GBK"), QString(), 0}, kTaskDb));
    EXPECT_TRUE(setDatabFromSQL(rule,
                                {id, 1, 2, QStringLiteral("div"), QStringLiteral("id"),
                                 QStringLiteral("GB18030"), QStringLiteral("content"), 0},
                                kTaskDb));
    EXPECT_TRUE(
        setDatabFromSQL(rule, {id, 2, 0, QStringLiteral("h1"), QString(), QString(), QString(), 0}, kTaskDb));
    EXPECT_TRUE(
        setDatabFromSQL(rule, {id, 3, type3[0], type3[1], type3[2], QString(), QString(), 0}, kTaskDb));
    EXPECT_TRUE(
        setDatabFromSQL(rule, {id, 4, type4[0], type4[1], type4[2], type4[3], type4[4], type4[5]}, kTaskDb));
    for (int i = 0; i < chapterFiles.size(); ++i) {
        EXPECT_TRUE(setDatabFromSQL(
            QStringLiteral("INSERT INTO ChaptersList (task_id, serial, name, url, filename) "
                           "VALUES (?, ?, ?, ?, ?)"),
            {id, i + 1, QStringLiteral("章"), QStringLiteral("http://127.0.0.1/c"), chapterFiles[i]},
            kTaskDb));
    }
    return id;
}
} // namespace

TEST(TaskRecords, IntFromStr)
{
    struct Case {
        QVariant value;
        int expected;
    };
    const Case cases[] = {
        {QVariant(7), 7},
        {QVariant(qint64(-12)), -12},
        {QVariant(QStringLiteral("3")), 3},
        {QVariant(QStringLiteral("  -4 ")), -4},
        {QVariant(QStringLiteral("+5")), 5},
        {QVariant(QStringLiteral("\t10\n")), 10},
        {QVariant(QStringLiteral("")), 0},
        {QVariant(QStringLiteral("   ")), 0},
        {QVariant(QStringLiteral("-")), 0},
        {QVariant(QStringLiteral("3.5")), 0},
        {QVariant(QStringLiteral("1 2")), 0},
        {QVariant(QStringLiteral("12abc")), 0},
        {QVariant(QStringLiteral("0x10")), 0},
        {QVariant(QStringLiteral("99999999999999999999")), 0},
        {QVariant(2.0), 2},
        {QVariant(2.5), 0},
        {QVariant(), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(intFromStr(c.value), c.expected) << c.value.toString().toStdString();
}

TEST(TaskRecords, RulesInCaptureOrder)
{
    test::TestProgramFolder folder;
    const qint64 id = storeTask(
        folder.file(QStringLiteral("book")), QString(), {}, {3, QStringLiteral("1"), QStringLiteral("_{}")},
        {1, QStringLiteral("3"), QStringLiteral(""), QStringLiteral("广告1"), QStringLiteral("ad\\d+"), 1});
    const QVariantList rules = getTaskRules(id);
    ASSERT_EQ(rules.size(), 14);
    const QStringList expected = {"2",   "div", "id", "content", "GB18030", "3",      "1",
                                  "_{}", "1",   "3",  "",        "广告1",   "ad\\d+", "1"};
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(rules[i].toString(), expected[i]) << "element " << i;

    const CaptureRuleList list =
        CaptureRuleList::fromTaskRules(rules, QStringLiteral("/save"), QStringLiteral("GBK"));
    EXPECT_EQ(list.PageModel, 1);
    EXPECT_EQ(list.DelAhead, 3);
    EXPECT_EQ(list.DelBehind, 0); // stored as ""
    const CaptureRuleList chapter = list.forChapter(QStringLiteral("001 第一章.txt"));
    const QVariantList values = chapter.toList();
    ASSERT_EQ(values.size(), CaptureRuleList::kSize);
    EXPECT_EQ(values[0].toInt(), 2);
    EXPECT_EQ(values[5].toInt(), 3);
    EXPECT_EQ(values[11].toString(), QStringLiteral("广告1"));
    EXPECT_EQ(values[12].toString(), QStringLiteral("ad\\d+"));
    EXPECT_EQ(values[14].toString(), QStringLiteral("/save"));
    EXPECT_EQ(values[15].toString(), QStringLiteral("GBK"));
    EXPECT_EQ(values[16].toString(), QStringLiteral("001 第一章.txt"));
    // A second chapter's copy replaces element 16 instead of adding one.
    const QVariantList second = chapter.forChapter(QStringLiteral("002 x.txt")).toList();
    ASSERT_EQ(second.size(), CaptureRuleList::kSize);
    EXPECT_EQ(second[16].toString(), QStringLiteral("002 x.txt"));
}

TEST(TaskRecords, MissingRuleRowGivesEmptyList)
{
    test::TestProgramFolder folder;
    const qint64 id = storeTask(folder.file(QStringLiteral("book")), QString(), {});
    ASSERT_TRUE(setDatabFromSQL(QStringLiteral("DELETE FROM CaptureSetup WHERE type = 3"), {}, kTaskDb));
    EXPECT_TRUE(getTaskRules(id).isEmpty());
    EXPECT_TRUE(getTaskRules(id + 1).isEmpty());
}

TEST(TaskRecords, DeleteChapterFiles)
{
    struct Case {
        const char *name;
        int dir;
        bool extraFile; // something else in the save folder
        bool folderStays;
    };
    const Case cases[] = {
        {"dir 1, folder empty afterwards", 1, false, false},
        {"dir 1, folder holds another file", 1, true, true},
        {"dir 0", 0, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::TestProgramFolder folder;
        const QString save = folder.file(QStringLiteral("download/书名"));
        const QString output = QDir(save).filePath(QStringLiteral("书名.txt"));
        const QStringList chapters = {QStringLiteral("1 第一章.txt"), QStringLiteral("2 第二章.txt"),
                                      QStringLiteral("3 missing.txt"), QStringLiteral("../outside.txt")};
        ASSERT_TRUE(test::writeFile(QDir(save).filePath(chapters[0]), "a"));
        ASSERT_TRUE(test::writeFile(QDir(save).filePath(chapters[1]), "b"));
        ASSERT_TRUE(test::writeFile(output, "all"));
        ASSERT_TRUE(test::writeFile(folder.file(QStringLiteral("download/outside.txt")), "keep"));
        if (c.extraFile) {
            ASSERT_TRUE(test::writeFile(QDir(save).filePath(QStringLiteral("note.txt")), "mine"));
        }
        const qint64 id = storeTask(save, output, chapters);

        // Two chapter files and the output file; the missing one and the path outside are not counted.
        EXPECT_EQ(deleteChapterFile(id, c.dir), 3);
        EXPECT_FALSE(QFileInfo::exists(QDir(save).filePath(chapters[0])));
        EXPECT_FALSE(QFileInfo::exists(output));
        EXPECT_TRUE(QFileInfo::exists(folder.file(QStringLiteral("download/outside.txt"))));
        EXPECT_EQ(QFileInfo(save).isDir(), c.folderStays);
        EXPECT_TRUE(QFileInfo(folder.file(QStringLiteral("download"))).isDir());
        // Running it again finds nothing to delete.
        EXPECT_EQ(deleteChapterFile(id, c.dir), 0);
    }
}

TEST(TaskRecords, DeleteWithEmptySaveFolderTouchesNothing)
{
    test::TestProgramFolder folder;
    ASSERT_TRUE(test::writeFile(folder.file(QStringLiteral("1 a.txt")), "x"));
    const qint64 id = storeTask(QString(), QString(), {QStringLiteral("1 a.txt")});
    EXPECT_EQ(deleteChapterFile(id), 0);
    EXPECT_TRUE(QFileInfo::exists(folder.file(QStringLiteral("1 a.txt"))));
    EXPECT_EQ(deleteChapterFile(id + 100), 0);
}

TEST(TaskRecords, IsEmptyDir)
{
    test::TestProgramFolder folder;
    const QString dir = folder.file(QStringLiteral("d"));
    ASSERT_TRUE(QDir().mkpath(dir));
    EXPECT_TRUE(isEmptyDir(dir));
    ASSERT_TRUE(test::writeFile(QDir(dir).filePath(QStringLiteral(".hidden")), "x"));
    EXPECT_FALSE(isEmptyDir(dir));
    EXPECT_FALSE(isEmptyDir(folder.file(QStringLiteral("nothing"))));
}

TEST(TaskRecords, NextTextsFromTheFreeColumns)
{
    test::TestProgramFolder folder;
    // Rows stored before the texts existed hold "" or NULL there: no next link.
    const qint64 old = storeTask(folder.file(QStringLiteral("old")), QString(), {});
    EXPECT_EQ(getTaskNextTexts(old).page, QString());
    EXPECT_EQ(getTaskNextTexts(old).contents, QString());
    ASSERT_TRUE(setDatabFromSQL(QStringLiteral("UPDATE CaptureSetup SET value = NULL, code = NULL WHERE task_id = ?"), {old},
                                kTaskDb));
    EXPECT_EQ(getTaskNextTexts(old).page, QString());
    EXPECT_EQ(getTaskNextTexts(old).contents, QString());
    EXPECT_EQ(getTaskRules(old).size(), 14); // the capture's own list is as before

    const qint64 id = storeTask(folder.file(QStringLiteral("new")), QString(), {}, {20, QStringLiteral("2"), QString()});
    ASSERT_TRUE(setDatabFromSQL(QStringLiteral("UPDATE CaptureSetup SET value = ? WHERE task_id = ? AND type = 3"),
                                {QStringLiteral("下一页|next"), id}, kTaskDb));
    ASSERT_TRUE(setDatabFromSQL(QStringLiteral("UPDATE CaptureSetup SET code = ? WHERE task_id = ? AND type = 2"),
                                {QStringLiteral("下页"), id}, kTaskDb));
    EXPECT_EQ(getTaskNextTexts(id).page, QStringLiteral("下一页|next"));
    EXPECT_EQ(getTaskNextTexts(id).contents, QStringLiteral("下页"));
    EXPECT_EQ(getTaskNextTexts(old).page, QString()); // each task its own
    const CaptureRuleList list = CaptureRuleList::fromTaskRules(getTaskRules(id), QStringLiteral("/s"), QStringLiteral("GBK"));
    EXPECT_EQ(list.PageModel, 2);
    EXPECT_EQ(list.ContentPage, 20);
    // Each chapter's copy knows where the next chapter begins; the last one has none.
    EXPECT_EQ(list.forChapter(QStringLiteral("1.txt"), QStringLiteral("http://h/2.html")).nextChapterUrl,
              QStringLiteral("http://h/2.html"));
    EXPECT_EQ(list.forChapter(QStringLiteral("1.txt"), QStringLiteral("http://h/2.html")).forChapter(QStringLiteral("2.txt")).nextChapterUrl,
              QString());
}
