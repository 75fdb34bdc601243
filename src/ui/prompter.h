#pragma once
// Every question, error box, one-line input and file or folder chooser of the program goes
// through the current Prompter, so windows can be tested without a real dialog.
//
//   if (prompter().askYesNoCancel(this, title, text) == Answer::Cancel) return;
//
// Tests install a ScriptedPrompter (RAII: ScopedPrompter) that answers in order and records
// every call.

#include <QFileIconProvider>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <variant>

class QFileDialog;
class QWidget;

namespace tess {

enum class Answer { Yes, No, Cancel };

class Prompter {
public:
    virtual ~Prompter() = default;
    // Yes/No question: gives Yes or No (closing the box gives No).
    virtual Answer askYesNo(QWidget *parent, const QString &title, const QString &text) = 0;
    // Yes/No/Cancel question (closing the box gives Cancel).
    virtual Answer askYesNoCancel(QWidget *parent, const QString &title, const QString &text) = 0;
    // Error and information boxes with one OK button.
    virtual void showError(QWidget *parent, const QString &title, const QString &text) = 0;
    virtual void showInfo(QWidget *parent, const QString &title, const QString &text) = 0;
    // One-line input; nothing when cancelled.
    virtual std::optional<QString> getText(QWidget *parent, const QString &title, const QString &label,
                                           const QString &initial = QString()) = 0;
    // File choosers; "" when cancelled. `filter` as QFileDialog's ("文本文件 (*.txt)").
    virtual QString getOpenFileName(QWidget *parent, const QString &title, const QString &folder,
                                    const QString &filter = QString()) = 0;
    virtual QString getSaveFileName(QWidget *parent, const QString &title, const QString &initialPath,
                                    const QString &filter = QString()) = 0;
    // Folder chooser; "" when cancelled.
    virtual QString getExistingDirectory(QWidget *parent, const QString &title, const QString &folder) = 0;
};

// The Prompter in use (the Qt one unless a test installed another).
Prompter &prompter();
// Installs a Prompter (not owned); nullptr restores the Qt one.
void setPrompter(Prompter *p);

// Icons and type names of a file chooser's entries from the file's kind alone (folder, file,
// other), never from its contents: Qt's own provider reads a file to guess its type, and blocks
// for ever on a FIFO or /proc/kmsg typed into the file name field.
class StatOnlyIconProvider final : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo &info) const override;
    QString type(const QFileInfo &info) const override;
};

// A file chooser (not shown) at `start` with that icon provider; the choosers below use it.
std::unique_ptr<QFileDialog> makeFileDialog(QWidget *parent, const QString &title, const QString &start,
                                            const QString &filter);

// Real Qt dialogs; buttons read 是 / 否 / 取消.
class QtPrompter final : public Prompter {
public:
    Answer askYesNo(QWidget *parent, const QString &title, const QString &text) override;
    Answer askYesNoCancel(QWidget *parent, const QString &title, const QString &text) override;
    void showError(QWidget *parent, const QString &title, const QString &text) override;
    void showInfo(QWidget *parent, const QString &title, const QString &text) override;
    std::optional<QString> getText(QWidget *parent, const QString &title, const QString &label,
                                   const QString &initial) override;
    QString getOpenFileName(QWidget *parent, const QString &title, const QString &folder,
                            const QString &filter) override;
    QString getSaveFileName(QWidget *parent, const QString &title, const QString &initialPath,
                            const QString &filter) override;
    QString getExistingDirectory(QWidget *parent, const QString &title, const QString &folder) override;
};

// Test double: answers from a script, in order, and records every call.
//   ScriptedPrompter p{Answer::No, QStringLiteral("/tmp/out.txt")};
// Questions take the next Answer; getText and the choosers take the next QString (a missing
// script entry or std::nullopt answers "cancelled"). Boxes take no entry.
class ScriptedPrompter final : public Prompter {
public:
    enum class Kind { YesNo, YesNoCancel, Error, Info, Text, OpenFile, SaveFile, Folder };
    struct Call {
        Kind kind;
        QString title;
        QString text;   // question, message or input label
        QString detail; // initial text, folder or filter
    };
    using Entry = std::variant<Answer, QString, std::nullopt_t>;

    ScriptedPrompter() = default;
    ScriptedPrompter(std::initializer_list<Entry> script) : m_script(script) {}
    void push(const Entry &e) { m_script.append(e); }

    const QList<Call> &calls() const { return m_calls; }
    // Calls that found no script entry (or one of the wrong kind).
    int unanswered() const { return m_unanswered; }
    int remaining() const { return int(m_script.size()); }

    Answer askYesNo(QWidget *parent, const QString &title, const QString &text) override;
    Answer askYesNoCancel(QWidget *parent, const QString &title, const QString &text) override;
    void showError(QWidget *parent, const QString &title, const QString &text) override;
    void showInfo(QWidget *parent, const QString &title, const QString &text) override;
    std::optional<QString> getText(QWidget *parent, const QString &title, const QString &label,
                                   const QString &initial) override;
    QString getOpenFileName(QWidget *parent, const QString &title, const QString &folder,
                            const QString &filter) override;
    QString getSaveFileName(QWidget *parent, const QString &title, const QString &initialPath,
                            const QString &filter) override;
    QString getExistingDirectory(QWidget *parent, const QString &title, const QString &folder) override;

private:
    std::optional<Answer> nextAnswer();
    std::optional<QString> nextText();
    QList<Entry> m_script;
    QList<Call> m_calls;
    int m_unanswered = 0;
};

// Installs a Prompter for one scope.
class ScopedPrompter {
public:
    explicit ScopedPrompter(Prompter &p) { setPrompter(&p); }
    ~ScopedPrompter() { setPrompter(nullptr); }
    ScopedPrompter(const ScopedPrompter &) = delete;
    ScopedPrompter &operator=(const ScopedPrompter &) = delete;
};

} // namespace tess
