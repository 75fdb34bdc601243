#include "dialogs/about.h"

#include "base/constants.h"
#include "base/programfolder.h"
#include "buildconfig.h"
#include "ui/desktop.h"
#include "ui/images.h"

#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

namespace tess {

namespace {

QFont songti(int points, bool bold = false)
{
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

QLabel *label(QWidget *parent, const QString &text, const QFont &font, int x, int y, int height)
{
    auto *l = new QLabel(text, parent);
    l->setFont(font);
    l->adjustSize();
    l->setGeometry(x, y, l->sizeHint().width() + 4, height);
    return l;
}

} // namespace

about::about(QWidget *parent) : QDialog(parent)
{
    setModal(true);
    setWindowTitle(QStringLiteral("关于..."));
    setFixedSize(550, 350);
    if (parent) {
        const QPoint topLeft = parent->frameGeometry().topLeft();
        move(topLeft.x() + 50, topLeft.y() + 20);
    } else {
        move(0, 0);
    }
    initUI();
    setImage();
    fillNote();
}

QString about::downloadUrl() { return QStringLiteral(TESSARINE_DOWNLOAD_URL); }
QString about::accessCode() { return QStringLiteral(TESSARINE_ACCESS_CODE); }

void about::initUI()
{
    ctrl_logo = new QLabel(this);
    ctrl_logo->setGeometry(30, 10, 80, 80);
    ctrl_logo->setAlignment(Qt::AlignCenter);

    label(this, STR_SOFTWARE_NAME, songti(14, true), 220, 18, 29);
    ctrl_version = label(this, QStringLiteral("版本号：%1").arg(STR_VERSION_NUMBER), songti(11), 245, 55, 23);
    ctrl_version->setStyleSheet(QStringLiteral("color: #C000C0;"));
    label(this, STR_PUBLICATION_DATE, songti(9), 420, 80, 23);

    auto *frame = new QGroupBox(QStringLiteral("支持作者"), this);
    frame->setFont(songti(9));
    frame->setGeometry(14, 95, 520, 200);
    // Positions inside the frame are measured from below its title.
    auto *inside = new QWidget(frame);
    inside->setGeometry(1, 20, 518, 178);

    ctrl_qrcode = new QLabel(inside);
    ctrl_qrcode->setGeometry(2, 18 - 18, 140, 140);
    ctrl_qrcode->setAlignment(Qt::AlignCenter);

    ctrl_note = new QTextEdit(inside);
    ctrl_note->setObjectName(QStringLiteral("ctrl_note"));
    ctrl_note->setGeometry(142, 1 - 1, 366, 170);
    ctrl_note->setReadOnly(true);
    ctrl_note->setFont(songti(9));
    ctrl_note->setStyleSheet(QStringLiteral("QTextEdit { background: #FFFFEE; }"));
    ctrl_note->viewport()->setMouseTracking(true);
    ctrl_note->viewport()->setCursor(Qt::IBeamCursor);
    ctrl_note->viewport()->installEventFilter(this);

    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setFont(songti(9));
    close->setGeometry(230, 305, 77, 30);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void about::setImage()
{
    setWindowIcon(programIcon());
    // Decoded in memory: no temporary file is written.
    ctrl_logo->setPixmap(programLogo());
    ctrl_qrcode->setPixmap(programQrCode());
}

void about::fillNote()
{
    QTextCursor c(ctrl_note->document());
    QTextCharFormat plain;
    plain.setFont(songti(9));
    QTextCharFormat red = plain;
    red.setForeground(QColor(Qt::red));
    QTextCharFormat link = plain;
    link.setForeground(QColor(Qt::blue));
    link.setFontUnderline(true);
    link.setAnchor(true);
    link.setAnchorHref(downloadUrl());

    c.insertText(QStringLiteral("    软件说明。\n\n"), plain);
    c.insertText(QStringLiteral("    如觉得本软件对您有帮助，可微信扫左侧二维码捐赠，捐赠为自愿行为，不强求！\n\n"), plain);
    c.insertText(QStringLiteral("    本软件为免费软件，捐赠以否均不影响正常使用！捐赠目的"), plain);
    c.insertText(QStringLiteral("仅为了给家人证明爱好编程不是坏毛病，一样能获得回报"), red);
    c.insertText(QStringLiteral("！^_^\n\n"), plain);
    c.insertText(QStringLiteral("    本人其他的主要作品：文本批量转码工具、图片批量改名工具、简易记账本等小软件，"
                                "均为免费软件。本软件的最新版也可以从下方链接获得！\n"),
                 plain);
    c.insertText(QStringLiteral("    下载地址："), plain);
    c.insertText(downloadUrl(), link);
    c.insertText(QStringLiteral(" 密码:%1\n").arg(accessCode()), plain);
    // Where this copy keeps its databases and downloads (beside the program, or the user's own
    // data folder when the program is installed).
    c.insertText(QStringLiteral("\n    %1\n").arg(programFolderDescription().replace(u'\n', QStringLiteral("\n    "))), plain);
    ctrl_note->moveCursor(QTextCursor::Start);
}

bool about::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ctrl_note->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const auto *m = static_cast<QMouseEvent *>(event);
            const bool onLink = !ctrl_note->anchorAt(m->position().toPoint()).isEmpty();
            ctrl_note->viewport()->setCursor(onLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto *m = static_cast<QMouseEvent *>(event);
            const QString href = ctrl_note->anchorAt(m->position().toPoint());
            if (m->button() == Qt::LeftButton && !href.isEmpty())
                openWebFromUrl(href);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void about::showWindow(QWidget *parent)
{
    about window(parent);
    window.exec();
}

} // namespace tess
