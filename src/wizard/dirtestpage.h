#pragma once
// Page 2 of the wizard: the chapters the contents test found, the book row first.

#include "capture/contents.h"

#include <QWidget>

class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace tess::wizard {

class DirTestPage final : public QWidget {
    Q_OBJECT
public:
    DirTestPage(QWidget *parent = nullptr);

    // Replaces the list: the book row, then the chapters; the first chapter selected.
    void setChapters(const QString &book, const ChapterHyperlinks &chapters);
    // The selected row's link and name ("" for none or the book row).
    QString selectedLink() const;
    // The link of the chapter listed after the selected one ("" for the last).
    QString linkAfterSelected() const;
    QString selectedName() const;

    QTreeWidget *ctrl_list = nullptr;
    QMenu *ctrl_menu = nullptr;
    QLabel *ctrl_note = nullptr;

signals:
    // The user chose a row: a left button release, or a key that moved the current row.
    void rowChosen();
    // A right button release on a chapter row (now selected), at a global position. On the book
    // row or below the rows the selection goes back to where it was and nothing is emitted.
    void menuRequested(const QPoint &globalPos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTreeWidgetItem *m_beforeRight = nullptr;
    QTreeWidgetItem *m_beforeKey = nullptr;
};

} // namespace tess::wizard
