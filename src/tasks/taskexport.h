#pragma once
// The two exports of the chapter list editor: a text file with the chapter text rules, the
// titles and the links, and an XLSX workbook with the same.

#include "tasks/chapterlist.h"
#include "tasks/taskeditorhost.h"

#include <QString>
#include <QStringList>

namespace tess {

// Labels of the wizard rule list entries 8 to 22, in order.
QStringList exportRuleLabels();

// The text of the text export, lines separated by "\n" and no line break after the last link.
QString exportTextContent(const WizardRuleList &rules, const ChapterRows &chapters);

// Writes the text export in `code`. On failure nothing is left at `file` (an earlier file stays)
// and `reason` says why.
bool exportToTextFile(const QString &file, const WizardRuleList &rules, const ChapterRows &chapters,
                      const QString &code, QString *reason = nullptr);

// A text as a workbook cell holds it: characters XML cannot carry removed, cut to the format's
// 32,767 characters without splitting a pair.
QString xlsxCellText(const QString &text);
inline constexpr int INT_XLSX_CELL_MAX = 32767;

// Writes the workbook: sheet "章节信息表" with names and links, sheet "章节页规则设定" with the
// 15 rules. On failure nothing is left at `file` and `reason` says why.
bool exportToExcelFile(const QString &file, const WizardRuleList &rules, const ChapterRows &chapters,
                       QString *reason = nullptr);

// Messages shown after a successful export.
QString exportedTextMessage(const QString &file);
QString exportedExcelMessage(const QString &file);

} // namespace tess
