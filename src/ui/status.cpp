#include "ui/status.h"

#include "ui/markup.h"

#include <QAbstractTextDocumentLayout>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextImageFormat>
#include <QUrl>

namespace tess {

namespace {

constexpr int kControlIdProperty = QTextFormat::UserProperty + 2;

// Keeps embedded controls on top of the placeholder they were inserted at, when the field
// scrolls or its layout changes.
class EmbeddedControls final : public QObject {
public:
    static constexpr const char *kName = "tessEmbeddedControls";

    explicit EmbeddedControls(QTextEdit *field) : QObject(field), m_field(field)
    {
        setObjectName(QLatin1String(kName));
        connect(field->document()->documentLayout(), &QAbstractTextDocumentLayout::update, this,
                &EmbeddedControls::place);
        connect(field->verticalScrollBar(), &QScrollBar::valueChanged, this, &EmbeddedControls::place);
        connect(field->horizontalScrollBar(), &QScrollBar::valueChanged, this, &EmbeddedControls::place);
    }

    static EmbeddedControls *of(QTextEdit *field)
    {
        // No meta-object of its own, so it is found by name.
        QObject *existing = field->findChild<QObject *>(QLatin1String(kName), Qt::FindDirectChildrenOnly);
        return existing ? static_cast<EmbeddedControls *>(existing) : new EmbeddedControls(field);
    }

    int add(QWidget *control)
    {
        control->setParent(m_field->viewport());
        m_controls.append(control);
        control->show();
        return int(m_controls.size()) - 1;
    }

    // Forget the controls of a content that was cleared.
    void clear()
    {
        for (const auto &c : std::as_const(m_controls)) {
            if (c)
                c->deleteLater();
        }
        m_controls.clear();
    }

    void place()
    {
        QTextDocument *doc = m_field->document();
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment frag = it.fragment();
                const QTextCharFormat f = frag.charFormat();
                if (!f.hasProperty(kControlIdProperty))
                    continue;
                const int id = f.intProperty(kControlIdProperty);
                if (id < 0 || id >= m_controls.size() || !m_controls[id])
                    continue;
                QTextCursor c(doc);
                c.setPosition(frag.position());
                const QRect r = m_field->cursorRect(c);
                QWidget *w = m_controls[id];
                // Centred on the line, as its placeholder is; a smaller font would sit low otherwise.
                w->move(r.left() + 1, r.center().y() - w->height() / 2 + 1);
            }
        }
    }

private:
    QTextEdit *m_field;
    QList<QPointer<QWidget>> m_controls;
};

void insertPicture(QTextCursor &cursor, const QPixmap &picture)
{
    QTextDocument *doc = cursor.document();
    static int serial = 0;
    const QUrl name(QStringLiteral("status-picture://%1").arg(++serial));
    doc->addResource(QTextDocument::ImageResource, name, picture.toImage());
    QTextImageFormat f;
    f.setName(name.toString());
    f.setWidth(picture.width());
    f.setHeight(picture.height());
    f.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    cursor.insertImage(f);
}

void insertControl(QTextEdit *field, QTextCursor &cursor, QWidget *control)
{
    auto *controls = EmbeddedControls::of(field);
    control->adjustSize();
    const QSize size = control->size();
    // A transparent image of the control's size keeps its place in the text.
    QImage blank(size, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    static int serial = 0;
    const QUrl name(QStringLiteral("status-control://%1").arg(++serial));
    field->document()->addResource(QTextDocument::ImageResource, name, blank);
    QTextImageFormat f;
    f.setName(name.toString());
    f.setWidth(size.width());
    f.setHeight(size.height());
    f.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    f.setProperty(kControlIdProperty, controls->add(control));
    cursor.insertImage(f);
    controls->place();
}

} // namespace

QTextCharFormat emphasisFormat(const QString &tag, const QTextCharFormat &base)
{
    QTextCharFormat f = base;
    if (tag == QLatin1String("Empha1"))
        f.setForeground(QColor(Qt::red));
    else if (tag == QLatin1String("Empha2"))
        f.setForeground(QColor(Qt::blue));
    if (!tag.isEmpty())
        f.setProperty(kTextTagProperty, tag);
    return f;
}

void insertEmphasisText(QTextCursor &cursor, const QString &text, bool acrossLines, const QTextCharFormat &base)
{
    for (const EmphasisRun &run : parseEmphasis(text, acrossLines))
        cursor.insertText(run.text, run.tag.isEmpty() ? base : emphasisFormat(run.tag, base));
}

void setStatusContent(QTextEdit *field, const QString &text, const QPixmap &picture, const QString &secondText,
                      QWidget *control, int clear)
{
    if (!field)
        return;
    field->setReadOnly(false);
    if (clear == 1) {
        EmbeddedControls::of(field)->clear();
        field->clear();
    }
    QTextCursor cursor(field->document());
    cursor.movePosition(QTextCursor::End);
    const QTextCharFormat base;
    insertEmphasisText(cursor, text, true, base);
    if (!picture.isNull()) {
        insertPicture(cursor, picture);
        insertEmphasisText(cursor, secondText, true, base);
    }
    if (control) {
        insertControl(field, cursor, control);
        insertEmphasisText(cursor, secondText, true, base);
    }
    field->setReadOnly(true);
}

QString statusPlainText(const QTextEdit *field)
{
    QString text = field->document()->toPlainText();
    return text;
}

QList<TaggedRun> statusRuns(const QTextEdit *field)
{
    QList<TaggedRun> runs;
    auto append = [&runs](const QString &text, const QString &tag, const QColor &color) {
        if (!runs.isEmpty() && runs.last().tag == tag)
            runs.last().text += text;
        else
            runs.append({text, tag, color});
    };
    const QTextDocument *doc = field->document();
    int pendingBreaks = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (block != doc->begin())
            ++pendingBreaks;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            const QString tag = f.stringProperty(kTextTagProperty);
            const QColor color = f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : QColor();
            // A line break belongs to a run that goes on after it; otherwise it is plain text.
            if (pendingBreaks > 0) {
                const QString breaks(pendingBreaks, QLatin1Char('\n'));
                if (!runs.isEmpty() && runs.last().tag == tag)
                    runs.last().text += breaks;
                else
                    append(breaks, QString(), QColor());
                pendingBreaks = 0;
            }
            append(frag.text(), tag, color);
        }
    }
    if (pendingBreaks > 0)
        append(QString(pendingBreaks, QLatin1Char('\n')), QString(), QColor());
    return runs;
}

QTextEdit *createStatusField(QWidget *parent)
{
    auto *field = new QTextEdit(parent);
    field->setObjectName(QStringLiteral("ctrl_textStatus"));
    field->setReadOnly(true);
    field->setFrameStyle(QFrame::Panel | QFrame::Raised);
    field->setLineWidth(2);
    field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont font = field->font();
    font.setPointSize(9);
    field->setFont(font);
    QPalette pal = field->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    field->setPalette(pal);
    field->document()->setDocumentMargin(3);
    const int line = QFontMetrics(font).lineSpacing();
    field->setFixedHeight(2 * line + 2 * 3 + 2 * field->frameWidth() + 2);
    return field;
}

} // namespace tess
