// The exchange file's INI dialect: our reader and writer, checked against Python's configparser.
#include "base/constants.h"
#include "sites/exchange.h"
#include "sites/inifile.h"
#include "sites/presetstore.h"
#include "sites/sitelibrary.h"
#include "storage/schema.h"
#include "support/testfolder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tess;

namespace {

// "[s]k=v|k=v[t]…" with line breaks shown as "⏎".
QString dump(const IniDocument &doc)
{
    QString text;
    for (const IniSection &s : doc.sections) {
        text += u'[' + s.name + u']';
        QStringList entries;
        for (const IniEntry &e : s.entries)
            entries << e.key + u'=' + QString(e.value).replace(u'\n', u'⏎');
        text += entries.join(u'|');
    }
    return text;
}

struct ReadCase {
    const char *name;
    const char *text;
    const char *expected; // dump, or nullptr when the text is unreadable
};

const ReadCase kReadCases[] = {
    {"equals_and_colon_with_blanks", "[a]\n  k3  =  v3  \nk1 = v1\nk2:v2\nk4 =\n", "[a]k3=v3|k1=v1|k2=v2|k4="},
    {"first_sign_splits", "[a]\nk = x=y:z\nu: a = b\n", "[a]k=x=y:z|u=a = b"},
    {"comments_and_empty_lines", "# top\n; top\n\n[a]\n  # inner\nk = v ; not a comment # nor this\n\n",
     "[a]k=v ; not a comment # nor this"},
    {"continuation_lines", "[a]\nk = one\n\ttwo\n    three\nn = x\n", "[a]k=one⏎two⏎three|n=x"},
    {"empty_line_inside_continuation", "[a]\nk = one\n\n\tthree\n\n[b]\n", "[a]k=one⏎⏎three[b]"},
    {"line_ends", "[a]\r\nk = 1\r\nm = 2\rn = 3", "[a]k=1|m=2|n=3"},
    {"section_names_keep_case", "[VERSION]\nk = 1\n[version]\nk = 2\n", "[VERSION]k=1[version]k=2"},
    {"brackets_and_percent_verbatim", "[https://a.b]\nk = %E4%B8%AD_%d\\n[x]\n", "[https://a.b]k=%E4%B8%AD_%d\\n[x]"},
    {"entry_before_first_section", "k = v\n[a]\n", nullptr},
    {"repeated_section", "[a]\n[b]\n[a]\n", nullptr},
    {"repeated_key", "[a]\nk = 1\nk = 2\n", nullptr},
    {"line_without_sign", "[a]\njust text\n", nullptr},
    {"empty_key", "[a]\n = v\n", nullptr},
    {"empty_brackets_are_no_header", "[]\n", nullptr},
};

class IniRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, Case)
{
    const ReadCase &c = GetParam();
    QString error;
    const std::optional<IniDocument> doc = parseIni(QString::fromUtf8(c.text), &error);
    if (!c.expected) {
        EXPECT_FALSE(doc.has_value()) << dump(*doc).toStdString();
        EXPECT_FALSE(error.isEmpty());
        return;
    }
    ASSERT_TRUE(doc.has_value()) << error.toStdString();
    EXPECT_EQ(dump(*doc), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Dialect, IniRead, ::testing::ValuesIn(kReadCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(IniBytes, RefusesWhatIsNotUtf8TextAndDropsAByteOrderMark)
{
    QString error;
    EXPECT_FALSE(parseIniBytes(QByteArray("[a]\nk = \xB9\xE3\xB8\xE6\n"), &error).has_value()); // GBK bytes
    EXPECT_TRUE(error.contains(QStringLiteral("UTF-8")));
    EXPECT_FALSE(parseIniBytes(QByteArray("[a]\nk = v\n\0\x01\x02", 13), &error).has_value());
    const std::optional<IniDocument> doc = parseIniBytes(QByteArray("\xEF\xBB\xBF[a]\nk = 中\n"), &error);
    ASSERT_TRUE(doc.has_value()) << error.toStdString();
    EXPECT_EQ(dump(*doc), QStringLiteral("[a]k=中"));
}

TEST(IniWrite, FileForm)
{
    IniDocument doc;
    doc.sections.append(IniSection{QStringLiteral("VERSION"), {{QStringLiteral("版本"), QStringLiteral("V3.0.2")}}});
    doc.sections.append(IniSection{QStringLiteral("https://a.b"),
                                   {{QStringLiteral("空"), QString()}, {QStringLiteral("多行"), QStringLiteral("一\r\n二\n三")}}});
    EXPECT_EQ(writeIni(doc), QStringLiteral("[VERSION]\r\n版本 = V3.0.2\r\n\r\n"
                                            "[https://a.b]\r\n空 = \r\n多行 = 一\r\n\t二\r\n\t三\r\n\r\n")
                                 .toUtf8());
}

TEST(IniWrite, LongLinesAndTrickyValuesReadBackUnchanged)
{
    IniDocument doc;
    IniSection s{QStringLiteral("https://www.例子.com"), {}};
    s.add(QStringLiteral("长"), QString(600, u'长'));
    s.add(QStringLiteral("表达式"), QStringLiteral("<div[^>]*>(.*?)</div>;#=:%s%%\\n"));
    s.add(QStringLiteral("多行"), QStringLiteral("第一行\n第二行"));
    doc.sections << s;
    const std::optional<IniDocument> back = parseIniBytes(writeIni(doc));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(dump(*back), dump(doc));
}

// ---- Python's configparser as the reference reader and writer

QString python()
{
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// Runs a Python script with arguments; its stdout, or nothing when it failed.
std::optional<QByteArray> runPython(const QString &script, const QStringList &arguments)
{
    QProcess p;
    p.start(python(), QStringList{QStringLiteral("-c"), script} + arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << p.readAllStandardError().toStdString();
        return std::nullopt;
    }
    return p.readAllStandardOutput();
}

const QString kReadScript = QStringLiteral(R"(
import configparser, json, sys
p = configparser.RawConfigParser(interpolation=None)
p.optionxform = str
with open(sys.argv[1], encoding='utf-8') as f:
    p.read_file(f)
out = [[s, [[k, v] for k, v in p.items(s)]] for s in p.sections()]
sys.stdout.write(json.dumps(out, ensure_ascii=True))
)");

const QString kWriteScript = QStringLiteral(R"(
import configparser, sys
p = configparser.RawConfigParser(interpolation=None)
p.optionxform = str
p['VERSION'] = {'版本': 'V3.0.2', '网站数量': '1'}
p['https://www.py.com'] = {'名称': '派 [www.py.com]', '备注': '甲\\n乙 100%', '分页网址': '%E4%B8%AD;#=:', '多行': '一\n二'}
with open(sys.argv[1], 'w', encoding='utf-8') as f:
    p.write(f)
)");

TEST(IniReference, ConfigparserReadsOurFileUnchanged)
{
    if (python().isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    IniDocument doc;
    doc.sections << IniSection{QStringLiteral("VERSION"), {{QStringLiteral("版本"), QStringLiteral("V3.0.2")}}};
    IniSection s{QStringLiteral("https://www.a.com"), {}};
    s.add(QStringLiteral("名称"), QStringLiteral("甲站 [www.a.com]"));
    s.add(QStringLiteral("备注"), QStringLiteral("第一行\\n第二行 50%"));
    s.add(QStringLiteral("空值"), QString());
    s.add(QStringLiteral("分页网址"), QStringLiteral("_%d.html?a=1&b=%E4%B8%AD"));
    s.add(QStringLiteral("清除表达式1"), QStringLiteral("广告;#=:(.*?)%%"));
    s.add(QStringLiteral("多行"), QStringLiteral("一\n二"));
    s.add(QStringLiteral("长"), QString(300, u'x'));
    doc.sections << s;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ours.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(writeIni(doc)), writeIni(doc).size());
    f.close();

    const std::optional<QByteArray> json = runPython(kReadScript, {path});
    ASSERT_TRUE(json.has_value());
    QJsonArray expected;
    for (const IniSection &sec : doc.sections) {
        QJsonArray entries;
        for (const IniEntry &e : sec.entries)
            entries.append(QJsonArray{e.key, e.value});
        expected.append(QJsonArray{sec.name, entries});
    }
    EXPECT_EQ(QJsonDocument::fromJson(*json).array(), expected) << json->toStdString();
}

TEST(IniReference, WeReadConfigparsersFile)
{
    if (python().isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("python.ini"));
    ASSERT_TRUE(runPython(kWriteScript, {path}).has_value());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString error;
    const std::optional<IniDocument> doc = parseIniBytes(f.readAll(), &error);
    ASSERT_TRUE(doc.has_value()) << error.toStdString();
    EXPECT_EQ(dump(*doc), QStringLiteral("[VERSION]版本=V3.0.2|网站数量=1"
                                         "[https://www.py.com]名称=派 [www.py.com]|备注=甲\\n乙 100%|"
                                         "分页网址=%E4%B8%AD;#=:|多行=一⏎二"));
}

} // namespace

namespace {

// Reads a file with configparser: section name to (key to value), in file order.
std::optional<QJsonArray> readWithConfigparser(const QString &path)
{
    const std::optional<QByteArray> json = runPython(kReadScript, {path});
    if (!json)
        return std::nullopt;
    return QJsonDocument::fromJson(*json).array();
}

QString entryOf(const QJsonArray &sections, const QString &section, const QString &key)
{
    for (const QJsonValue &s : sections) {
        if (s.toArray()[0].toString() != section)
            continue;
        for (const QJsonValue &e : s.toArray()[1].toArray()) {
            if (e.toArray()[0].toString() == key)
                return e.toArray()[1].toString();
        }
    }
    return QStringLiteral("<missing>");
}

} // namespace

TEST(IniReference, ConfigparserReadsAnExportedLibraryUnchanged)
{
    if (python().isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    test::TestProgramFolder folder;
    QStringList rules(21, QStringLiteral("0"));
    rules[3] = QStringLiteral("list;#=:%s");
    rules[14] = QStringLiteral("_%E4%B8%AD_{}.html?a=1&b=2");
    rules[18] = QStringLiteral("(?<=广告)[^<]*;# 100% = :");
    rules[19] = QStringLiteral("\"引号\" \\反斜杠");
    PresetSite site;
    site.name = QStringLiteral("名称:含=号;和#号 [www.a.com]");
    site.code = QStringLiteral("GB18030");
    site.textCode = QStringLiteral("同目录页");
    site.url = QStringLiteral("https://www.a.com/%E4%B8%AD/1/");
    site.domain = QStringLiteral("https://www.a.com");
    site.note = QStringLiteral("第一行\n第二行 50%");
    const qint64 id = insertPresetSite(site, rules);
    ASSERT_GT(id, 0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.ini"));
    ASSERT_TRUE(exportSites(path, {id}).ok);

    const std::optional<QJsonArray> read = readWithConfigparser(path);
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->size(), 2);
    EXPECT_EQ(entryOf(*read, QStringLiteral("VERSION"), QStringLiteral("版本")), QStringLiteral("V3.0.2"));
    EXPECT_EQ(entryOf(*read, QStringLiteral("VERSION"), QStringLiteral("网站数量")), QStringLiteral("1"));
    const QString section = site.domain;
    EXPECT_EQ(entryOf(*read, section, QStringLiteral("名称")), site.name);
    EXPECT_EQ(entryOf(*read, section, QStringLiteral("网址")), site.url);
    EXPECT_EQ(entryOf(*read, section, QStringLiteral("备注")), QStringLiteral("第一行\\n第二行 50%"));
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(entryOf(*read, section, QString::fromUtf8(STRS_RULES_DEFINE_NAMES[size_t(i)].label)), rules[i]) << i;
}

TEST(IniReference, ImportsAFileThatConfigparserWrote)
{
    if (python().isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    test::TestProgramFolder folder;
    ASSERT_TRUE(schema::createSiteTables());
    QString labels;
    for (int i = 0; i < 21; ++i)
        labels += QStringLiteral("'%1', ").arg(QString::fromUtf8(STRS_RULES_DEFINE_NAMES[size_t(i)].label));
    const QString script = QStringLiteral(R"(
import configparser, sys
p = configparser.RawConfigParser(interpolation=None)
p.optionxform = str
p['VERSION'] = {'版本': 'V3.0.2', '网站数量': '1'}
site = {'名称': '派 [www.py.com]', '编码': 'UTF-8', '章节编码': '', '网址': 'https://www.py.com/b/%E4%B8%AD/', '备注': '甲\\n乙 100%'}
for i, label in enumerate([%1]):
    site[label] = str(i) + ';#=:%'
p['https://www.py.com'] = site
with open(sys.argv[1], 'w', encoding='utf-8') as f:
    p.write(f)
)").arg(labels);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("python.ini"));
    ASSERT_TRUE(runPython(script, {path}).has_value());
    QString error;
    const std::optional<ExchangeFile> file = readExchangeFile(path, &error);
    ASSERT_TRUE(file.has_value()) << error.toStdString();
    const ImportReport report = importSections(*file, 0);
    ASSERT_EQ(report.imported, 1);
    const std::optional<PresetSite> site = getPresetSite(report.added.first().id);
    ASSERT_TRUE(site.has_value());
    EXPECT_EQ(site->name, QStringLiteral("派 [www.py.com]"));
    EXPECT_EQ(site->url, QStringLiteral("https://www.py.com/b/%E4%B8%AD/"));
    EXPECT_EQ(site->domain, QStringLiteral("https://www.py.com"));
    EXPECT_EQ(site->note, QStringLiteral("甲\n乙 100%"));
    const QList<RuleRow> rows = siteRuleRows(site->id);
    ASSERT_EQ(rows.size(), 21);
    for (int i = 0; i < 21; ++i) {
        EXPECT_EQ(rows[i].key, QLatin1String(STRS_RULES_DEFINE_NAMES[size_t(i)].key));
        EXPECT_EQ(rows[i].value, QStringLiteral("%1;#=:%").arg(i));
    }
}
