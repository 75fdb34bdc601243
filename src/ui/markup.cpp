#include "ui/markup.h"

#include <QRegularExpression>

namespace tess {

QList<EmphasisRun> parseEmphasis(const QString &text, bool acrossLines)
{
    QList<EmphasisRun> runs;
    if (text.isEmpty())
        return runs;
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (acrossLines)
        options |= QRegularExpression::DotMatchesEverythingOption;
    static const QRegularExpression inLine(QStringLiteral("(@1|@2)(.+?)\\1"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression anyLines(QStringLiteral("(@1|@2)(.+?)\\1"),
                                             QRegularExpression::UseUnicodePropertiesOption
                                                 | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression &re = acrossLines ? anyLines : inLine;
    qsizetype last = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.capturedStart() > last)
            runs.append({text.mid(last, m.capturedStart() - last), QString()});
        runs.append({m.captured(2), QStringLiteral("Empha") + m.captured(1).at(1)});
        last = m.capturedEnd();
    }
    if (last < text.size())
        runs.append({text.mid(last), QString()});
    return runs;
}

bool isChinese(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x4E00 && u <= 0x9FA5) || u < 32 || u > 126;
}

int getTextRealLen(const QString &text)
{
    int width = 0;
    // Count characters, not UTF-16 units: a character outside the BMP counts 2 once.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            width += 2;
            ++i;
            continue;
        }
        width += isChinese(c) ? 2 : 1;
    }
    return width;
}

QSize tipSize(const QString &text)
{
    static const QRegularExpression marker(QStringLiteral("@1|@2"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    int widest = 0;
    for (QString line : lines) {
        line.remove(marker);
        widest = std::max(widest, getTextRealLen(line));
    }
    const int markers = int(text.count(marker));
    return {widest * 6 + 4 + 2 * markers + 1, int(lines.size()) * 12 + 4 + 1};
}

bool isBlankStr(const QString &text) { return text.trimmed().isEmpty(); }

QList<int> listSearchText(const QStringList &entries, const QString &expression, int regular, int ignoreCase)
{
    QList<int> found;
    if (regular) {
        QRegularExpression::PatternOptions options =
            QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::MultilineOption;
        if (ignoreCase)
            options |= QRegularExpression::CaseInsensitiveOption;
        const QRegularExpression re(expression, options);
        if (!re.isValid())
            return found;
        for (int i = 0; i < entries.size(); ++i) {
            if (re.match(entries.at(i)).hasMatch())
                found.append(i);
        }
        return found;
    }
    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).contains(expression, cs))
            found.append(i);
    }
    return found;
}

} // namespace tess
