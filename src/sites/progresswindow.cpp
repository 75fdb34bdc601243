#include "sites/progresswindow.h"

#include "sites/exchange.h"
#include "ui/prompter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tess {

namespace {
constexpr int kWidth = 352;
constexpr int kHeight = 77;
} // namespace

progressWindow::progressWindow(const QString &strTitle, int count_, QWidget *parent) : QDialog(parent), count(count_)
{
    setWindowTitle(strTitle);
    setFixedSize(kWidth, kHeight);
    setWindowModality(Qt::ApplicationModal);
    if (parent) {
        const QRect over = parent->frameGeometry();
        move(over.x() + (over.width() - kWidth) / 2, over.y() + (over.height() - kHeight) / 2);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 4);
    layout->setSpacing(2);
    ctrl_label = new QLabel(this);
    ctrl_label->setObjectName(QStringLiteral("ctrl_label"));
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(11);
    ctrl_label->setFont(font);
    ctrl_label->setStyleSheet(QStringLiteral("color: purple;"));
    ctrl_label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    layout->addWidget(ctrl_label, 1);
    ctrl_bar = new QProgressBar(this);
    ctrl_bar->setRange(0, INT_PROGRESSBAR_MAX);
    ctrl_bar->setValue(0);
    ctrl_bar->setTextVisible(false);
    ctrl_bar->setFixedHeight(14);
    layout->addWidget(ctrl_bar);
    ctrl_cancel = new QPushButton(QStringLiteral("  取消  "), this);
    ctrl_cancel->setAutoDefault(false);
    layout->addWidget(ctrl_cancel, 0, Qt::AlignHCenter);
    connect(ctrl_cancel, &QPushButton::clicked, this, &progressWindow::OnCancel);
}

void progressWindow::progressUpdate1(int index, const QString &strText)
{
    if (!isGo)
        return;
    ctrl_bar->setValue(count > 0 ? int(double(index) / count * INT_PROGRESSBAR_MAX) : 0);
    if (!strText.isEmpty())
        ctrl_label->setText(progressText(index, count, strText));
    QApplication::processEvents();
}

bool progressWindow::askToStop()
{
    if (!isGo || !isShow)
        return false;
    if (prompter().askYesNo(this, QStringLiteral("操作中止"), QStringLiteral("是否中止当前操作?")) != Answer::Yes)
        return false;
    isGo = false;
    return true;
}

void progressWindow::OnCancel()
{
    if (askToStop())
        finish();
}

void progressWindow::finish()
{
    if (!isShow)
        return;
    isShow = false;
    m_finishing = true;
    close();
}

void progressWindow::closeEvent(QCloseEvent *event)
{
    if (m_finishing) {
        event->accept();
        return;
    }
    // The window's close button asks like "取消" and closes the window on Yes.
    if (!askToStop()) {
        event->ignore();
        return;
    }
    isShow = false;
    event->accept();
}

void progressWindow::reject()
{
    // Escape, while the operation goes on.
    if (isShow && isGo)
        OnCancel();
}

} // namespace tess
