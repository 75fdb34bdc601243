#include "wizard/dirtestpage.h"

#include "ui/images.h"
#include "ui/listhelpers.h"
#include "wizard/pagehelpers.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tess::wizard {

DirTestPage::DirTestPage(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *group = optionalGroup(QStringLiteral("目录页规则测试结果"), this);
    auto *groupLayout = new QVBoxLayout(group);
    ctrl_list = new QTreeWidget(group);
    groupLayout->addWidget(ctrl_list);
    layout->addWidget(group, 1);
    ctrl_note = stepNote(QStringLiteral("第三步：目录页规则检测结果。第1行为书籍名称，显示“未命名书籍”表示书名规则不正确；"
                                        "第2行起为捕获到的章节。选中一章节作为章节页测试页，再按【下一步】。"), this);
    layout->addWidget(ctrl_note);
    ctrl_menu = new QMenu(this);
    ctrl_list->viewport()->installEventFilter(this);
    ctrl_list->installEventFilter(this);
}

void DirTestPage::setChapters(const QString &book, const ChapterHyperlinks &chapters)
{
    m_beforeRight = nullptr;
    m_beforeKey = nullptr;
    ctrl_list->clear();
    const QIcon bookIcon = loadIcon(QStringLiteral("book.png"));
    const QIcon textIcon = loadIcon(QStringLiteral("text.png"));
    auto *bookRow = new QTreeWidgetItem(ctrl_list, {QStringLiteral(" ") + book, QString(), QString()});
    bookRow->setIcon(0, bookIcon);
    alignRow(ctrl_list, bookRow);
    QList<QTreeWidgetItem *> rows;
    for (qsizetype i = 0; i < chapters.links.size(); ++i) {
        const QString name = i < chapters.names.size() ? chapters.names.at(i).trimmed() : QString();
        auto *row = new QTreeWidgetItem({name, QString::number(i + 1), chapters.links.at(i)});
        row->setIcon(0, textIcon);
        rows.append(row);
    }
    ctrl_list->addTopLevelItems(rows);
    for (QTreeWidgetItem *row : std::as_const(rows))
        alignRow(ctrl_list, row);
    if (ctrl_list->topLevelItemCount() > 1)
        ctrl_list->setCurrentItem(ctrl_list->topLevelItem(1));
    showInterlacedStyle(ctrl_list);
}

QString DirTestPage::selectedLink() const
{
    QTreeWidgetItem *item = ctrl_list->currentItem();
    return item && ctrl_list->indexOfTopLevelItem(item) > 0 ? item->text(2) : QString();
}

QString DirTestPage::linkAfterSelected() const
{
    QTreeWidgetItem *item = ctrl_list->currentItem();
    const int index = item ? ctrl_list->indexOfTopLevelItem(item) : -1;
    if (index <= 0 || index + 1 >= ctrl_list->topLevelItemCount())
        return QString();
    return ctrl_list->topLevelItem(index + 1)->text(2);
}

QString DirTestPage::selectedName() const
{
    QTreeWidgetItem *item = ctrl_list->currentItem();
    return item && ctrl_list->indexOfTopLevelItem(item) > 0 ? item->text(0) : QString();
}

bool DirTestPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ctrl_list) {
        // A key that moved the current row chose it, as a click would.
        if (event->type() == QEvent::KeyPress)
            m_beforeKey = ctrl_list->currentItem();
        else if (event->type() == QEvent::KeyRelease && ctrl_list->currentItem() != m_beforeKey) {
            m_beforeKey = ctrl_list->currentItem();
            emit rowChosen();
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched != ctrl_list->viewport())
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton)
        m_beforeRight = ctrl_list->currentItem();
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            emit rowChosen();
        } else if (mouse->button() == Qt::RightButton) {
            QTreeWidgetItem *item = ctrl_list->itemAt(mouse->position().toPoint());
            if (item && ctrl_list->indexOfTopLevelItem(item) > 0) {
                ctrl_list->setCurrentItem(item);
                emit menuRequested(mouse->globalPosition().toPoint());
            } else if (m_beforeRight) {
                ctrl_list->setCurrentItem(m_beforeRight);
            }
            m_beforeRight = nullptr;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tess::wizard
