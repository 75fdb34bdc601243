#pragma once
// Chinese numerals of chapter numbers, both ways.

#include <QString>
#include <optional>

namespace tess {

// The value of a Chinese numeral ("一百零五", "二〇二二", "壹佰贰拾叁"), or nothing when it cannot
// be read.
std::optional<qint64> chineseNumeralValue(const QString &strChinese);

// The value of a Chinese numeral in decimal digits, or the text unchanged when it cannot be read.
QString convertChinese2digit(const QString &strChinese);

// A whole number (0 or more) in Chinese numerals: ordinary ones with intModel 1, capital ones
// otherwise. 10 is written 一十.
QString convertDigit2Chinese(qint64 data, int intModel = 1);

} // namespace tess
