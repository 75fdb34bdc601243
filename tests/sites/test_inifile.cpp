// The exchange file's INI dialect: our reader and writer, checked against Python's configparser.
#include "sites/inifile.h"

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
