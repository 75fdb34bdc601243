#pragma once
// Regular expressions written by users in rules: Unicode-aware classes always, and a bound on
// backtracking, so that a pathological expression gives up instead of hanging a worker.

#include <QRegularExpression>
#include <QString>

namespace tess {

// Backtracking steps one match may take; ordinary rule expressions need a few thousand.
inline constexpr int INT_REGEX_MATCH_LIMIT = 1000000;

// `pattern` with QRegularExpression::UseUnicodePropertiesOption and the step limit added.
// Check isValid(): an invalid pattern selects nothing.
QRegularExpression ruleRegex(const QString &pattern, QRegularExpression::PatternOptions options = {},
                             int matchLimit = INT_REGEX_MATCH_LIMIT);

enum class RegexFind { NoMatch, Match, Error };
// Searches `subject`; Error when the match gave up (too many steps), which callers count as no
// match.
RegexFind regexFind(const QRegularExpression &re, const QString &subject);

} // namespace tess
