// The list commands of the chapter list editor: moves, deletion, selection, renaming, the title
// search, de-duplication and numbering.

#include "tasks/createtask.h"

#include "ui/listhelpers.h"
#include "ui/prompter.h"
#include "ui/status.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeWidget>

namespace tess {

QStringList createTask::names() const
{
    QStringList list;
    for (int i = 0; i < ctrl_treeChapters->topLevelItemCount(); ++i)
        list.append(ctrl_treeChapters->topLevelItem(i)->text(1));
    return list;
}

void createTask::setNames(const QStringList &list)
{
    for (int i = 0; i < ctrl_treeChapters->topLevelItemCount() && i < list.size(); ++i)
        ctrl_treeChapters->topLevelItem(i)->setText(1, list.at(i));
}

void createTask::resetIndexs()
{
    const int n = ctrl_treeChapters->topLevelItemCount();
    const QStringList positions = chapterPositions(n);
    for (int i = 0; i < n; ++i)
        ctrl_treeChapters->topLevelItem(i)->setText(0, u' ' + positions.at(i));
    showInterlacedStyle(ctrl_treeChapters);
    // The position column holds the icon and every digit of the row count.
    if (n > 0) {
        const int wanted = ctrl_treeChapters->fontMetrics().horizontalAdvance(u' ' + positions.last()) + 16 + 20;
        ctrl_treeChapters->setColumnWidth(0, qMax(20, wanted));
    }
}

void createTask::moved(int count, const QString &what)
{
    if (count == 0) {
        setStatus(QStringLiteral("请先选择要%1的章节！").arg(what));
        return;
    }
    resetIndexs();
    setStatus(QStringLiteral("所选的章节@1%1@1成功！").arg(what));
}

void createTask::onChapterMoveTop() { moved(moveTop(ctrl_treeChapters), QStringLiteral("置顶")); }
void createTask::onChapterMoveUp() { moved(moveUp(ctrl_treeChapters), QStringLiteral("上移")); }
void createTask::onChapterMoveDown() { moved(moveDown(ctrl_treeChapters), QStringLiteral("下移")); }
void createTask::onChapterMoveBottom() { moved(moveBottom(ctrl_treeChapters), QStringLiteral("置底")); }

void createTask::onDeleteChapters()
{
    const QList<int> selected = selectedRows(ctrl_treeChapters);
    if (selected.isEmpty()) {
        setStatus(QStringLiteral("请先选择要删除的章节！"));
        return;
    }
    if (prompter().askYesNoCancel(this, QStringLiteral("删除所选章节"),
                                  QStringLiteral("是否确定要删除当前选中的章节？\n当前选中 %1 个章节。").arg(selected.size())) !=
        Answer::Yes)
        return;
    const int removed = deleteTableItem(ctrl_treeChapters);
    resetIndexs();
    setStatus(QStringLiteral("已删除@1 %1 @1个选中的章节，目录剩余章节@2 %2 @2个！")
                  .arg(removed)
                  .arg(ctrl_treeChapters->topLevelItemCount()));
}

void createTask::selectAllChapters(bool all)
{
    if (ctrl_treeChapters->topLevelItemCount() == 0)
        return;
    if (all)
        ctrl_treeChapters->selectAll();
    else
        ctrl_treeChapters->clearSelection();
    m_isAllSelected = all;
    if (QToolButton *b = m_toolButtons.value(QStringLiteral("全选")))
        b->setText(all ? QStringLiteral("空选") : QStringLiteral("全选"));
}

void createTask::onAllSelectItem() { selectAllChapters(!m_isAllSelected); }

void createTask::onReverseSelectChapter()
{
    invertSelection(ctrl_treeChapters);
}

void createTask::onEditChapterName(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const QString old = item->text(1);
    const std::optional<QString> name =
        prompter().getText(this, QStringLiteral("修改章节名称"), QStringLiteral("章节名称"), old);
    if (!name || name->isEmpty())
        return;
    if (*name == old) {
        setStatus(QStringLiteral("修改的章节名称与原一样！！！"));
        return;
    }
    item->setText(1, *name);
    setStatus(QStringLiteral("已成功修改当前章节名称，原章节名称：@2%1@2").arg(old));
}

void createTask::onSearchChapterTitle()
{
    const QList<int> rows = nonChapterRows(names());
    if (rows.isEmpty()) {
        setStatus(nonChapterMessage(0));
        return;
    }
    ctrl_treeChapters->clearSelection();
    for (int row : rows)
        ctrl_treeChapters->topLevelItem(row)->setSelected(true);
    showInterlacedStyle(ctrl_treeChapters, rows);
    setStatus(nonChapterMessage(int(rows.size())));
}

void createTask::deleteRows(const QList<int> &rows)
{
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        delete ctrl_treeChapters->takeTopLevelItem(*it);
}

void createTask::onDeleteRepeatChapter()
{
    QStringList links;
    for (const ChapterRow &row : chapterRows())
        links.append(row.url);
    const QList<int> repeated = repeatedRows(links, false);
    setStatus(repeatedMessage(int(repeated.size()), false));
    if (repeated.isEmpty())
        return;
    deleteRows(repeated);
    resetIndexs();
}

void createTask::onDeleteRepeatChapterReverse()
{
    QStringList links;
    for (const ChapterRow &row : chapterRows())
        links.append(row.url);
    const QList<int> repeated = repeatedRows(links, true);
    setStatus(repeatedMessage(int(repeated.size()), true));
    if (repeated.isEmpty())
        return;
    deleteRows(repeated);
    resetIndexs();
}

void createTask::onAddChapterIndex()
{
    const std::optional<IndexFormat> format = askIndexFormat ? askIndexFormat(this) : std::nullopt;
    if (!format)
        return;
    const QStringList current = names();
    setNames(addChapterIndex(current, *format));
    setStatus(addedIndexMessage(int(current.size())));
}

void createTask::onConvertChapterIndex(int model)
{
    const ConvertedNames converted = convertChapterIndex(names(), model);
    setNames(converted.names);
    setStatus(convertedIndexMessage(converted.converted));
}

bool createTask::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != ctrl_treeChapters || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool ctrl = key->modifiers().testFlag(Qt::ControlModifier);
    QScrollBar *scroll = ctrl_treeChapters->verticalScrollBar();
    switch (key->key()) {
    case Qt::Key_Delete:
        onDeleteChapters();
        return true;
    case Qt::Key_Home:
        scroll->setValue(scroll->minimum()); // the view only, not the selection
        return true;
    case Qt::Key_End:
        scroll->setValue(scroll->maximum());
        return true;
    case Qt::Key_Escape:
        selectAllChapters(false);
        return true;
    case Qt::Key_F5:
        onResreshTask();
        return true;
    case Qt::Key_Up:
        if (ctrl) {
            onChapterMoveTop();
            return true;
        }
        break;
    case Qt::Key_Down:
        if (ctrl) {
            onChapterMoveBottom();
            return true;
        }
        break;
    case Qt::Key_A:
        if (ctrl) {
            selectAllChapters(true);
            return true;
        }
        break;
    case Qt::Key_I:
        if (ctrl) {
            onReverseSelectChapter();
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tess
