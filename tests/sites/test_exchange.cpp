// Export and import of preset sites through the rule exchange file.
#include "base/constants.h"
#include "base/programfolder.h"
#include "sites/exchange.h"
#include "sites/presetstore.h"
#include "sites/sitelibrary.h"
#include "storage/database.h"
#include "storage/filewrite.h"
#include "storage/schema.h"
#include "support/smalldisk.h"
#include "support/testfolder.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tess;

namespace {

// Every rule key a site stores: the 21 of older files and the next-page texts.
const int kRuleKeys = int(STRS_RULES_DEFINE_NAMES.size());

QStringList sampleRules()
{
    return {"3", "div", "id", "list", "0", "h1", "", "", "2", "", "id", "content", "5",
            "0", "_%E4%B8%AD_{}.html", "4", "1", "2", "广告;#=:%", "", "1"};
}

qint64 addSite(const QString &domain, const QString &note = QStringLiteral("第一行\n第二行"))
{
    PresetSite site;
    site.name = QStringLiteral("站 [%1]").arg(domain.mid(domain.indexOf(u'/') + 2));
    site.code = QStringLiteral("GBK");
    site.textCode = QStringLiteral("同目录页");
    site.url = domain + QStringLiteral("/book/%E4%B8%AD/1/");
    site.domain = domain;
    site.note = note;
    return insertPresetSite(site, sampleRules());
}

struct Stored {
    qint64 sort = 0;
    QString name, code, textCode, url, domain, note;
    QList<RuleRow> rules;
};

QList<Stored> storedSites()
{
    QList<Stored> out;
    const DbRows rows = getDatabFromSQL(
        QStringLiteral("SELECT id, sort, name, code, textCode, url, domain, note FROM WebSites ORDER BY sort, id"));
    for (const DbRow &r : rows) {
        Stored s{r[1].toLongLong(), r[2].toString(), r[3].toString(), r[4].toString(),
                 r[5].toString(),  r[6].toString(),  r[7].toString(), siteRuleRows(r[0].toLongLong())};
        out << s;
    }
    return out;
}

int ruleRowCount()
{
    return getDatabFromSQL(QStringLiteral("SELECT COUNT(*) FROM CaptureSetup")).first().first().toInt();
}

QString write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    EXPECT_TRUE(test::writeFile(path, bytes));
    return path;
}

ImportReport importFile(const QString &path, QString *error = nullptr)
{
    QString reason;
    const std::optional<ExchangeFile> file = readExchangeFile(path, &reason);
    if (error)
        *error = reason;
    if (!file)
        return ImportReport{-1, -1, -1, {}, {}, false};
    return importSections(*file, int(listSites().size()));
}

// A current-layout site section with all 21 rules; `drop` leaves out entries by key.
QByteArray siteSection(const QString &domain, const QString &name, const QStringList &drop = {})
{
    QStringList lines{u'[' + domain + u']',
                      QStringLiteral("名称 = ") + name,
                      QStringLiteral("编码 = GBK"),
                      QStringLiteral("章节编码 = UTF-8"),
                      QStringLiteral("网址 = ") + domain + QStringLiteral("/b/1/"),
                      QStringLiteral("备注 = 注\\n意")};
    const QStringList rules = sampleRules();
    for (int i = 0; i < 21; ++i)
        lines << QString::fromUtf8(STRS_RULES_DEFINE_NAMES[size_t(i)].label) + QStringLiteral(" = ") + rules[i];
    QStringList kept;
    for (const QString &l : lines) {
        if (!drop.contains(l.section(QStringLiteral(" = "), 0, 0)))
            kept << l;
    }
    return (kept.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n")).toUtf8();
}

const QByteArray kVersion = "[VERSION]\r\n版本 = V3.0.2\r\n网站数量 = 2\r\n\r\n";

} // namespace

TEST(Exchange, ExportedPairImportsWholeIntoAnEmptyLibraryAndOnlyOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("导出网站.ini"));
    QList<Stored> original;
    {
        test::TestProgramFolder source;
        const qint64 a = addSite(QStringLiteral("https://www.a.com"));
        addSite(QStringLiteral("https://www.unused.com"));
        const qint64 b = addSite(QStringLiteral("http://b.org"), QStringLiteral("单行 100% \"引号\" \\反斜杠"));
        const ExportResult result = exportSites(path, {b, a});
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(result.written, 2);
        EXPECT_EQ(exportMessage(result, path),
                  QStringLiteral("已成功将当前列表中的@12@1个预设网站规则导出到“@2%1@2”文件中。").arg(path));
        original = {storedSites()[2], storedSites()[0]};
    }
    test::TestProgramFolder target;
    ASSERT_TRUE(schema::createSiteTables());
    ImportReport report = importFile(path);
    EXPECT_EQ(report.counted, 2);
    EXPECT_EQ(report.imported, 2);
    EXPECT_TRUE(report.faulty.isEmpty());
    EXPECT_EQ(importSummary(report), QStringLiteral("文件中共有@22@2个预设网站，已成功导入@12@1个。"));
    const QList<Stored> imported = storedSites();
    ASSERT_EQ(imported.size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(imported[i].sort, i + 1);
        EXPECT_EQ(imported[i].name, original[i].name);
        EXPECT_EQ(imported[i].code, original[i].code);
        EXPECT_EQ(imported[i].textCode, original[i].textCode);
        EXPECT_EQ(imported[i].url, original[i].url);
        EXPECT_EQ(imported[i].domain, original[i].domain);
        ASSERT_EQ(imported[i].rules.size(), kRuleKeys);
        for (int r = 0; r < kRuleKeys; ++r) {
            EXPECT_EQ(imported[i].rules[r].key, original[i].rules[r].key);
            EXPECT_EQ(imported[i].rules[r].value, original[i].rules[r].value);
        }
    }
    // The stored "\n" of a note comes back as a real line break.
    EXPECT_EQ(imported[1].note, QStringLiteral("第一行\n第二行"));
    EXPECT_EQ(imported[0].note, QStringLiteral("单行 100% \"引号\" \\反斜杠"));

    report = importFile(path);
    EXPECT_EQ(report.imported, 0);
    EXPECT_EQ(report.existing, 2);
    EXPECT_EQ(importSummary(report),
              QStringLiteral("文件中共有@22@2个预设网站，已成功导入@10@1个。有@22@2个预设网站已在数据库中！"));
    EXPECT_EQ(storedSites().size(), 2);
}

TEST(Exchange, ExportLeavesOutASecondSiteOfOneDomainAndUnknownOrRepeatedRules)
{
    test::TestProgramFolder folder;
    const qint64 a = addSite(QStringLiteral("https://www.a.com"));
    const qint64 twin = addSite(QStringLiteral("https://www.a.com"));
    ASSERT_TRUE(setDatabFromSQL(QStringLiteral("INSERT INTO CaptureSetup (site_id, name, value) VALUES (?, ?, ?)"),
                                {a, QStringLiteral("Unknown"), QStringLiteral("x")}));
    ASSERT_TRUE(setDatabFromSQL(QStringLiteral("INSERT INTO CaptureSetup (site_id, name, value) VALUES (?, ?, ?)"),
                                {a, QStringLiteral("DirTagName"), QStringLiteral("ul")}));
    int leftOut = 0;
    const IniDocument doc = buildExportDocument({a, twin}, &leftOut);
    EXPECT_EQ(leftOut, 1);
    ASSERT_EQ(doc.sections.size(), 2);
    EXPECT_EQ(doc.sections[0].value(QStringLiteral("网站数量")), QStringLiteral("1"));
    const IniSection &s = doc.sections[1];
    EXPECT_EQ(s.entries.size(), 5 + kRuleKeys);
    EXPECT_EQ(s.value(QStringLiteral("目录标签名关键字")), QStringLiteral("ul"));
    EXPECT_EQ(s.entries[6].key, QStringLiteral("目录标签名关键字"));
    // What was written can be read back.
    EXPECT_TRUE(parseIniBytes(writeIni(doc)).has_value());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.ini"));
    const ExportResult result = exportSites(path, {a, twin});
    EXPECT_TRUE(exportMessage(result, path).endsWith(QStringLiteral("另有@11@1个预设网站因域名重复（或没有域名）未导出。")));
    const ExportResult failed = exportSites(dir.filePath(QStringLiteral("missing/folder/x.ini")), {a});
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(exportMessage(failed, QStringLiteral("p")).startsWith(QStringLiteral("无法写入导出文件")));
    // On a full disk the earlier export stays whole and the reason is the disk.
    const QByteArray earlier = test::readFile(path);
    injectWriteFailure(1, true);
    const ExportResult full = exportSites(path, {a});
    injectWriteFailure(0);
    EXPECT_FALSE(full.ok);
    EXPECT_EQ(full.error, STR_WRITE_ERR_DISK_FULL);
    EXPECT_EQ(test::readFile(path), earlier);
}

struct ImportCase {
    const char *name;
    QStringList stored; // domains already in the library
    QByteArray file;
    int counted, imported, existing, faulty;
};

class ImportTable : public ::testing::TestWithParam<ImportCase> {};

TEST_P(ImportTable, Counts)
{
    const ImportCase &c = GetParam();
    test::TestProgramFolder folder;
    ASSERT_TRUE(schema::createSiteTables());
    for (const QString &d : c.stored)
        addSite(d);
    QTemporaryDir dir;
    const ImportReport report = importFile(write(dir, QStringLiteral("in.ini"), c.file));
    EXPECT_EQ(report.counted, c.counted);
    EXPECT_EQ(report.imported, c.imported);
    EXPECT_EQ(report.existing, c.existing);
    EXPECT_EQ(report.faulty.size(), c.faulty);
    EXPECT_EQ(storedSites().size(), c.stored.size() + c.imported);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ImportTable,
    ::testing::Values(
        ImportCase{"two_sections_share_a_domain", {},
                   kVersion + siteSection("https://a.com", "甲") + "[again]\r\n名称 = 乙\r\n编码 = GBK\r\n章节编码 = \r\n"
                       "网址 = https://a.com/other/\r\n备注 = \r\n",
                   2, 1, 1, 0},
        ImportCase{"longer_stored_host_counts_as_held", {"https://www.a.com.cn"},
                   kVersion + siteSection("https://www.a.com", "甲"), 1, 0, 1, 0},
        ImportCase{"other_scheme_is_another_site", {"https://www.b.com"},
                   kVersion + siteSection("http://www.b.com", "乙"), 1, 1, 0, 0},
        ImportCase{"case_of_host_does_not_matter", {"https://www.b.com"},
                   kVersion + siteSection("https://WWW.B.com", "乙"), 1, 0, 1, 0},
        ImportCase{"missing_base_entries_are_skipped", {},
                   kVersion + siteSection("https://a.com", "甲", {"名称"}) + siteSection("https://b.com", "乙", {"网址"})
                       + siteSection("https://c.com", "丙", {"章节编码"}) + siteSection("https://d.com", "丁", {"备注"}),
                   4, 0, 0, 0},
        ImportCase{"missing_required_rule_is_faulty", {},
                   kVersion + siteSection("https://a.com", "甲", {"目录属性值"}) + siteSection("https://b.com", "乙"), 2, 1,
                   0, 1},
        ImportCase{"missing_optional_rules_are_fine", {},
                   kVersion + siteSection("https://a.com", "甲", {"清除正则", "分页网址", "章节分页"}), 1, 1, 0, 0},
        ImportCase{"address_without_host_is_faulty", {"https://a.com"},
                   kVersion + "[x]\r\n名称 = 无\r\n编码 = GBK\r\n章节编码 = \r\n网址 = https://\r\n备注 = \r\n", 1, 0, 0, 1},
        ImportCase{"version_only", {}, kVersion, 0, 0, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Exchange, NextPageTextsTravelAndAnOlderFileWithoutThemImports)
{
    test::TestProgramFolder folder;
    ASSERT_TRUE(schema::createSiteTables());
    QTemporaryDir dir;
    // An older file: the 21 rules only.
    QByteArray newer = siteSection("https://new.com", "新");
    newer.replace("\r\n\r\n", QStringLiteral("\r\n目录下一页 = 下一页\r\n分页下一页 = 下一頁|next\r\n\r\n").toUtf8());
    const QString path = write(dir, QStringLiteral("in.ini"), kVersion + siteSection("https://old.com", "旧") + newer);
    const ImportReport report = importFile(path);
    EXPECT_EQ(report.imported, 2);
    EXPECT_TRUE(report.faulty.isEmpty());
    const qint64 old = findPresetSite(QStringLiteral("https://old.com"));
    const qint64 fresh = findPresetSite(QStringLiteral("https://new.com"));
    ASSERT_GT(old, 0);
    ASSERT_GT(fresh, 0);
    const QStringList oldRules = presetRuleValues(getDictFromDb(old));
    EXPECT_EQ(oldRules.mid(0, 21), sampleRules());
    EXPECT_EQ(oldRules.mid(21), (QStringList{"", "", "", "0"})); // no next link, no illustrations, the book name by tag
    const QStringList newRules = presetRuleValues(getDictFromDb(fresh));
    EXPECT_EQ(newRules.mid(21), (QStringList{"下一页", "下一頁|next", "", "0"}));
    // Exported again, the texts are there under their labels.
    const IniDocument doc = buildExportDocument({fresh}, nullptr);
    ASSERT_EQ(doc.sections.size(), 2);
    EXPECT_EQ(doc.sections[1].value(QStringLiteral("分页下一页")).value_or(QString()), QStringLiteral("下一頁|next"));
    EXPECT_EQ(doc.sections[1].value(QStringLiteral("目录下一页")).value_or(QString()), QStringLiteral("下一页"));
}

TEST(Exchange, FaultySectionStoresNothingAndGoesToTheErrorFileWithTheVersion)
{
    test::TestProgramFolder folder;
    ASSERT_TRUE(schema::createSiteTables());
    QTemporaryDir dir;
    const QByteArray faulty = siteSection("https://bad.com", "坏", {"目录属性值"});
    const QString path = write(dir, QStringLiteral("in.ini"), kVersion + siteSection("https://ok.com", "好") + faulty);
    QString error;
    const std::optional<ExchangeFile> file = readExchangeFile(path, &error);
    ASSERT_TRUE(file.has_value()) << error.toStdString();
    const ImportReport report = importSections(*file, 0);
    ASSERT_EQ(report.faulty, QList<int>{1});
    EXPECT_EQ(ruleRowCount(), 21);
    EXPECT_EQ(listSites().size(), 1);
    const QString log = createErrorLog(*file, report, &error);
    EXPECT_EQ(log, programPath(STR_ERROR_INI_FILE_NAME));
    EXPECT_EQ(test::readFile(log), kVersion + faulty);
    EXPECT_EQ(faultyMessage(report, log, QString()),
              QStringLiteral("存在错误规则的预设网站有@11@1个，已生成错误日志文件（位于工具目录）。"));

    // The error file is itself importable once mended.
    QByteArray mended = test::readFile(log);
    mended.replace("目录属性名 = id\r\n", "目录属性名 = id\r\n目录属性值 = list\r\n");
    EXPECT_EQ(importFile(write(dir, QStringLiteral("mended.ini"), mended)).imported, 1);
}

TEST(Exchange, SelectorRulesTravelVerbatimAndOneThatDoesNotParseIsFaulty)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("css.ini"));
    QStringList rules = sampleRules() + QStringList{QString(), QString(), QString(), QStringLiteral("6")};
    rules[0] = QStringLiteral("6");
    rules[3] = QStringLiteral("#\\31 23 > dd:nth-of-type(2n+1) a[href$=\".html\" i], dd[data-x='a;b=c # d']");
    rules[5] = rules[6] = QString();
    rules[7] = QStringLiteral("#info  h1");
    rules[8] = QStringLiteral("6");
    rules[11] = QStringLiteral("div#content > p:not(.ad)");
    {
        test::TestProgramFolder source;
        PresetSite site;
        site.name = QStringLiteral("选择器站");
        site.url = QStringLiteral("https://css.example/book/1/");
        site.domain = QStringLiteral("https://css.example");
        ASSERT_GT(insertPresetSite(site, rules), 0);
        ASSERT_TRUE(exportSites(path, {1}).ok);
    }
    test::TestProgramFolder target;
    ASSERT_TRUE(schema::createSiteTables());
    const ImportReport report = importFile(path);
    EXPECT_EQ(report.imported, 1);
    EXPECT_TRUE(report.faulty.isEmpty());
    EXPECT_EQ(presetRuleValues(getDictFromDb(findPresetSite(QStringLiteral("https://css.example")))), rules);

    // A selector that does not parse makes its section faulty, in any of the three rules; an empty
    // book name selector (no book name) does not.
    auto section = [](const char *domain, const QList<std::pair<QString, QString>> &changes) {
        QByteArray bytes = siteSection(QString::fromLatin1(domain), QStringLiteral("站"));
        for (const auto &[from, to] : changes)
            bytes.replace(from.toUtf8(), to.toUtf8());
        return bytes;
    };
    const QByteArray bad =
        section("https://a.com", {{QStringLiteral("目录模式 = 3"), QStringLiteral("目录模式 = 6")},
                                  {QStringLiteral("目录属性值 = list"), QStringLiteral("目录属性值 = dd >")}}) +
        section("https://b.com", {{QStringLiteral("内容模式 = 2"), QStringLiteral("内容模式 = 6")},
                                  {QStringLiteral("内容属性值 = content"), QStringLiteral("内容属性值 = p::first-line")}}) +
        section("https://c.com", {{QStringLiteral("书籍名属性值 = \r\n"), QStringLiteral("书籍名属性值 = h1[\r\n书籍名模式 = 6\r\n")}}) +
        section("https://d.com", {{QStringLiteral("书籍名属性值 = \r\n"), QStringLiteral("书籍名属性值 = \r\n书籍名模式 = 6\r\n")}});
    const ImportReport mixed = importFile(write(dir, QStringLiteral("bad.ini"), kVersion + bad));
    EXPECT_EQ(mixed.faulty, (QList<int>{0, 1, 2}));
    EXPECT_EQ(mixed.imported, 1);
    EXPECT_GT(findPresetSite(QStringLiteral("https://d.com")), 0);
}

TEST(Exchange, OlderLayoutNamesModelsAndChapterEncoding)
{
    test::TestProgramFolder folder;
    ASSERT_TRUE(schema::createSiteTables());
    QTemporaryDir dir;
    const QByteArray good = "[单书籍 旧站点abc]\r\n编码 = GB2312\r\n网址 = https://old.net/b/1/\r\n备注 = 旧\\n注\r\n"
                            "目录模式 = 3\r\n目录标签名关键字 = div\r\n目录属性名 = id\r\n目录属性值 = list\r\n目录正则 = 0\r\n"
                            "书籍名标签名 = h1\r\n书籍名属性名 = \r\n书籍名属性值 = \r\n内容模式 = 3\r\n内容标签名关键字 = div\r\n"
                            "内容属性名 = id\r\n内容属性值 = content\r\n\r\n";
    const QByteArray bad = "[多书籍 坏站xyz]\r\n编码 = GBK\r\n网址 = https://bad.net/\r\n备注 = \r\n目录模式 = 三\r\n\r\n";
    const QString path = write(dir, QStringLiteral("old.ini"), good + bad);
    QString error;
    const std::optional<ExchangeFile> file = readExchangeFile(path, &error);
    ASSERT_TRUE(file.has_value()) << error.toStdString();
    EXPECT_FALSE(file->currentLayout);
    const ImportReport report = importSections(*file, 0);
    EXPECT_EQ(report.imported, 1);
    ASSERT_EQ(report.faulty.size(), 1);
    const QList<Stored> sites = storedSites();
    ASSERT_EQ(sites.size(), 1);
    EXPECT_EQ(sites[0].name, QStringLiteral("旧站点"));
    EXPECT_EQ(sites[0].textCode, QStringLiteral("GB2312"));
    EXPECT_EQ(sites[0].note, QStringLiteral("旧\n注"));
    EXPECT_EQ(sites[0].rules.size(), 12);
    EXPECT_EQ(sites[0].rules[0].value, QStringLiteral("2"));
    EXPECT_EQ(sites[0].rules[8].value, QStringLiteral("2"));
    // Without a version section the error file holds the faulty section alone.
    EXPECT_EQ(test::readFile(createErrorLog(*file, report)), bad);

    // A version below 3 is the older layout too.
    const std::optional<ExchangeFile> v2 =
        readExchangeFile(write(dir, QStringLiteral("v2.ini"), "[version]\r\n版本 = V2.9.1\r\n\r\n" + good), &error);
    ASSERT_TRUE(v2.has_value());
    EXPECT_FALSE(v2->currentLayout);
    EXPECT_TRUE(v2->hasVersionSection);
}

TEST(Exchange, GetVersion)
{
    const struct {
        const char *text;
        std::optional<int> major;
    } cases[] = {
        {"[VERSION]\n版本 = V3.0.2\n", 3}, {"[Version]\n版本 = V12.1\n", 12}, {"[VERSION]\n版本 = V2\n", 2},
        {"[site]\n名称 = x\n", 2},           {"[VERSION]\n版本 = Vx.0\n", std::nullopt},
        {"[VERSION]\n网站数量 = 1\n", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<IniDocument> doc = parseIni(QString::fromUtf8(c.text));
        ASSERT_TRUE(doc.has_value());
        EXPECT_EQ(getVersion(*doc), c.major);
    }
}

TEST(Exchange, UnreadableFilesImportNothing)
{
    test::TestProgramFolder folder;
    addSite(QStringLiteral("https://keep.com"));
    QTemporaryDir dir;
    const QByteArray files[] = {
        "名称 = 无节\r\n" + siteSection("https://a.com", "甲"),
        kVersion + siteSection("https://a.com", "甲") + siteSection("https://a.com", "甲"),
        siteSection("https://a.com", "甲").replace("编码 = GBK", "编码 = GBK\r\n编码 = UTF-8"),
        QByteArray("[VERSION]\r\n版本 = 三\r\n\r\n") + siteSection("https://a.com", "甲"),
        QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
        QByteArray("[https://gbk.com]\r\n\xC3\xFB\xB3\xC6 = \xBC\xD7\r\n"),
    };
    for (const QByteArray &bytes : files) {
        SCOPED_TRACE(bytes.left(40).toStdString());
        QString error;
        EXPECT_FALSE(readExchangeFile(write(dir, QStringLiteral("bad.ini"), bytes), &error).has_value());
        EXPECT_FALSE(error.isEmpty());
    }
    QString error;
    EXPECT_FALSE(readExchangeFile(dir.filePath(QStringLiteral("none.ini")), &error).has_value());
    EXPECT_EQ(listSites().size(), 1);
    EXPECT_EQ(ruleRowCount(), kRuleKeys);
    EXPECT_TRUE(unreadableMessage(QStringLiteral("f.ini"), error).startsWith(QStringLiteral("无法读取导入文件“@1f.ini@1”")));
}

TEST(Exchange, ImportGoesBehindTheFullListAndStopsAfterTheShownSection)
{
    test::TestProgramFolder folder;
    for (const char *d : {"https://x1.com", "https://x2.com", "https://x3.com"})
        addSite(QString::fromLatin1(d));
    QTemporaryDir dir;
    const QString path = write(dir, QStringLiteral("in.ini"),
                               kVersion + siteSection("https://a.com", "甲") + siteSection("https://b.com", "乙")
                                   + siteSection("https://c.com", "丙") + siteSection("https://d.com", "丁"));
    QString error;
    const std::optional<ExchangeFile> file = readExchangeFile(path, &error);
    ASSERT_TRUE(file.has_value());
    bool go = true;
    QStringList shown;
    QList<ImportedSite> added;
    ImportHooks hooks;
    hooks.goOn = [&] { return go; };
    hooks.progress = [&](int k, const QString &name) {
        shown << QStringLiteral("%1 %2").arg(k).arg(name);
        if (k == 2)
            go = false; // the user stops while section 2 is shown
    };
    hooks.added = [&](const ImportedSite &s) { added << s; };
    const ImportReport report = importSections(*file, 3, hooks);
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("1 甲"), QStringLiteral("2 乙")}));
    EXPECT_EQ(report.counted, 2);
    EXPECT_EQ(report.imported, 2);
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(added[0].number, 4);
    EXPECT_EQ(added[1].number, 5);
    EXPECT_EQ(added[1].domain, QStringLiteral("https://b.com"));
    const QList<Stored> sites = storedSites();
    ASSERT_EQ(sites.size(), 5);
    EXPECT_EQ(sites[3].sort, 4);
    EXPECT_EQ(sites[4].sort, 5);
    EXPECT_EQ(sites[4].name, QStringLiteral("乙"));
}

TEST(Exchange, ProgressText)
{
    EXPECT_EQ(progressText(1, 3, QStringLiteral("甲")), QStringLiteral("33.33% 甲"));
    EXPECT_EQ(progressText(3, 3, QStringLiteral("乙")), QStringLiteral("100.00% 乙"));
}

TEST(SiteLibrary, DeleteAndSortTouchExactlyTheGivenSites)
{
    test::TestProgramFolder folder;
    QList<qint64> ids;
    for (int i = 0; i < 12; ++i)
        ids << addSite(QStringLiteral("https://s%1.com").arg(i));
    ASSERT_TRUE(deleteSites({ids[1], ids[10], ids[11]}));
    QList<qint64> left;
    for (const SiteRow &r : listSites())
        left << r.id;
    EXPECT_EQ(left.size(), 9);
    EXPECT_FALSE(left.contains(ids[1]) || left.contains(ids[10]) || left.contains(ids[11]));
    EXPECT_EQ(ruleRowCount(), 9 * kRuleKeys);
    std::reverse(left.begin(), left.end());
    ASSERT_TRUE(updateSiteSort(left));
    QList<qint64> now;
    for (const SiteRow &r : listSites())
        now << r.id;
    EXPECT_EQ(now, left);
    const DbRows sorts = getDatabFromSQL(QStringLiteral("SELECT sort FROM WebSites ORDER BY sort"));
    for (int i = 0; i < sorts.size(); ++i)
        EXPECT_EQ(sorts[i].first().toInt(), i + 1);
    EXPECT_EQ(listSites({ids[5], ids[0]}).size(), 2);
    EXPECT_EQ(listSites({ids[5], ids[0]}).first().id, ids[5]);
}

TEST(Exchange, ImportedSitesFollowEveryStoredSortValue)
{
    test::TestProgramFolder folder;
    addSite(QStringLiteral("https://x1.com"));
    const qint64 late = addSite(QStringLiteral("https://x2.com"));
    ASSERT_TRUE(setDatabFromSQL(QStringLiteral("UPDATE WebSites SET sort = 9 WHERE id = ?"), {late}));
    QTemporaryDir dir;
    const ImportReport report = importFile(write(dir, QStringLiteral("in.ini"), kVersion + siteSection("https://a.com", "甲")));
    ASSERT_EQ(report.added.size(), 1);
    EXPECT_EQ(report.added[0].number, 3);
    const QList<Stored> sites = storedSites();
    ASSERT_EQ(sites.size(), 3);
    EXPECT_EQ(sites.last().name, QStringLiteral("甲"));
    EXPECT_EQ(sites.last().sort, 10);
}

namespace {

// Rule files come from other users: SQL and quotes in every field are stored as text and
// nothing is executed; a very large file is read within its bounds or refused, never a hang.
TEST(Exchange, HostileFieldsAreStoredVerbatimAndLargeFilesAreBounded)
{
    test::TestProgramFolder from;
    const QString sql = QStringLiteral("x'); DROP TABLE WebSites; -- \"引号\" `反引号` ;#=:% \\ ");
    PresetSite site;
    site.name = sql;
    site.code = QStringLiteral("GBK");
    site.textCode = sql;
    site.url = QStringLiteral("https://evil.example/");
    site.domain = QStringLiteral("https://evil.example");
    site.note = sql + QStringLiteral("\n第二行");
    QStringList rules = sampleRules();
    for (QString &r : rules)
        r = sql.trimmed(); // the dialect keeps no blanks at the ends of a value
    const qint64 id = insertPresetSite(site, rules);
    ASSERT_GT(id, 0);
    const QList<Stored> before = storedSites();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hostile.ini"));
    ASSERT_EQ(exportSites(path, {id}).written, 1);

    test::TestProgramFolder to;
    const ImportReport report = importFile(path);
    EXPECT_EQ(report.imported, 1);
    const QList<Stored> after = storedSites();
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].name, before[0].name.trimmed());
    EXPECT_TRUE(after[0].note.startsWith(sql.trimmed())) << after[0].note.toStdString();
    EXPECT_EQ(after[0].rules.size(), before[0].rules.size());
    for (qsizetype i = 0; i < after[0].rules.size() && i < before[0].rules.size(); ++i)
        EXPECT_EQ(after[0].rules[i].value, before[0].rules[i].value) << i;
    EXPECT_EQ(getDatabFromSQL(QStringLiteral("SELECT COUNT(*) FROM WebSites")).first().first().toInt(), 1);

    // 10 MB: one site whose note is huge, and then ten thousand repeated sections.
    QByteArray big = kVersion + siteSection("https://big.example", "大");
    big.replace("备注 = 注\\n意", "备注 = " + QByteArray(10 << 20, 'n'));
    QString error;
    QElapsedTimer clock;
    clock.start();
    const std::optional<ExchangeFile> file = readExchangeFile(write(dir, QStringLiteral("big.ini"), big), &error);
    if (file)
        EXPECT_EQ(importSections(*file, 1).counted, 1);
    else
        EXPECT_FALSE(error.isEmpty());
    QByteArray repeated = kVersion;
    for (int i = 0; i < 10000; ++i)
        repeated += siteSection("https://same.example", "同");
    EXPECT_FALSE(readExchangeFile(write(dir, QStringLiteral("repeated.ini"), repeated), &error).has_value());
    EXPECT_FALSE(error.isEmpty());
    std::printf("hostile rule files read in %lld ms\n", static_cast<long long>(clock.elapsed()));
}

} // namespace

// An import that fills the disk halfway stops with the database's cause; every site it reports
// imported (and tells the list of) is stored whole, none is lost on the way.
TEST(Exchange, ADiskThatFillsDuringTheImportLosesNoSite)
{
    test::SmallDisk disk(384);
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a small tmpfs here";
    test::TestProgramFolder folder;
    QTemporaryDir dir;
    QByteArray bytes = kVersion;
    const QString filler = QString(3000, u'长');
    for (int i = 0; i < 300; ++i)
        bytes += siteSection(QStringLiteral("https://s%1.com").arg(i), QStringLiteral("站%1").arg(i) + filler);
    const QString path = write(dir, QStringLiteral("in.ini"), bytes);
    QString error;
    const std::optional<ExchangeFile> file = readExchangeFile(path, &error);
    ASSERT_TRUE(file.has_value()) << error.toStdString();

    setSelfPath(disk.path());
    QList<ImportedSite> told;
    ImportHooks hooks;
    hooks.added = [&](const ImportedSite &s) { told << s; };
    const ImportReport report = importSections(*file, 0, hooks);
    const QList<SiteRow> stored = listSites();
    const int rules = ruleRowCount();
    setSelfPath(folder.path());

    EXPECT_EQ(report.counted, 300);
    EXPECT_FALSE(report.databaseError.isEmpty()) << "the disk did not fill";
    EXPECT_TRUE(report.databaseError.contains(QStringLiteral("磁盘空间不足"))) << report.databaseError.toStdString();
    EXPECT_TRUE(report.faulty.isEmpty()); // the rules are not at fault
    EXPECT_LT(report.imported, 300);
    EXPECT_EQ(int(stored.size()), report.imported);
    EXPECT_EQ(int(told.size()), report.imported);
    EXPECT_EQ(rules, report.imported * 21);
    for (const ImportedSite &s : told)
        EXPECT_TRUE(std::any_of(stored.cbegin(), stored.cend(), [&](const SiteRow &row) { return row.id == s.id; })) << s.id;
}
