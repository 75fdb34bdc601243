#include "base/constants.h"
#include "sites/presetstore.h"
#include "storage/database.h"
#include "support/testfolder.h"

#include <gtest/gtest.h>

using namespace tess;

namespace {

QStringList sampleRules()
{
    return {"3", "div", "id", "list", "0", "h1", "", "", "2", "", "id", "content", "5",
            "0", "_{}", "4", "1", "2", "广告", "", "1", "下一页|下页", "下一页", "1", "0"};
}

PresetSite sampleSite(const QString &domain)
{
    PresetSite site;
    site.name = QStringLiteral("示例 [%1]").arg(domain);
    site.code = QStringLiteral("GB18030");
    site.textCode = QStringLiteral("同目录页");
    site.url = domain + QStringLiteral("/book/1/");
    site.domain = domain;
    site.note = QStringLiteral("第一行\n第二行");
    return site;
}

} // namespace

TEST(PresetStore, NewSiteIsStoredWholeAndFoundByItsHost)
{
    test::TestProgramFolder folder;
    const qint64 first = insertPresetSite(sampleSite(QStringLiteral("https://a.example")), sampleRules());
    const qint64 second = insertPresetSite(sampleSite(QStringLiteral("https://b_c.example")), sampleRules());
    ASSERT_EQ(first, 1);
    ASSERT_EQ(second, 2);

    const auto site = getPresetSite(second);
    ASSERT_TRUE(site.has_value());
    EXPECT_EQ(site->sort, 2);
    EXPECT_EQ(site->note, QStringLiteral("第一行\\n第二行"));
    EXPECT_EQ(presetRuleValues(getDictFromDb(second)), sampleRules());

    EXPECT_EQ(findPresetSite(QStringLiteral("https://B_C.example")), second);
    // A wildcard in the address matches only itself.
    EXPECT_EQ(findPresetSite(QStringLiteral("https://a_example")), 0);
    EXPECT_TRUE(isPresetDomainStored(QStringLiteral("HTTPS://A.EXAMPLE")));
    EXPECT_FALSE(isPresetDomainStored(QStringLiteral("http://a.example")));
}

TEST(PresetStore, MissingOrUnusableRulesLoadTheirDefaults)
{
    RuleDict dict;
    dict.insert(QStringLiteral("DirModel"), QStringLiteral("9"));
    dict.insert(QStringLiteral("ContentModel"), QStringLiteral("2"));
    dict.insert(QStringLiteral("ContentPage"), QStringLiteral("五"));
    dict.insert(QStringLiteral("DelAhead"), QStringLiteral(" 3 "));
    dict.insert(QStringLiteral("CleanAd1"), QStringLiteral("广告.*"));
    const QStringList values = presetRuleValues(dict);
    ASSERT_EQ(values.size(), 25);
    EXPECT_EQ(values[0], "0");         // no entry 9: entry 0
    EXPECT_EQ(values[8], "2");
    EXPECT_EQ(values[12], "0");        // not a whole number
    EXPECT_EQ(values[15], "0");        // TrimModel missing
    EXPECT_EQ(values[16], "3");
    EXPECT_EQ(values[18], "广告.*");
    EXPECT_EQ(values[19], "");
    EXPECT_EQ(values[21], ""); // a site stored before the next-page texts: no next link
    EXPECT_EQ(values[22], "");
    EXPECT_EQ(values[23], ""); // nor illustrations
    EXPECT_EQ(values[24], "0"); // nor a book name model: the tag lookup
    dict.insert(QStringLiteral("PageModel"), QStringLiteral("2"));
    EXPECT_EQ(presetRuleValues(dict)[13], "2"); // following next links is a page model of its own

    // The CSS selector (model 6) is a model of each of the three rules; each rule keeps only its own models.
    struct ModelCase {
        const char *key;
        int index;
        const char *stored;
        const char *loaded;
    };
    const ModelCase models[] = {
        {"DirModel", 0, "6", "6"},      {"DirModel", 0, "5", "5"},          {"DirModel", 0, "7", "0"},
        {"ContentModel", 8, "6", "6"},  {"ContentModel", 8, "4", "0"},      {"ContentModel", 8, "3", "3"},
        {"BookNameModel", 24, "6", "6"}, {"BookNameModel", 24, "2", "0"}, {"BookNameModel", 24, "x", "0"},
    };
    for (const ModelCase &m : models) {
        RuleDict one;
        one.insert(QString::fromLatin1(m.key), QString::fromLatin1(m.stored));
        EXPECT_EQ(presetRuleValues(one)[m.index], QString::fromLatin1(m.loaded)) << m.key << " " << m.stored;
    }
}

TEST(PresetStore, SiteStoredBeforeNextTextsGainsThemWhenGiven)
{
    test::TestProgramFolder folder;
    const qint64 id = insertPresetSite(sampleSite(QStringLiteral("https://a.example")), sampleRules());
    ASSERT_TRUE(setDatabFromSQL(
        QStringLiteral("DELETE FROM CaptureSetup WHERE site_id = ? AND name IN ('DirNext', 'PageNext', 'SaveImages', "
                       "'BookNameModel')"),
        {id}));
    EXPECT_EQ(presetRuleValues(getDictFromDb(id)).mid(21), (QStringList{"", "", "", "0"}));

    QStringList rules = sampleRules();
    rules[21] = QString(); // not given: still no row
    rules[22] = QStringLiteral("下一頁");
    ASSERT_TRUE(updatePresetSite(id, sampleSite(QStringLiteral("https://a.example")), rules));
    RuleDict dict = getDictFromDb(id);
    EXPECT_FALSE(dict.contains(QStringLiteral("DirNext")));
    EXPECT_EQ(dict.value(QStringLiteral("PageNext")), QStringLiteral("下一頁"));
    // Updated again: the row gained is updated, not doubled.
    rules[22] = QStringLiteral("next");
    ASSERT_TRUE(updatePresetSite(id, sampleSite(QStringLiteral("https://a.example")), rules));
    const DbRows rows = getDatabFromSQL(
        QStringLiteral("SELECT value FROM CaptureSetup WHERE site_id = ? AND name = 'PageNext'"), {id});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(0).toString(), QStringLiteral("next"));
}

TEST(PresetStore, EditedSiteKeepsAbsentKeysAbsent)
{
    test::TestProgramFolder folder;
    const qint64 id = insertPresetSite(sampleSite(QStringLiteral("https://a.example")), sampleRules());
    ASSERT_TRUE(setDatabFromSQL(QStringLiteral("DELETE FROM CaptureSetup WHERE site_id = ? AND name = 'CleanAd2'"), {id}));

    PresetSite edited = sampleSite(QStringLiteral("https://a.example"));
    edited.name = QStringLiteral("改名");
    QStringList rules = sampleRules();
    rules[19] = QStringLiteral("新广告");
    rules[11] = QStringLiteral("text");
    ASSERT_TRUE(updatePresetSite(id, edited, rules));

    const RuleDict dict = getDictFromDb(id);
    EXPECT_FALSE(dict.contains(QStringLiteral("CleanAd2")));
    EXPECT_EQ(dict.value(QStringLiteral("ContentAttrValue")), QStringLiteral("text"));
    EXPECT_EQ(getPresetSite(id)->name, QStringLiteral("改名"));
}
