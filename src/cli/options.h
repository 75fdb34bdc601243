#pragma once
// Option handling shared by the subcommands of tessarine-cli: one parser, one help layout and
// one wording of usage errors for every command.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

namespace tess {
struct BookInfo;
}

namespace tess::cli {

// A subcommand's options and arguments. Its help (`COMMAND --help`) lists exactly what the
// parser accepts:
//
//   用法：tessarine-cli toc [选项] URL
//   按目录规则列出书名与章节链接
//
//   参数：
//     URL             目录页地址
//
//   选项：
//     --code NAME     页面编码，auto 为自动检测（默认）
//     -h, --help      显示本帮助
class CommandLine {
public:
    // `command` as typed after tessarine-cli ("toc", "sites export").
    CommandLine(const QString &command, const QString &description);

    void addPositional(const QString &name, const QString &description, const QString &syntax = QString());
    void addOption(const QCommandLineOption &option);
    void addOptions(const QList<QCommandLineOption> &options);
    // Adds the common --json option with what the output looks like.
    void addJsonOption(const QString &description);

    // Parses the arguments (the subcommand's name first, as argv[0]); returns -1 to go on,
    // otherwise the exit code: the help shown (0) or a usage error written (2). A negative
    // maxPositional allows any number from minPositional on.
    int parse(const QStringList &arguments, int minPositional, int maxPositional);

    QString helpText() const;
    const QString &command() const { return m_command; }

    bool isSet(const QString &name) const { return m_parser.isSet(name); }
    QString value(const QString &name) const { return m_parser.value(name); }
    QStringList positionalArguments() const { return m_parser.positionalArguments(); }
    bool json() const { return m_parser.isSet(QStringLiteral("json")); }

    // Reads a whole-number option; false (with a usage message written) when it is not one in range.
    bool intOption(const QString &name, int low, int high, int fallback, int *value) const;
    // A text encoding option: the value, or nothing (with a usage message written) when the
    // program cannot decode that encoding. "auto" (and nothing) passes when `allowAuto`.
    bool codeOption(const QString &name, bool allowAuto, QString *value) const;

    // A usage error of this command, with where to read the usage.
    int usageError(const QString &reason) const;

private:
    struct Positional {
        QString name, description, syntax;
    };
    QString m_command;
    QString m_description;
    QList<Positional> m_positionals;
    QList<QCommandLineOption> m_options;
    QCommandLineParser m_parser;
};

// The book information and output options of `book`, `add` and `output`: --author,
// --description, --cover URL|FILE|auto|none, --epub 2|3, --headings on|off,
// --convert none|s2t|t2s|s2tw|tw2s, --volume N, --images on|off.
QList<QCommandLineOption> bookOptions();
// Sets in `info` what the options give; -1 to go on, otherwise the exit code of a usage error
// (its message written). True in `changed` when an option was given.
int applyBookOptions(const CommandLine &p, BookInfo &info, bool *changed = nullptr);

// The page encoding and the selection rule, shared by the contents and the chapter command.
QList<QCommandLineOption> selectionOptions(const QString &valueHelp);

// What is wrong with a rule's CSS selector, `rule` naming the rule ("目录规则"): "" when the model
// is not the selector's or the selector parses.
QString selectorProblem(const QString &rule, int model, const QString &selector);

} // namespace tess::cli
