#pragma once
// The book information and output options of a task as a form: the chapter list editor, the run
// window and (options only) the settings dialog show it. What it edits is a BookInfo; storing it
// is the caller's.

#include "storage/bookinfo.h"

#include <QDialog>
#include <QLabel>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace tess {

class BookForm final : public QWidget {
    Q_OBJECT
public:
    // With `withInfo` the group "书籍信息" (author, description, category, status, cover) stands
    // above the group "电子书与输出".
    BookForm(QWidget *parent, bool withInfo);

    void setInfo(const BookInfo &info);
    // The edited information; fields the form does not show keep the value given to setInfo.
    BookInfo info() const;
    // "" when the options are usable, otherwise what is wrong with them.
    QString problem() const;

    // Cover choices of ctrl_comboCover.
    enum CoverChoice { CoverAuto = 0, CoverFile = 1, CoverNone = 2 };
    // Asks for a cover file (the prompter's file chooser) and takes it.
    void onPickCover();

    QLineEdit *ctrl_entryAuthor = nullptr;
    QLineEdit *ctrl_entryCategory = nullptr;
    QLineEdit *ctrl_entryStatus = nullptr;
    QPlainTextEdit *ctrl_textDescription = nullptr;
    QComboBox *ctrl_comboCover = nullptr;
    QLineEdit *ctrl_entryCover = nullptr;
    QPushButton *ctrl_btnCover = nullptr;
    QComboBox *ctrl_comboEpub = nullptr;
    QCheckBox *ctrl_checkHeadings = nullptr;
    QComboBox *ctrl_comboConvert = nullptr;
    QSpinBox *ctrl_spinVolume = nullptr;
    QCheckBox *ctrl_checkImages = nullptr;

private:
    void showCoverChoice();

    bool m_withInfo;
    BookInfo m_info;
};

// The form in a dialog with OK and Cancel. `info` is changed only when the user accepts.
class BookDialog final : public QDialog {
    Q_OBJECT
public:
    BookDialog(QWidget *parent, const QString &title, const BookInfo &info, bool withInfo = true);
    BookInfo info() const { return m_form->info(); }
    BookForm *form() const { return m_form; }
    void accept() override;

private:
    BookForm *m_form;
};

// A one-line label that ends in "…" where its text is wider than the label (the whole text is
// its tooltip).
class ElidedLabel final : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent) : QLabel(parent) { setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); }
    void setFullText(const QString &text);
    QString fullText() const { return m_text; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_text;
};

// A line for the window showing the book: "作者：… · 仙侠 · EPUB 3 · 章节标题 · 繁→简".
QString bookSummary(const BookInfo &info);

} // namespace tess
