#pragma once
// The status line that every window writes its results, refusals and hints into.

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QTextCharFormat>

class QTextEdit;
class QTextCursor;
class QWidget;

namespace tess {

// Property of a character format that carries the run's tag name ("Empha1", "Empha2", "TAG3").
inline constexpr int kTextTagProperty = QTextFormat::UserProperty + 1;

// The format of an emphasis tag: "Empha1" red, "Empha2" blue, on top of `base`.
QTextCharFormat emphasisFormat(const QString &tag, const QTextCharFormat &base = {});

// Appends a message with its emphasis at the cursor. `acrossLines` as in parseEmphasis.
void insertEmphasisText(QTextCursor &cursor, const QString &text, bool acrossLines = true,
                        const QTextCharFormat &base = {});

// Writes a message into a read-only text field. With clear = 1 the old content goes first;
// with 0 the message follows it on the same line. A picture, then `secondText`, and an embedded
// control, then `secondText`, follow when given. The control is made a child of the field and
// sits where it was inserted.
void setStatusContent(QTextEdit *field, const QString &text, const QPixmap &picture = QPixmap(),
                      const QString &secondText = QString(), QWidget *control = nullptr, int clear = 1);

// A status line as the main window and the source viewer show it: read-only, a raised panel in
// the button colour, a 9-point font, two lines high, without scroll bars.
QTextEdit *createStatusField(QWidget *parent);

// The field's text as plain text (pictures and controls as U+FFFC), for tests and status checks.
QString statusPlainText(const QTextEdit *field);

// The runs of the field's document with their tags, in order: adjacent characters with the same
// tag form one run. Pictures and controls appear as U+FFFC.
struct TaggedRun {
    QString text;
    QString tag;
    QColor color;
};
QList<TaggedRun> statusRuns(const QTextEdit *field);

} // namespace tess
