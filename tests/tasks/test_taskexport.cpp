// The text and the XLSX export of the chapter list.
#include "tasks/taskexport.h"

#include "storage/filewrite.h"
#include "support/testfolder.h"
#include "taskfixture.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace tess;

TEST(TextExport, ByteForByte)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("书.txt"));
    const ChapterRows rows = {{QStringLiteral("第1章 风起"), QStringLiteral("http://a/1.html")},
                              {QStringLiteral("第2章 云涌"), QStringLiteral("http://a/2.html")}};
    QString reason;
    ASSERT_TRUE(exportToTextFile(file, test::sampleRules(), rows, QStringLiteral("UTF-8"), &reason))
        << reason.toStdString();
    const QByteArray expected = QStringLiteral(
                                    "[RULES] 本段信息为网站的章节捕获规则，如只不需要导入本软件可自行删除\r\n"
                                    "\r\n"
                                    "内容模式=3\r\n"
                                    "内容标签名关键字=div\r\n"
                                    "内容属性名=id\r\n"
                                    "内容属性值=content\r\n"
                                    "章节分页=5\r\n"
                                    "分页模式=0\r\n"
                                    "分页网址=_2\r\n"
                                    "修整模式=2\r\n"
                                    "删前端行数=1\r\n"
                                    "删后端行数=3\r\n"
                                    "清除表达式1=广告.*\r\n"
                                    "清除表达式2==HYPERLINK(\"x\")\r\n"
                                    "清除正则=1\r\n"
                                    "目录页编码=GBK\r\n"
                                    "章节页编码=UTF-8\r\n"
                                    "\r\n"
                                    "\r\n"
                                    "[TITLES] 本段信息为章节标题部分\r\n"
                                    "\r\n"
                                    "第1章 风起\r\n"
                                    "第2章 云涌\r\n"
                                    "\r\n"
                                    "[HYPERLINKS] 本段信息为章节的链接部分\r\n"
                                    "\r\n"
                                    "http://a/1.html\r\n"
                                    "http://a/2.html")
                                    .toUtf8();
    EXPECT_EQ(test::readFile(file), expected);

    // In GBK the same text is written in GBK.
    ASSERT_TRUE(exportToTextFile(file, test::sampleRules(), rows, QStringLiteral("GBK")));
    EXPECT_TRUE(test::readFile(file).startsWith(QByteArray("[RULES] \xb1\xbe")));
}

TEST(TextExport, UnencodableTextLeavesNoFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.txt"));
    const ChapterRows rows = {{QStringLiteral("第1章 😀"), QStringLiteral("http://a/1.html")}};
    QString reason;
    EXPECT_FALSE(exportToTextFile(file, test::sampleRules(), rows, QStringLiteral("GBK"), &reason));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(reason.contains(QStringLiteral("GBK"))) << reason.toStdString();
    // An earlier export stays as it was.
    ASSERT_TRUE(test::writeFile(file, "before"));
    EXPECT_FALSE(exportToTextFile(file, test::sampleRules(), rows, QStringLiteral("GBK"), &reason));
    EXPECT_EQ(test::readFile(file), QByteArray("before"));
}

TEST(ExcelExport, CellText)
{
    EXPECT_EQ(xlsxCellText(QStringLiteral("a\u0001b\u000bc\td\uFFFEe")), QStringLiteral("abc\tde"));
    const QString lone = QString(QChar(0xD800)) + QStringLiteral("x");
    EXPECT_EQ(xlsxCellText(lone), QStringLiteral("x"));
    EXPECT_EQ(xlsxCellText(QString(40000, u'字')).size(), INT_XLSX_CELL_MAX);
    // A pair at the cut is not split.
    const QString pairs = QString(INT_XLSX_CELL_MAX - 1, u'a') + QStringLiteral("😀😀");
    const QString cut = xlsxCellText(pairs);
    EXPECT_EQ(cut.size(), INT_XLSX_CELL_MAX - 1);
    EXPECT_FALSE(cut.back().isHighSurrogate());
}

TEST(ExcelExport, ReadBackByARealReader)
{
    // The system's Python, which the set-up script gives openpyxl, before any other on the path.
    QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    if (python.isEmpty())
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty() || QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")}) != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed (scripts/setup.sh installs it)";
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("书.xlsx"));
    ChapterRows rows = test::numberedChapters(3);
    rows[1].name = QStringLiteral("=1+1 \u0001坏字符");
    rows[2].name = QString(33000, u'长');
    QString reason;
    ASSERT_TRUE(exportToExcelFile(file, test::sampleRules(), rows, &reason)) << reason.toStdString();

    // The reader prints what a user of the workbook sees, as JSON.
    const QString script = QStringLiteral(R"PY(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": wb.sheetnames}
for ws in wb.worksheets:
    out[ws.title] = {
        "rows": ws.max_row,
        "widths": [ws.column_dimensions["A"].width, ws.column_dimensions["B"].width],
        "cells": [[{"v": c.value, "t": c.data_type} for c in row] for row in ws.iter_rows()],
    }
print(json.dumps(out))
)PY");
    QProcess p;
    p.start(python, {QStringLiteral("-c"), script, file});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    EXPECT_EQ(o.value(QStringLiteral("sheets")).toArray(),
              (QJsonArray{QStringLiteral("章节信息表"), QStringLiteral("章节页规则设定")}));

    const QJsonObject first = o.value(QStringLiteral("章节信息表")).toObject();
    EXPECT_EQ(first.value(QStringLiteral("rows")).toInt(), 4);
    // The stored width carries the cell padding of the format: the asked width plus less than one.
    auto expectWidths = [](const QJsonObject &sheet, double a, double b) {
        const QJsonArray w = sheet.value(QStringLiteral("widths")).toArray();
        EXPECT_GE(w.at(0).toDouble(), a);
        EXPECT_LT(w.at(0).toDouble(), a + 1);
        EXPECT_GE(w.at(1).toDouble(), b);
        EXPECT_LT(w.at(1).toDouble(), b + 1);
    };
    expectWidths(first, 60, 80);
    const QJsonArray cells = first.value(QStringLiteral("cells")).toArray();
    auto cell = [](const QJsonArray &rows, int r, int c) { return rows.at(r).toArray().at(c).toObject(); };
    EXPECT_EQ(cell(cells, 0, 0).value(QStringLiteral("v")).toString(), QStringLiteral("章节名称"));
    EXPECT_EQ(cell(cells, 0, 1).value(QStringLiteral("v")).toString(), QStringLiteral("章节链接"));
    EXPECT_EQ(cell(cells, 1, 0).value(QStringLiteral("v")).toString(), QStringLiteral("第1章 名1"));
    EXPECT_EQ(cell(cells, 1, 1).value(QStringLiteral("v")).toString(), rows[0].url);
    // A name that looks like a formula stays a text; the control character is gone.
    EXPECT_EQ(cell(cells, 2, 0).value(QStringLiteral("v")).toString(), QStringLiteral("=1+1 坏字符"));
    EXPECT_EQ(cell(cells, 2, 0).value(QStringLiteral("t")).toString(), QStringLiteral("s"));
    EXPECT_EQ(cell(cells, 3, 0).value(QStringLiteral("v")).toString().size(), INT_XLSX_CELL_MAX);

    const QJsonObject second = o.value(QStringLiteral("章节页规则设定")).toObject();
    EXPECT_EQ(second.value(QStringLiteral("rows")).toInt(), 16);
    const QJsonArray rules = second.value(QStringLiteral("cells")).toArray();
    ASSERT_EQ(rules.size(), 16);
    EXPECT_EQ(cell(rules, 0, 0).value(QStringLiteral("v")).toString(), QStringLiteral("规则名称"));
    EXPECT_EQ(cell(rules, 0, 1).value(QStringLiteral("v")).toString(), QStringLiteral("规则设定"));
    const QStringList labels = exportRuleLabels();
    const WizardRuleList values = test::sampleRules();
    const QList<int> numbers = {8, 12, 13, 15, 16, 17, 20};
    for (int i = 0; i < 15; ++i) {
        const int entry = 8 + i;
        EXPECT_EQ(cell(rules, i + 1, 0).value(QStringLiteral("v")).toString(), labels.at(i));
        const QJsonObject v = cell(rules, i + 1, 1);
        if (numbers.contains(entry)) {
            EXPECT_EQ(v.value(QStringLiteral("t")).toString(), QStringLiteral("n")) << entry;
            EXPECT_EQ(v.value(QStringLiteral("v")).toDouble(), values.at(entry).toDouble()) << entry;
        } else {
            EXPECT_EQ(v.value(QStringLiteral("t")).toString(), QStringLiteral("s")) << entry;
            EXPECT_EQ(v.value(QStringLiteral("v")).toString(), values.at(entry)) << entry;
        }
    }
    expectWidths(second, 20, 15);
}

TEST(Export, AFullDiskKeepsTheEarlierFileAndSaysWhy)
{
    QTemporaryDir dir;
    const ChapterRows rows = test::numberedChapters(3);
    struct Case {
        const char *name;
        std::function<bool(const QString &, QString *)> write;
    };
    const Case cases[] = {
        {"text.txt",
         [&](const QString &file, QString *reason) {
             return exportToTextFile(file, test::sampleRules(), rows, QStringLiteral("UTF-8"), reason);
         }},
        {"book.xlsx",
         [&](const QString &file, QString *reason) { return exportToExcelFile(file, test::sampleRules(), rows, reason); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(test::writeFile(file, "the earlier export"));
        QString reason;
        injectWriteFailure(1, true);
        const bool written = c.write(file, &reason);
        injectWriteFailure(0);
        EXPECT_FALSE(written);
        EXPECT_TRUE(reason.contains(STR_WRITE_ERR_DISK_FULL)) << reason.toStdString();
        EXPECT_EQ(test::readFile(file), QByteArray("the earlier export"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), &c - cases + 1);
        EXPECT_TRUE(c.write(file, &reason)) << reason.toStdString();
        EXPECT_NE(test::readFile(file), QByteArray("the earlier export"));
    }
}
