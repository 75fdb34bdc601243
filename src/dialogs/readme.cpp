#include "dialogs/readme.h"

#include "base/constants.h"
#include "base/programfolder.h"
#include "dialogs/helpmarkup.h"
#include "ui/images.h"
#include "ui/prompter.h"
#include "ui/status.h"
#include "web/fetch.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cstdio>

namespace tess {

namespace {

QString helpFile(const QString &name) { return dataPath(STR_HELP_DIR + QLatin1Char('/') + name); }

// Colour names as the toolkit knows them, or "#" and six hexadecimal digits.
bool validColor(const QString &value)
{
    if (value.startsWith(QLatin1Char('#')))
        return value.size() == 7 && QColor::isValidColorName(value);
    return QColor::isValidColorName(value);
}

} // namespace

readme::readme(QWidget *parent, int help) : QDialog(parent), m_help(help)
{
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(m_help ? QStringLiteral("“%1”说明").arg(STR_SOFTWARE_NAME)
                          : QStringLiteral("“%1帮助信息").arg(STR_SOFTWARE_NAME));
    setWindowIcon(programIcon());
    resize(INT_WINDOW_WIDTH, INT_WINDOW_HEIGHT);
    setMinimumSize(INT_WINDOW_WIDTH, INT_WINDOW_HEIGHT);
    if (parent) {
        if (const QScreen *screen = parent->screen() ? parent->screen() : QGuiApplication::primaryScreen()) {
            const QRect area = screen->geometry();
            move(area.left() + (area.width() - INT_WINDOW_WIDTH) / 2, area.top() + (area.height() - INT_WINDOW_HEIGHT) / 2);
        }
    } else {
        move(500, 100);
    }
    initUI();
}

void readme::initUI()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    ctrl_text = new QTextEdit(this);
    ctrl_text->setObjectName(QStringLiteral("ctrl_text"));
    ctrl_text->setReadOnly(true);
    ctrl_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ctrl_text->verticalScrollBar()->setFixedWidth(16);
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(11);
    ctrl_text->setFont(font);
    ctrl_text->document()->setDefaultFont(font);
    ctrl_text->setStyleSheet(QStringLiteral("QTextEdit { background: #FFFFEE; }"));
    ctrl_text->installEventFilter(this);
    layout->addWidget(ctrl_text, 1);
    if (!m_help) {
        auto *row = new QHBoxLayout;
        ctrl_chkNoMore = new QCheckBox(QStringLiteral("不再显示本窗口"), this);
        auto *close = new QPushButton(QStringLiteral("关闭"), this);
        close->setMinimumWidth(QFontMetrics(close->font()).horizontalAdvance(QLatin1Char('0')) * 10 + 16);
        close->setAutoDefault(false);
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
        row->addStretch(1);
        row->addWidget(ctrl_chkNoMore);
        row->addSpacing(16);
        row->addWidget(close);
        row->addSpacing(8);
        layout->addLayout(row);
    }
}

QString readme::filePath() const { return helpFile(m_help ? STR_HELP_FILENAME : STR_README_FILENAME); }

void readme::showContent()
{
    const QString content = getTextfileContent(filePath());
    ctrl_text->setReadOnly(false);
    ctrl_text->clear();
    QTextCursor cursor(ctrl_text->document());
    QTextCharFormat areaFormat;
    areaFormat.setFontFamilies({QStringLiteral("宋体")});
    areaFormat.setFontPointSize(11);
    areaFormat.setForeground(QColor(Qt::black));
    int number = 0;
    for (const HelpNode &node : parseHelpMarkup(content)) {
        ++number;
        const QString text = restoreHelpTags(node.text);
        if (!node.element) {
            cursor.insertText(text, areaFormat);
            continue;
        }
        const HelpFormat f = helpFormat(node);
        if (!f.sizeValid || !validColor(f.color)) {
            std::fprintf(stderr, "%s\n", QStringLiteral("颜色设置出错：%1").arg(f.color).toLocal8Bit().constData());
            cursor.insertText(text, areaFormat);
            continue;
        }
        QTextCharFormat format;
        format.setFontFamilies({f.family});
        format.setFontPointSize(f.size);
        format.setFontWeight(f.bold ? QFont::Bold : QFont::Normal);
        format.setForeground(QColor(f.color));
        format.setProperty(kTextTagProperty, QStringLiteral("TAG%1").arg(number));
        cursor.insertText(text, format);
    }
    ctrl_text->setReadOnly(true);
    ctrl_text->moveCursor(QTextCursor::Start);
}

void readme::show()
{
    if (!m_help) {
        if (!QFileInfo::exists(filePath())) {
            QDialog::done(QDialog::Rejected);
            return;
        }
    } else if (!QFileInfo::exists(filePath())) {
        prompter().showError(parentWidget(), QStringLiteral("帮助信息"),
                             QStringLiteral("未能找到“%1”文件，无法打开帮助信息！").arg(QDir::toNativeSeparators(filePath())));
        QDialog::done(QDialog::Rejected);
        return;
    }
    showContent();
    exec();
}

void readme::showWindow(QWidget *parent, int help)
{
    readme window(parent, help);
    window.show();
}

void readme::done(int result)
{
    if (!m_help && ctrl_chkNoMore && ctrl_chkNoMore->isChecked()) {
        const QString from = helpFile(STR_README_FILENAME);
        const QString to = helpFile(STR_EMREAD_FILENAME);
        if (QFileInfo::exists(from)) {
            if (QFileInfo::exists(to))
                QFile::remove(to);
            if (!QFile::rename(from, to))
                std::fprintf(stderr, "%s\n", QStringLiteral("无法重命名：%1").arg(from).toLocal8Bit().constData());
        }
    }
    QDialog::done(result);
}

void readme::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        showContent();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool readme::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ctrl_text && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() == Qt::NoModifier && key->key() == Qt::Key_F5) {
            showContent();
            return true;
        }
        if (key->modifiers() == Qt::NoModifier && key->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tess
