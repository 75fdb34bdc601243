// tessarine-cli sites list / export / import.
#include "sites/presetstore.h"
#include "support/clirun.h"
#include "support/smalldisk.h"
#include "support/testfolder.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tess;

namespace {

using test::CliRun;

QString program() { return test::cliProgram(); }

CliRun runCli(const QString &home, const QStringList &args) { return test::runCli(home, args, 60000); }

void addSite(const QString &name, const QString &domain)
{
    PresetSite site;
    site.name = name;
    site.code = QStringLiteral("UTF-8");
    site.url = domain + QStringLiteral("/b/");
    site.domain = domain;
    ASSERT_GT(insertPresetSite(site, QStringList(21, QStringLiteral("1"))), 0);
}

} // namespace

TEST(SitesCli, ListExportAndImportIntoAnotherFolder)
{
    if (!QFileInfo(program()).isExecutable())
        GTEST_SKIP() << "tessarine-cli is not built";
    QTemporaryDir files;
    const QString exported = files.filePath(QStringLiteral("out.ini"));
    {
        test::TestProgramFolder source;
        addSite(QStringLiteral("甲站"), QStringLiteral("https://a.com"));
        addSite(QStringLiteral("乙站"), QStringLiteral("https://b.com"));
        const CliRun list = runCli(source.path(), {QStringLiteral("sites"), QStringLiteral("list")});
        ASSERT_EQ(list.code, 0) << list.err.toStdString();
        EXPECT_EQ(list.out, QStringLiteral("1\t甲站\thttps://a.com\n2\t乙站\thttps://b.com\n"));

        const CliRun one = runCli(source.path(), {QStringLiteral("sites"), QStringLiteral("export"), exported,
                                                  QStringLiteral("2")});
        ASSERT_EQ(one.code, 0) << one.err.toStdString();
        EXPECT_TRUE(one.out.isEmpty());
        // Progress like the import's, then the result.
        EXPECT_EQ(one.err, QStringLiteral("100.00% 乙站\n已成功将当前列表中的1个预设网站规则导出到“%1”文件中。\n").arg(exported));
        EXPECT_EQ(runCli(source.path(), {QStringLiteral("sites"), QStringLiteral("export"), exported, QStringLiteral("9")})
                      .code,
                  1);
        const CliRun all = runCli(source.path(), {QStringLiteral("sites"), QStringLiteral("export"), exported});
        ASSERT_EQ(all.code, 0) << all.err.toStdString();
        EXPECT_TRUE(all.err.contains(QStringLiteral("2个预设网站"))) << all.err.toStdString();
    }
    QTemporaryDir target;
    const CliRun in = runCli(target.path(), {QStringLiteral("sites"), QStringLiteral("import"), exported});
    ASSERT_EQ(in.code, 0) << in.err.toStdString();
    EXPECT_TRUE(in.out.isEmpty());
    EXPECT_EQ(in.err, QStringLiteral("50.00% 甲站\n100.00% 乙站\n文件中共有2个预设网站，已成功导入2个。\n"));
    const CliRun again = runCli(target.path(), {QStringLiteral("sites"), QStringLiteral("import"), exported});
    EXPECT_TRUE(again.err.endsWith(QStringLiteral("文件中共有2个预设网站，已成功导入0个。有2个预设网站已在数据库中！\n")))
        << again.err.toStdString();
    EXPECT_EQ(runCli(target.path(), {QStringLiteral("sites"), QStringLiteral("list")}).out,
              QStringLiteral("1\t甲站\thttps://a.com\n2\t乙站\thttps://b.com\n"));

    ASSERT_TRUE(test::writeFile(files.filePath(QStringLiteral("bad.ini")), "k = v\n"));
    const CliRun bad = runCli(target.path(), {QStringLiteral("sites"), QStringLiteral("import"),
                                               files.filePath(QStringLiteral("bad.ini"))});
    EXPECT_EQ(bad.code, 1);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("未导入任何预设网站"))) << bad.err.toStdString();
    EXPECT_EQ(runCli(target.path(), {QStringLiteral("sites"), QStringLiteral("nonsense")}).code, 2);
}

TEST(SitesCli, ImportIntoADatabaseThatCannotBeWrittenSaysSoAndFails)
{
    if (!QFileInfo(program()).isExecutable())
        GTEST_SKIP() << "tessarine-cli is not built";
    QTemporaryDir files;
    const QString exported = files.filePath(QStringLiteral("out.ini"));
    {
        test::TestProgramFolder source;
        addSite(QStringLiteral("甲站"), QStringLiteral("https://a.com"));
        addSite(QStringLiteral("乙站"), QStringLiteral("https://b.com"));
        ASSERT_EQ(runCli(source.path(), {QStringLiteral("sites"), QStringLiteral("export"), exported}).code, 0);
    }
    const struct {
        const char *name;
        bool (*fault)(test::SmallDisk &);
        QString cause;
    } faults[] = {
        {"read-only", [](test::SmallDisk &d) { return d.makeReadOnly(); }, QStringLiteral("数据库文件无法写入，磁盘或文件为只读")},
        {"full", [](test::SmallDisk &d) { return d.fill() > 0; }, QStringLiteral("磁盘空间不足，数据库无法写入")},
    };
    for (const auto &f : faults) {
        test::SmallDisk disk(1024);
        if (!disk.mounted())
            GTEST_SKIP() << "mounting a tmpfs needs the right to mount";
        // A program folder whose system.db holds its tables, then cannot take a row.
        ASSERT_EQ(runCli(disk.path(), {QStringLiteral("sites"), QStringLiteral("list")}).code, 0) << f.name;
        ASSERT_TRUE(f.fault(disk)) << f.name;
        const CliRun in = runCli(disk.path(), {QStringLiteral("sites"), QStringLiteral("import"), exported});
        EXPECT_EQ(in.code, 1) << f.name;
        EXPECT_TRUE(in.err.contains(QStringLiteral("文件中共有2个预设网站，已成功导入0个。system.db写入失败，导入已停止：") + f.cause))
            << f.name << ": " << in.err.toStdString();
        EXPECT_FALSE(in.err.contains(QStringLiteral("错误规则"))) << f.name;
        EXPECT_TRUE(in.out.isEmpty()) << f.name << ": " << in.out.toStdString();
        EXPECT_FALSE(QFileInfo::exists(disk.file(QStringLiteral("ErrorDatas.ini")))) << f.name;
        disk.empty();
        EXPECT_EQ(runCli(disk.path(), {QStringLiteral("sites"), QStringLiteral("list")}).out, QString()) << f.name;
    }
}
