#include "tasks/numerals.h"

#include <limits>

#include <QStringList>

namespace tess {

namespace {

// Numerals that stand for more than this cannot be read: far beyond any chapter number, and the
// arithmetic stays clear of overflow.
constexpr qint64 kLargestValue = 999'999'999'999'999'999;


int digitValue(QChar c)
{
    static const QString digits[] = {
        QStringLiteral("零〇"), QStringLiteral("一壹"), QStringLiteral("二两贰"), QStringLiteral("三叁"),
        QStringLiteral("四肆"), QStringLiteral("五伍"), QStringLiteral("六陆"), QStringLiteral("七柒"),
        QStringLiteral("八捌"), QStringLiteral("九玖"),
    };
    for (int v = 0; v < 10; ++v) {
        if (digits[v].contains(c))
            return v;
    }
    return -1;
}

// The position of the first of the given unit characters, or -1.
qsizetype firstOf(const QString &text, const QString &units)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (units.contains(text.at(i)))
            return i;
    }
    return -1;
}

// One group below 万: "三千五百", "十一", or digit by digit "二〇二二".
std::optional<qint64> readGroup(const QString &group)
{
    if (group.isEmpty())
        return 0;
    qint64 sum = 0;
    struct Unit {
        QString chars;
        int value;
        bool needsDigit;
    };
    const Unit units[] = {
        {QStringLiteral("千仟"), 1000, true},
        {QStringLiteral("百佰"), 100, true},
        {QStringLiteral("十拾"), 10, false},
    };
    for (const Unit &u : units) {
        const qsizetype at = firstOf(group, u.chars);
        if (at < 0)
            continue;
        const int before = at > 0 ? digitValue(group.at(at - 1)) : -1;
        if (before < 0) {
            if (u.needsDigit)
                return std::nullopt;
            sum += u.value; // 十 alone is ten
        } else {
            sum += qint64(before) * u.value;
        }
    }
    const int last = digitValue(group.back());
    if (last >= 0)
        sum += last;
    if (group.size() > 1 && sum < 10) {
        qint64 value = 0;
        for (const QChar c : group) {
            const int d = digitValue(c);
            if (d < 0)
                return std::nullopt;
            if (value > (kLargestValue - d) / 10)
                return std::nullopt; // too long to be a chapter number
            value = value * 10 + d;
        }
        return value;
    }
    return sum;
}

} // namespace

std::optional<qint64> chineseNumeralValue(const QString &text)
{
    const qsizetype yi = text.lastIndexOf(u'亿');
    qsizetype wan = text.lastIndexOf(u'万');
    if (yi >= 0 && wan >= 0 && wan < yi)
        wan = -1; // that 万 belongs to the part before 亿
    if (yi >= 0) {
        const auto high = chineseNumeralValue(text.left(yi));
        if (!high)
            return std::nullopt;
        qint64 rest = 0;
        if (wan >= 0) {
            const auto mid = readGroup(text.mid(yi + 1, wan - yi - 1));
            const auto low = readGroup(text.mid(wan + 1));
            if (!mid || !low)
                return std::nullopt;
            rest = *mid * 10000 + *low;
        } else {
            const auto low = readGroup(text.mid(yi + 1));
            if (!low)
                return std::nullopt;
            rest = *low;
        }
        if (*high > (kLargestValue - rest) / 100000000)
            return std::nullopt;
        return *high * 100000000 + rest;
    }
    if (wan >= 0) {
        const auto high = readGroup(text.left(wan));
        const auto low = readGroup(text.mid(wan + 1));
        if (!high || !low || *high > (kLargestValue - *low) / 10000)
            return std::nullopt;
        return *high * 10000 + *low;
    }
    return readGroup(text);
}

QString convertChinese2digit(const QString &strChinese)
{
    const auto value = chineseNumeralValue(strChinese);
    return value ? QString::number(*value) : strChinese;
}

QString convertDigit2Chinese(qint64 data, int intModel)
{
    const bool capital = intModel != 1;
    const QString digits = capital ? QStringLiteral("零壹贰叁肆伍陆柒捌玖") : QStringLiteral("零一二三四五六七八九");
    const QString places[] = {QString(), capital ? QStringLiteral("拾") : QStringLiteral("十"),
                              capital ? QStringLiteral("佰") : QStringLiteral("百"),
                              capital ? QStringLiteral("仟") : QStringLiteral("千")};
    static const QString groupUnits[] = {QString(), QStringLiteral("万"), QStringLiteral("亿"), QStringLiteral("兆")};
    if (data < 0)
        data = data == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max() : -data;
    QString decimal = QString::number(data);
    // Groups of four digits from the right; the highest may be shorter.
    QStringList groups;
    while (!decimal.isEmpty()) {
        groups.prepend(decimal.right(4));
        decimal.chop(qMin<qsizetype>(4, decimal.size()));
    }
    // Beyond 兆 the highest groups stay together as one number of 兆.
    QString result;
    if (groups.size() > 4) {
        QString top;
        while (groups.size() > 3)
            top += groups.takeFirst();
        result = convertDigit2Chinese(top.toLongLong(), intModel) + groupUnits[3];
    }
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const QString &group = groups.at(g);
        const qsizetype unit = groups.size() - 1 - g;
        QString text;
        bool pendingZero = false;
        const qsizetype n = group.size();
        // Zeros at the low end are not written.
        qsizetype lastNonZero = n - 1;
        while (lastNonZero >= 0 && group.at(lastNonZero) == u'0')
            --lastNonZero;
        if (lastNonZero < 0) {
            // Only zeros: 零, and no group unit above the lowest group.
            result += digits.at(0);
            continue;
        }
        for (qsizetype i = 0; i <= lastNonZero; ++i) {
            const int d = group.at(i).digitValue();
            if (d == 0) {
                pendingZero = true;
                continue;
            }
            if (pendingZero)
                text += digits.at(0);
            pendingZero = false;
            text += digits.at(d) + places[n - 1 - i];
        }
        result += text + groupUnits[unit];
    }
    // Runs of 零 from neighbouring groups collapse into one; one at the end goes.
    while (result.contains(QString(2, digits.at(0))))
        result.replace(QString(2, digits.at(0)), QString(digits.at(0)));
    while (result.size() > 1 && result.endsWith(digits.at(0)))
        result.chop(1);
    return result;
}

} // namespace tess
