#include "capture/texttools.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace tess {

const QStringList STRS_COMBOBOX_TRIM_TEXT = {
    QStringLiteral("不作修整"),           QStringLiteral("删除空行"),          QStringLiteral("删除行首空格"),
    QStringLiteral("删除行首空格及空行"), QStringLiteral("添加行首空格(4个)"), QStringLiteral("添加行间空行"),
    QStringLiteral("添加行首空格及空行"),
};

namespace {
constexpr auto kLineOptions =
    QRegularExpression::MultilineOption | QRegularExpression::UseUnicodePropertiesOption;

// Compiled once per thread: capture workers treat pages at the same time and share nothing.
const QRegularExpression &blankLines()
{
    thread_local const QRegularExpression re(QStringLiteral("^\\s*$\\n"), kLineOptions);
    return re;
}
const QRegularExpression &leadingBlanks()
{
    thread_local const QRegularExpression re(QStringLiteral("^[ \\x{3000}\\t]+"), kLineOptions);
    return re;
}
const QRegularExpression &leadingWhiteSpace()
{
    thread_local const QRegularExpression re(QStringLiteral("^[ \\x{3000}\\s]+"), kLineOptions);
    return re;
}

QString indentLines(const QString &text)
{
    // Every line start gets the blanks, also the empty position after a final LF (which the
    // expression engine's ^ does not reach).
    const QString indent = QStringLiteral("    ");
    QString out = indent;
    out.reserve(text.size() + text.size() / 8 + 4);
    for (const QChar c : text) {
        out += c;
        if (c == u'\n')
            out += indent;
    }
    return out;
}

QString doubleLineBreaks(const QString &text)
{
    QString out = text;
    out.replace(u'\n', QStringLiteral("\n\n"));
    return out;
}

bool isLineBoundary(char16_t c)
{
    switch (c) {
    case u'\n':
    case u'\r':
    case 0x0b:
    case 0x0c:
    case 0x1c:
    case 0x1d:
    case 0x1e:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// Lines of a text at every line boundary; a boundary at the very end makes no empty last line.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        const char16_t c = text.at(i).unicode();
        if (!isLineBoundary(c)) {
            ++i;
            continue;
        }
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
            ++i;
        ++i;
        start = i;
    }
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}

bool isBlankLine(const QString &line)
{
    return line.trimmed().isEmpty();
}

// Removes every match. A pattern that runs into the engine's limits yields no match there, so
// the text stays as it is from that point on.
QString removeMatches(const QString &text, const QRegularExpression &re)
{
    QString out;
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
    }
    if (last == 0)
        return text;
    out += QStringView(text).mid(last);
    return out;
}

QString removeAdvert(const QString &text, const QString &expression, int regular)
{
    if (expression.isEmpty())
        return text;
    if (!regular) {
        QString out = text;
        out.remove(expression, Qt::CaseSensitive);
        return out;
    }
    const QRegularExpression re(expression, QRegularExpression::CaseInsensitiveOption | kLineOptions);
    if (!re.isValid())
        return text;
    return removeMatches(text, re);
}

// Positions of code points: index i of the result is where the i-th character starts.
QList<qsizetype> characterStarts(const QString &text)
{
    QList<qsizetype> starts;
    starts.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate())
            continue;
        starts.append(i);
    }
    return starts;
}

QString firstCharacters(const QString &text, const QList<qsizetype> &starts, qsizetype n)
{
    if (n <= 0)
        return {};
    if (n >= starts.size())
        return text;
    return text.left(starts.at(n));
}

QString lastCharacters(const QString &text, const QList<qsizetype> &starts, qsizetype n)
{
    if (n <= 0)
        return {};
    if (n >= starts.size())
        return text;
    return text.mid(starts.at(starts.size() - n));
}

qsizetype wholePart(double value)
{
    if (!(value > 0))
        return 0;
    if (value > double(std::numeric_limits<qsizetype>::max() / 2))
        return std::numeric_limits<qsizetype>::max() / 2;
    return qsizetype(std::floor(value));
}
} // namespace

QString getHandleText(const QString &text, int op, int ahead, int behind, const QString &expression1,
                      const QString &expression2, int regular)
{
    QString out = textTrimTool(text, op);
    out = deleteBothEndsLine(out, ahead, behind);
    return cleanTextAdvertisement(out, expression1, expression2, regular);
}

QString textTrimTool(const QString &text, int op)
{
    switch (op) {
    case 1:
        return removeMatches(text, blankLines());
    case 2:
        return removeMatches(text, leadingBlanks());
    case 3:
        return removeMatches(text, leadingWhiteSpace());
    case 4:
        return indentLines(text);
    case 5:
        return doubleLineBreaks(text);
    case 6:
        return doubleLineBreaks(indentLines(text));
    default:
        return text;
    }
}

QString deleteBothEndsLine(const QString &text, int ahead, int behind)
{
    ahead = qMax(ahead, 0);
    behind = qMax(behind, 0);
    QStringList lines = splitLines(text);
    if (lines.size() <= qsizetype(ahead) + qsizetype(behind))
        return {};
    for (qsizetype i = 0, cut = 0; cut < ahead && i < lines.size();) {
        if (isBlankLine(lines.at(i))) {
            ++i;
        } else {
            lines.removeAt(i);
            ++cut;
        }
    }
    for (qsizetype i = lines.size() - 1, cut = 0; cut < behind && i >= 0; --i) {
        if (!isBlankLine(lines.at(i))) {
            lines.removeAt(i);
            ++cut;
        }
    }
    return lines.join(u'\n');
}

QString cleanTextAdvertisement(const QString &text, const QString &expression1, const QString &expression2,
                               int regular)
{
    QString out = removeAdvert(text, expression1, regular);
    return removeAdvert(out, expression2, regular);
}

QString interceptText(const QString &text, int count, int model, double ratio, const QString &spacer)
{
    const QList<qsizetype> starts = characterStarts(text);
    if (starts.size() <= count)
        return text;
    if (model == 0)
        return firstCharacters(text, starts, wholePart(count * ratio)) + spacer;
    if (model == 1)
        return spacer + lastCharacters(text, starts, wholePart(count * ratio));
    const qsizetype m = wholePart(count * ratio / 2);
    return firstCharacters(text, starts, m) + spacer + lastCharacters(text, starts, m);
}

QString convertB2Q(const QString &ustring)
{
    QString out = ustring;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u == 0x20)
            c = QChar(0x3000);
        else if (u >= 0x21 && u <= 0x7e)
            c = QChar(char16_t(u + 0xfee0));
    }
    return out;
}

QString getTextIndex(qint64 index, qint64 count, const QString &fill)
{
    const QString number = QString::number(index);
    const qsizetype missing = QString::number(count).size() - number.size();
    if (missing <= 0)
        return number;
    return fill.repeated(missing) + number;
}

} // namespace tess
