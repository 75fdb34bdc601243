#include "tasks/taskexport.h"

#include "base/constants.h"
#include "storage/filewrite.h"
#include "web/fetch.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <xlsxwriter.h>

namespace tess {

namespace {
constexpr int kFirstExportedEntry = 8;
constexpr int kExportedEntries = 15;
// Entries of the wizard rule list that are whole numbers; the others are texts.
bool isNumberEntry(int entry)
{
    return entry == 8 || entry == 12 || entry == 13 || entry == 15 || entry == 16 || entry == 17 || entry == 20;
}
} // namespace

QStringList exportRuleLabels()
{
    QStringList labels;
    for (int i = kFirstExportedEntry; i < 21; ++i)
        labels.append(QString::fromUtf8(STRS_RULES_DEFINE_NAMES.at(size_t(i)).label));
    labels << QStringLiteral("目录页编码") << QStringLiteral("章节页编码");
    return labels;
}

QString exportTextContent(const WizardRuleList &rules, const ChapterRows &chapters)
{
    QStringList lines;
    lines << QStringLiteral("[RULES] 本段信息为网站的章节捕获规则，如只不需要导入本软件可自行删除") << QString();
    const QStringList labels = exportRuleLabels();
    for (int i = 0; i < kExportedEntries; ++i)
        lines << labels.at(i) + u'=' + rules.value(kFirstExportedEntry + i);
    lines << QString() << QString() << QStringLiteral("[TITLES] 本段信息为章节标题部分") << QString();
    for (const ChapterRow &row : chapters)
        lines << row.name;
    lines << QString() << QStringLiteral("[HYPERLINKS] 本段信息为章节的链接部分") << QString();
    for (const ChapterRow &row : chapters)
        lines << row.url;
    return lines.join(u'\n');
}

bool exportToTextFile(const QString &file, const WizardRuleList &rules, const ChapterRows &chapters,
                      const QString &code, QString *reason)
{
    const QString text = exportTextContent(rules, chapters);
    QString why;
    // Checked first, so that a character the encoding lacks is named instead of a bare failure.
    if (!encodeText(text, code, &why)) {
        if (reason)
            *reason = QStringLiteral("列表中有“@1%1@1”编码无法表示的字符，未导出").arg(code);
        return false;
    }
    if (!saveTextFile(file, text, code, &why)) {
        if (reason)
            *reason = QStringLiteral("无法写入文件“@1%1@1”（%2），未导出").arg(QDir::toNativeSeparators(file), why);
        return false;
    }
    return true;
}

QString xlsxCellText(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            clean += c;
            clean += text.at(++i);
            continue;
        }
        const char16_t u = c.unicode();
        const bool allowed = u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) ||
                             (u >= 0xE000 && u <= 0xFFFD);
        if (allowed)
            clean += c;
    }
    if (clean.size() > INT_XLSX_CELL_MAX) {
        qsizetype cut = INT_XLSX_CELL_MAX;
        if (clean.at(cut - 1).isHighSurrogate())
            --cut;
        clean.truncate(cut);
    }
    return clean;
}

namespace {

bool writeString(lxw_worksheet *sheet, int row, int column, const QString &text)
{
    const QByteArray bytes = xlsxCellText(text).toUtf8();
    return worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(column), bytes.constData(), nullptr) ==
           LXW_NO_ERROR;
}

// Header row and column widths of a sheet.
bool setTableHeader(lxw_worksheet *sheet, const QString &first, const QString &second, double width1,
                    double width2)
{
    return worksheet_set_column(sheet, 0, 0, width1, nullptr) == LXW_NO_ERROR &&
           worksheet_set_column(sheet, 1, 1, width2, nullptr) == LXW_NO_ERROR && writeString(sheet, 0, 0, first) &&
           writeString(sheet, 0, 1, second);
}

} // namespace

bool exportToExcelFile(const QString &file, const WizardRuleList &rules, const ChapterRows &chapters,
                       QString *reason)
{
    auto fail = [&](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    const QFileInfo target(file);
    // Written beside the target first, so a failure leaves no half workbook under its name.
    QTemporaryFile temporary(target.absolutePath() + QStringLiteral("/.tessarine-XXXXXX.xlsx"));
    if (!temporary.open())
        return fail(QStringLiteral("无法在“@1%1@1”中写入文件，未导出").arg(QDir::toNativeSeparators(target.absolutePath())));
    const QString temporaryName = temporary.fileName();
    temporary.close();

    lxw_workbook *book = workbook_new(QFile::encodeName(temporaryName).constData());
    if (!book)
        return fail(QStringLiteral("无法创建Excel 文档，未导出"));
    bool ok = true;
    lxw_worksheet *chaptersSheet = workbook_add_worksheet(book, "章节信息表");
    lxw_worksheet *rulesSheet = workbook_add_worksheet(book, "章节页规则设定");
    ok = chaptersSheet && rulesSheet;
    ok = ok && setTableHeader(chaptersSheet, QStringLiteral("章节名称"), QStringLiteral("章节链接"), 60, 80);
    for (int i = 0; ok && i < chapters.size(); ++i)
        ok = writeString(chaptersSheet, i + 1, 0, chapters.at(i).name) &&
             writeString(chaptersSheet, i + 1, 1, chapters.at(i).url);
    ok = ok && setTableHeader(rulesSheet, QStringLiteral("规则名称"), QStringLiteral("规则设定"), 20, 15);
    const QStringList labels = exportRuleLabels();
    for (int i = 0; ok && i < kExportedEntries; ++i) {
        const int entry = kFirstExportedEntry + i;
        const QString value = rules.value(entry);
        ok = writeString(rulesSheet, i + 1, 0, labels.at(i));
        bool number = false;
        const qint64 n = value.trimmed().toLongLong(&number);
        if (ok && isNumberEntry(entry) && number)
            ok = worksheet_write_number(rulesSheet, lxw_row_t(i + 1), 1, double(n), nullptr) == LXW_NO_ERROR;
        else if (ok)
            ok = writeString(rulesSheet, i + 1, 1, value);
    }
    const lxw_error closed = workbook_close(book);
    if (!ok || closed != LXW_NO_ERROR) {
        QFile::remove(temporaryName);
        return fail(QStringLiteral("写入Excel 文档失败（%1），未导出").arg(QString::fromUtf8(lxw_strerror(closed))));
    }
    // The workbook reaches its name through the checked write every file takes, so a full disk
    // is told as such and an earlier document stays whole.
    QFile built(temporaryName);
    const QByteArray bytes = built.open(QIODevice::ReadOnly) ? built.readAll() : QByteArray();
    built.close();
    QFile::remove(temporaryName);
    QString why;
    if (bytes.isEmpty() || !writeFileAtomically(target.absoluteFilePath(), bytes, &why)) {
        if (why.isEmpty())
            why = built.errorString();
        return fail(QStringLiteral("无法写入文件“@1%1@1”（%2），未导出").arg(QDir::toNativeSeparators(file), why));
    }
    return true;
}

QString exportedTextMessage(const QString &file)
{
    return QStringLiteral("已成功将列表内的章节信息导出到文本文件：@2%1@2").arg(QDir::toNativeSeparators(file));
}

QString exportedExcelMessage(const QString &file)
{
    return QStringLiteral("已成功将列表内的章节信息导出到Excel 文档：@2%1@2").arg(QDir::toNativeSeparators(file));
}

} // namespace tess
