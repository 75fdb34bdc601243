// The commands of the run window: its output settings, the chapter list's actions, the reset
// and closing.

#include "run/taskstart.h"

#include "base/constants.h"
#include "base/programfolder.h"
#include "run/runbook.h"
#include "storage/bookinfo.h"
#include "storage/database.h"
#include "ui/bookform.h"
#include "ui/desktop.h"
#include "ui/prompter.h"

#include <QApplication>
#include <QLabel>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTreeWidget>

namespace tess {

// ---------------------------------------------------------------- output settings

void TaskStart::onBrowseSavePath()
{
    const QString current = ctrl_entrySavePath->text();
    // A typed path may end in a separator; the folder to create is then the last named one.
    const QFileInfo info(current.trimmed().isEmpty() ? current : QDir::cleanPath(QDir::fromNativeSeparators(current)));
    QString start;
    if (!current.trimmed().isEmpty() && info.isDir()) {
        start = current;
    } else if (!current.trimmed().isEmpty() && QFileInfo(info.absolutePath()).isDir()) {
        const Answer answer = prompter().askYesNo(
            this, QStringLiteral("创建文件夹"),
            QStringLiteral("“%1”文件夹不存在，是否要创建？\n下载时文件夹不存在会自动创建，此处可设定为其他路径。建议将保存位置设在空文件夹上")
                .arg(info.fileName()));
        if (answer == Answer::Yes && QDir(info.absolutePath()).mkdir(info.fileName()))
            start = info.absoluteFilePath();
        else
            start = info.absolutePath();
    } else {
        start = programPath(STR_DOWNLOAD_DIR);
    }
    const QString chosen = prompter().getExistingDirectory(this, QStringLiteral("指定存放位置"), start);
    if (!chosen.isEmpty())
        ctrl_entrySavePath->setText(QDir::toNativeSeparators(chosen));
}

void TaskStart::onSelectSaveModel(int model)
{
    if (model == 6 || model == 7) {
        bool fallBack = false;
        const auto check = [&](const QString &relative, const QString &what) {
            if (QFileInfo::exists(dataPath(relative)))
                return;
            prompter().showError(this, QStringLiteral("保存输出模式"),
                                 QStringLiteral("%1\n%2\n建议重新下本软件，关于中有下载地址！").arg(what, relative));
            fallBack = true;
        };
        check(STR_HTML_TEMPLATE_PATH, QStringLiteral("生成电子书的模板文件丢失，无法生成 epub 电子书！"));
        check(STR_CSS_TEMPLATE_PATH, QStringLiteral("生成电子书的风格样式文件丢失，无法生成 epub 电子书！"));
        if (fallBack) {
            model = 0;
            m_loading = true;
            ctrl_comboSaveModel->setCurrentIndex(0);
            m_loading = false;
        }
    }
    m_scheduler.setSaveModel(model);
}

// ---------------------------------------------------------------- chapter actions

void TaskStart::selectOpeartionAction(int action)
{
    const QTreeWidgetItem *item = ctrl_treeChapters->currentItem();
    if (!item)
        return;
    const QString url = item->text(ColUrl);
    if (action == 1) {
        setClipboard(url);
        setProgressLine(QStringLiteral("已将链接复制到@1剪切板@1中！@2%1@2").arg(url));
    } else if (action == 0) {
        if (openWebFromUrl(url))
            setProgressLine(QStringLiteral("已在@1默认浏览器@1中打开链接：@2%1@2").arg(url));
        else
            setProgressLine(browserFailedMessage(url));
    } else {
        const QString path = QDir(m_scheduler.savePath()).filePath(item->text(ColFile));
        if (QFileInfo(path).isFile()) {
            if (openFileRelationApp(path))
                setProgressLine(QStringLiteral("已打开文本文件：@2%1@2").arg(path));
            else
                setProgressLine(QStringLiteral("@1未能启动@1打开文本文件的程序，可复制后手动打开：@2%1@2").arg(path));
        } else {
            setProgressLine(QStringLiteral("未能打开文件：@2%1@2，可能是章节@2未下载@2或是已@2被删除@2！").arg(path));
        }
    }
}

void TaskStart::onImplementCommand(QTreeWidgetItem *item, int column)
{
    if (!item)
        return;
    ctrl_treeChapters->setCurrentItem(item);
    if (column == ColName)
        selectOpeartionAction(1);
    else if (column == ColUrl)
        selectOpeartionAction(0);
    else
        selectOpeartionAction(2);
}

// ---------------------------------------------------------------- reset and closing

void TaskStart::onRecapture()
{
    const Answer answer = prompter().askYesNoCancel(
        this, QStringLiteral("任务重新下载"),
        QStringLiteral("重新下载将覆盖原已下载的章节内容，是否重新下载？\n【是】先删除原已下载的章节文件；\n"
                       "【否】不删除章节文件，只进行覆盖；\n【取消】放弃本次操作。"));
    if (answer == Answer::Cancel)
        return;
    m_scheduler.recaptureBook(answer == Answer::Yes);
}

void TaskStart::onClose()
{
    if (m_finished)
        return;
    if (m_scheduler.isClose())
        return; // already closing
    if (!m_scheduler.isOK() && !m_scheduler.see()) {
        const Answer answer = prompter().askYesNoCancel(
            this, QStringLiteral("放弃下载"),
            QStringLiteral("确定要放弃本次下载操作？\n任务已存在数据库，放弃后仍可在主窗口中打开本窗口继续下载！"));
        if (answer != Answer::Yes)
            return;
        m_scheduler.confirmClose();
        updateControls();
        if (m_scheduler.isRecapture() && refreshTasks)
            refreshTasks({m_taskId});
        return;
    }
    m_scheduler.closeNow();
}

void TaskStart::onEditBookInfo()
{
    const std::optional<BookInfo> edited = askBook(this, m_scheduler.book());
    if (!edited)
        return;
    if (!writeBookInfo(m_taskId, *edited)) {
        prompter().showError(this, QStringLiteral("书籍与输出选项"),
                             QStringLiteral("无法写入任务数据库，书籍信息未保存。"));
        return;
    }
    m_scheduler.setBook(*edited);
    ctrl_labelBook->setFullText(bookSummary(*edited));
}

void TaskStart::onRewriteOutput()
{
    // The output settings as the window shows them, as a pass would store them.
    if (!setDatabFromSQL(QStringLiteral("UPDATE CaptureTask SET saveModel = ?, code = ? WHERE id = ?"),
                         {m_scheduler.saveModel(), m_scheduler.code(), m_taskId}, STR_TASK_DB)) {
        setProgressLine(QStringLiteral("@1无法写入任务数据库@1，输出文件未重新生成。"));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RunOutput result;
    QString error;
    const bool ok = rewriteTaskOutput(m_taskId, result, error);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        setProgressLine(error);
        return;
    }
    setProgressLine(result.message + (error.isEmpty() ? QString() : u' ' + error) + QStringLiteral(" @2%1@2").arg(result.path));
}

} // namespace tess
