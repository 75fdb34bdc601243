#include "cli/options.h"

#include "capture/contentspage.h"
#include "cli/cli.h"
#include "web/fetch.h"

#include <QRegularExpression>

namespace tess::cli {

namespace {

const QString kHelpName = QStringLiteral("help");

// "-h, --help" or "--code NAME".
QString optionSyntax(const QCommandLineOption &option)
{
    QStringList names;
    for (const QString &name : option.names())
        names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    QString text = names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty())
        text += u' ' + option.valueName();
    return text;
}

// Rows of two columns, the second one aligned.
QString columns(const QList<QPair<QString, QString>> &rows)
{
    qsizetype width = 0;
    for (const auto &row : rows)
        width = qMax(width, row.first.size());
    QString text;
    for (const auto &row : rows)
        text += QStringLiteral("  ") + row.first.leftJustified(width + 2) + row.second + u'\n';
    return text;
}

} // namespace

CommandLine::CommandLine(const QString &command, const QString &description)
    : m_command(command), m_description(description)
{
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
}

void CommandLine::addPositional(const QString &name, const QString &description, const QString &syntax)
{
    m_positionals.append({name, description, syntax.isEmpty() ? name : syntax});
    m_parser.addPositionalArgument(name, description, syntax);
}

void CommandLine::addOption(const QCommandLineOption &option)
{
    m_options.append(option);
    m_parser.addOption(option);
}

void CommandLine::addOptions(const QList<QCommandLineOption> &options)
{
    for (const QCommandLineOption &option : options)
        addOption(option);
}

void CommandLine::addJsonOption(const QString &description)
{
    addOption({QStringLiteral("json"), QStringLiteral("以 JSON 输出：") + description});
}

QString CommandLine::helpText() const
{
    QString usage = QStringLiteral("用法：tessarine-cli %1 [选项]").arg(m_command);
    for (const Positional &p : m_positionals)
        usage += u' ' + p.syntax;
    QString text = usage + u'\n';
    if (!m_description.isEmpty())
        text += m_description + u'\n';
    if (!m_positionals.isEmpty()) {
        QList<QPair<QString, QString>> rows;
        for (const Positional &p : m_positionals)
            rows.append({p.name, p.description});
        text += QStringLiteral("\n参数：\n") + columns(rows);
    }
    QList<QPair<QString, QString>> rows;
    for (const QCommandLineOption &o : m_options) {
        QString description = o.description();
        if (!o.defaultValues().isEmpty() && !description.contains(QStringLiteral("默认")))
            description += QStringLiteral("（默认 %1）").arg(o.defaultValues().join(u','));
        rows.append({optionSyntax(o), description});
    }
    rows.append({QStringLiteral("-h, --help"), QStringLiteral("显示本帮助")});
    text += QStringLiteral("\n选项：\n") + columns(rows);
    return text;
}

int CommandLine::usageError(const QString &reason) const
{
    return cli::usageError(QStringLiteral("%1（tessarine-cli %2 --help 显示用法）").arg(reason, m_command));
}

int CommandLine::parse(const QStringList &arguments, int minPositional, int maxPositional)
{
    const QCommandLineOption help({QStringLiteral("h"), kHelpName}, QStringLiteral("显示本帮助"));
    m_parser.addOption(help);
    if (!m_parser.parse(arguments)) {
        if (const QStringList unknown = m_parser.unknownOptionNames(); !unknown.isEmpty()) {
            const QString name = unknown.first();
            return usageError(QStringLiteral("未知选项 %1%2")
                                  .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name));
        }
        // The parser's other complaints, in the words of the rest: an option that needs a value
        // came last without one, or a switch was given one ("--json=yes").
        for (qsizetype i = 1; i < arguments.size() && arguments[i] != QLatin1String("--"); ++i) {
            const QString &arg = arguments[i];
            if (!arg.startsWith(u'-'))
                continue;
            const QString written = arg.section(u'=', 0, 0);
            const QString name = QString(written).remove(QRegularExpression(QStringLiteral("^--?")));
            for (const QCommandLineOption &o : std::as_const(m_options)) {
                if (!o.names().contains(name))
                    continue;
                if (o.valueName().isEmpty() && arg.contains(u'='))
                    return usageError(QStringLiteral("选项 %1 不带值").arg(written));
                if (!o.valueName().isEmpty() && !arg.contains(u'=') && i + 1 == arguments.size())
                    return usageError(QStringLiteral("选项 %1 后面需要一个值（%2）").arg(written, o.valueName()));
            }
        }
        return usageError(m_parser.errorText());
    }
    if (m_parser.isSet(help)) {
        out(helpText());
        return Ok;
    }
    const qsizetype n = m_parser.positionalArguments().size();
    if (n < minPositional || (maxPositional >= 0 && n > maxPositional)) {
        QStringList names;
        for (const Positional &p : m_positionals)
            names << p.syntax;
        const QString wanted = names.isEmpty() ? QStringLiteral("不接受参数") : QStringLiteral("的参数是 ") + names.join(u' ');
        return usageError(QStringLiteral("%1 %2，给出了 %3 个").arg(m_command, wanted).arg(n));
    }
    return -1;
}

bool CommandLine::intOption(const QString &name, int low, int high, int fallback, int *value) const
{
    if (!m_parser.isSet(name)) {
        *value = fallback;
        return true;
    }
    bool ok = false;
    const int v = m_parser.value(name).trimmed().toInt(&ok);
    if (!ok || v < low || v > high) {
        usageError(QStringLiteral("--%1 需要 %2 到 %3 之间的整数，而不是“%4”").arg(name).arg(low).arg(high).arg(m_parser.value(name)));
        return false;
    }
    *value = v;
    return true;
}

bool CommandLine::codeOption(const QString &name, bool allowAuto, QString *value) const
{
    const QString code = m_parser.value(name).trimmed();
    if ((allowAuto && isAutoCode(code)) || (!m_parser.isSet(name) && code.isEmpty()) || isKnownEncoding(code)) {
        *value = code;
        return true;
    }
    usageError(QStringLiteral("--%1：未知的编码“%2”（例如 UTF-8、GBK、GB18030、BIG5%3）")
                   .arg(name, code, allowAuto ? QStringLiteral("，或 auto 自动检测") : QString()));
    return false;
}

QList<QCommandLineOption> selectionOptions(const QString &valueHelp)
{
    return {
        {QStringLiteral("code"), QStringLiteral("页面编码，auto 为自动检测（默认）"), QStringLiteral("NAME"),
         QStringLiteral("auto")},
        {QStringLiteral("model"), QStringLiteral("选择模式 0-5（必需）"), QStringLiteral("N")},
        {QStringLiteral("tag"), QStringLiteral("标签名"), QStringLiteral("T")},
        {QStringLiteral("attr"), QStringLiteral("属性名"), QStringLiteral("A")},
        {QStringLiteral("value"), valueHelp, QStringLiteral("V")},
    };
}

} // namespace tess::cli
