#include "cli/options.h"

#include "cli/cli.h"

namespace tess::cli {

// Reads a whole-number option; false (with a usage message written) when it is not one.
bool intOption(const QCommandLineParser &p, const QString &name, int low, int high, int fallback, int *value)
{
    if (!p.isSet(name)) {
        *value = fallback;
        return true;
    }
    bool ok = false;
    const int v = p.value(name).trimmed().toInt(&ok);
    if (!ok || v < low || v > high) {
        usageError(QStringLiteral("--%1 需要 %2 到 %3 之间的整数").arg(name).arg(low).arg(high));
        return false;
    }
    *value = v;
    return true;
}

// Parses the arguments; returns -1 to go on, otherwise the exit code (help shown or bad usage).
int parse(QCommandLineParser &p, const QStringList &arguments, int minPositional, int maxPositional)
{
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("显示本帮助"));
    p.addOption(help);
    if (!p.parse(arguments))
        return usageError(p.errorText());
    if (p.isSet(help)) {
        // The parser names the executable; the reader needs the subcommand too.
        QString text = p.helpText();
        const qsizetype end = text.indexOf(QLatin1String(" ["));
        if (text.startsWith(QLatin1String("Usage: ")) && end > 0)
            text.replace(0, end, QStringLiteral("用法: tessarine-cli ") + arguments.value(0));
        out(text);
        return Ok;
    }
    const qsizetype n = p.positionalArguments().size();
    if (n < minPositional || (maxPositional >= 0 && n > maxPositional))
        return usageError(
            QStringLiteral("wrong number of arguments; see '%1 --help'").arg(arguments.value(0)));
    return -1;
}

// The page encoding and the selection rule, shared by the contents and the chapter command.
QList<QCommandLineOption> selectionOptions(const QString &valueHelp)
{
    return {
        {QStringLiteral("code"), QStringLiteral("页面编码，auto 为自动检测（默认）"), QStringLiteral("NAME"),
         QStringLiteral("auto")},
        {QStringLiteral("model"), QStringLiteral("选择模式 0-5"), QStringLiteral("N")},
        {QStringLiteral("tag"), QStringLiteral("标签名"), QStringLiteral("T")},
        {QStringLiteral("attr"), QStringLiteral("属性名"), QStringLiteral("A")},
        {QStringLiteral("value"), valueHelp, QStringLiteral("V")},
    };
}

} // namespace tess::cli
