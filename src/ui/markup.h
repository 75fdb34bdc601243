#pragma once
// Text rules every window shares: emphasis markers, display width, tooltip size, list search.
// None of this needs a widget, so it is tested on its own.

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

namespace tess {

// One piece of a message: plain (tag empty) or emphasised ("Empha1" red, "Empha2" blue).
struct EmphasisRun {
    QString text;
    QString tag;
    bool operator==(const EmphasisRun &) const = default;
};

// Splits a message at its "@1…@1" and "@2…@2" pairs. Pairs do not nest; a marker without a later
// partner of its kind stays literal. With `acrossLines` a pair may enclose line breaks (status
// fields); without it a pair must open and close on one line (tooltips).
QList<EmphasisRun> parseEmphasis(const QString &text, bool acrossLines = true);

// Whether a character counts 2 in the display width: CJK ideographs and anything outside
// printable ASCII.
bool isChinese(QChar c);
// Display width of a text: printable ASCII counts 1, every other character 2.
int getTextRealLen(const QString &text);

// Size of a tooltip window for a text, from character counts: 6 px per display-width unit of
// the widest line (markers removed), 2 px per marker, 12 px per line, plus the border.
QSize tipSize(const QString &text);

// True for an empty text, or one of blanks only.
bool isBlankStr(const QString &text);

// Indexes (ascending) of the entries that contain `expression`: a plain substring, or with
// `regular` a regular expression in multi-line mode; `ignoreCase` as it says. An invalid
// expression matches nothing.
QList<int> listSearchText(const QStringList &entries, const QString &expression, int regular = 0,
                          int ignoreCase = 1);

} // namespace tess
