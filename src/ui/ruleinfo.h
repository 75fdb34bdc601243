#pragma once
// The rule summary shared by the wizard's preset page and the chapter list editor: one item is a
// blank, a name and a separator in green, then the value in red.

#include <QString>

class QTextCursor;

namespace tess {

// Default number of characters of a value shown in a rule summary.
inline constexpr int INT_VALUE_LENGTH_INFOS = 40;

// Colours of the summary styles.
QString ruleStyleColor(const QString &style); // "blue", "red", "green"

// Appends one item at the cursor. A value longer than `length` characters is cut to its first
// `length` characters followed by "…".
void insertRule(QTextCursor &cursor, const QString &name, const QString &value,
                const QString &separator = QStringLiteral("="), int length = INT_VALUE_LENGTH_INFOS);

// Appends the items of one rule by its tag model (0 to 5, 6 the CSS selector), with " 正则" in blue
// for the keyword models 4 and 5 when `regular` is set.
void insertRuleInfos(QTextCursor &cursor, int model, const QString &name = {}, const QString &attr = {},
                     const QString &value = {}, bool regular = false, int length = INT_VALUE_LENGTH_INFOS,
                     const QString &separator = QStringLiteral("="));

// Appends a text in one of the summary styles ("blue", "red", "green", or "bold" for 9-point bold 黑体).
void insertStyled(QTextCursor &cursor, const QString &text, const QString &style);

} // namespace tess
