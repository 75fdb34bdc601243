#pragma once
// Texts of a window that its widgets cannot show whole, as far as the widgets' fonts and the style
// tell: labels and buttons narrower than their text, entries of a list wider than its popup,
// line edits and combo boxes lower than their font (an underscore below the line is lost).

#include <QList>
#include <QString>

class QWidget;

namespace tess::test {

struct CutText {
    QString where; // the widget's class and object name, and its window's title
    QString text;
    int need = 0;  // pixels the text needs
    int room = 0;  // pixels the widget has for it
    QString describe() const;
};

// Every visible widget of `window` (and of its visible children) checked as above.
QList<CutText> cutTexts(const QWidget *window);

// One line per cut text, for a test's failure message.
QString describeAll(const QList<CutText> &cuts);

} // namespace tess::test
