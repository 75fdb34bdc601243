#pragma once
// How controls look beyond the style: text colours that hold only while a control is enabled.

#include <QString>

class QComboBox;
class QWidget;

namespace tess {

// A style sheet for widgets of `type` ("QPushButton") that draws their text in `colour` while
// they are enabled; disabled they keep the style's grey text, so a control that does nothing
// looks like one. `rest` holds further declarations for every state ("border: none;").
QString enabledTextColourSheet(const QString &type, const QString &colour, const QString &rest = QString());

// Gives `widget` that style sheet for its own class name.
void setEnabledTextColour(QWidget *widget, const QString &colour, const QString &rest = QString());

// Makes the open list of `box` at least as wide as its widest entry, now and whenever entries
// are added or changed, so that no entry is shortened with "…" (two entries that differ only in
// their middle would read alike).
void fitPopupToEntries(QComboBox *box);
// The same for every combo box of `window`.
void fitPopupsToEntries(QWidget *window);

} // namespace tess
