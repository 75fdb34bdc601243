#include "web/ruleregex.h"

namespace tess {

QRegularExpression ruleRegex(const QString &pattern, QRegularExpression::PatternOptions options,
                             int matchLimit)
{
    // The limit must stand first; PCRE2 lets a pattern lower the library's limit, never raise it.
    return QRegularExpression(QStringLiteral("(*LIMIT_MATCH=%1)").arg(matchLimit) + pattern,
                              options | QRegularExpression::UseUnicodePropertiesOption);
}

RegexFind regexFind(const QRegularExpression &re, const QString &subject)
{
    const QRegularExpressionMatch m = re.match(subject);
    if (m.hasMatch())
        return RegexFind::Match;
    // A match object of a valid expression is invalid only when matching failed with an error.
    return m.isValid() ? RegexFind::NoMatch : RegexFind::Error;
}

} // namespace tess
