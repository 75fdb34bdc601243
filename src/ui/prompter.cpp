#include "ui/prompter.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace tess {

namespace {
Prompter *g_current = nullptr;

Answer ask(QWidget *parent, const QString &title, const QString &text, bool withCancel)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
    auto *no = box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
    QPushButton *cancel = withCancel ? box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole) : nullptr;
    box.setEscapeButton(withCancel ? static_cast<QAbstractButton *>(cancel) : no);
    box.exec();
    const QAbstractButton *clicked = box.clickedButton();
    if (withCancel && (clicked == cancel || clicked == nullptr))
        return Answer::Cancel;
    if (clicked == no || clicked == nullptr)
        return Answer::No;
    return clicked == cancel ? Answer::Cancel : Answer::Yes;
}

} // namespace

Prompter &prompter()
{
    static QtPrompter qt;
    return g_current ? *g_current : qt;
}

void setPrompter(Prompter *p) { g_current = p; }

Answer QtPrompter::askYesNo(QWidget *parent, const QString &title, const QString &text)
{
    return ask(parent, title, text, false);
}

Answer QtPrompter::askYesNoCancel(QWidget *parent, const QString &title, const QString &text)
{
    return ask(parent, title, text, true);
}

void QtPrompter::showError(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::NoButton, parent);
    box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.exec();
}

void QtPrompter::showInfo(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::NoButton, parent);
    box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.exec();
}

std::optional<QString> QtPrompter::getText(QWidget *parent, const QString &title, const QString &label,
                                           const QString &initial)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

QIcon StatOnlyIconProvider::icon(const QFileInfo &info) const
{
    if (info.isDir())
        return icon(QAbstractFileIconProvider::Folder);
    return icon(QAbstractFileIconProvider::File);
}

QString StatOnlyIconProvider::type(const QFileInfo &info) const
{
    if (info.isDir())
        return QStringLiteral("文件夹");
    if (!info.isFile())
        return QStringLiteral("特殊文件");
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? QStringLiteral("文件") : QStringLiteral("%1 文件").arg(suffix.toUpper());
}

std::unique_ptr<QFileDialog> makeFileDialog(QWidget *parent, const QString &title, const QString &start,
                                            const QString &filter)
{
    auto dialog = std::make_unique<QFileDialog>(parent, title, start, filter);
    auto *icons = new StatOnlyIconProvider;
    dialog->setIconProvider(icons);
    // The dialog does not own its icon provider.
    QObject::connect(dialog.get(), &QObject::destroyed, [icons] { delete icons; });
    return dialog;
}

namespace {

QString chosen(QFileDialog &dialog)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

} // namespace

QString QtPrompter::getOpenFileName(QWidget *parent, const QString &title, const QString &folder,
                                    const QString &filter)
{
    const std::unique_ptr<QFileDialog> dialog = makeFileDialog(parent, title, folder, filter);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    return chosen(*dialog);
}

QString QtPrompter::getSaveFileName(QWidget *parent, const QString &title, const QString &initialPath,
                                    const QString &filter)
{
    const std::unique_ptr<QFileDialog> dialog = makeFileDialog(parent, title, initialPath, filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    return chosen(*dialog);
}

QString QtPrompter::getExistingDirectory(QWidget *parent, const QString &title, const QString &folder)
{
    const std::unique_ptr<QFileDialog> dialog = makeFileDialog(parent, title, folder, QString());
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    return chosen(*dialog);
}

std::optional<Answer> ScriptedPrompter::nextAnswer()
{
    if (m_script.isEmpty() || !std::holds_alternative<Answer>(m_script.first())) {
        ++m_unanswered;
        return std::nullopt;
    }
    return std::get<Answer>(m_script.takeFirst());
}

std::optional<QString> ScriptedPrompter::nextText()
{
    if (m_script.isEmpty()) {
        ++m_unanswered;
        return std::nullopt;
    }
    if (std::holds_alternative<std::nullopt_t>(m_script.first())) {
        m_script.removeFirst();
        return std::nullopt;
    }
    if (!std::holds_alternative<QString>(m_script.first())) {
        ++m_unanswered;
        return std::nullopt;
    }
    return std::get<QString>(m_script.takeFirst());
}

Answer ScriptedPrompter::askYesNo(QWidget *, const QString &title, const QString &text)
{
    m_calls.append({Kind::YesNo, title, text, {}});
    const auto a = nextAnswer();
    return a && *a == Answer::Yes ? Answer::Yes : Answer::No;
}

Answer ScriptedPrompter::askYesNoCancel(QWidget *, const QString &title, const QString &text)
{
    m_calls.append({Kind::YesNoCancel, title, text, {}});
    return nextAnswer().value_or(Answer::Cancel);
}

void ScriptedPrompter::showError(QWidget *, const QString &title, const QString &text)
{
    m_calls.append({Kind::Error, title, text, {}});
}

void ScriptedPrompter::showInfo(QWidget *, const QString &title, const QString &text)
{
    m_calls.append({Kind::Info, title, text, {}});
}

std::optional<QString> ScriptedPrompter::getText(QWidget *, const QString &title, const QString &label,
                                                 const QString &initial)
{
    m_calls.append({Kind::Text, title, label, initial});
    return nextText();
}

QString ScriptedPrompter::getOpenFileName(QWidget *, const QString &title, const QString &folder,
                                          const QString &filter)
{
    m_calls.append({Kind::OpenFile, title, filter, folder});
    return nextText().value_or(QString());
}

QString ScriptedPrompter::getSaveFileName(QWidget *, const QString &title, const QString &initialPath,
                                          const QString &filter)
{
    m_calls.append({Kind::SaveFile, title, filter, initialPath});
    return nextText().value_or(QString());
}

QString ScriptedPrompter::getExistingDirectory(QWidget *, const QString &title, const QString &folder)
{
    m_calls.append({Kind::Folder, title, QString(), folder});
    return nextText().value_or(QString());
}

} // namespace tess
