// Subcommands for addresses and pages: resolve, domain, fetch.

#include "cli/cli.h"
#include "web/fetch.h"
#include "web/url.h"

#include <QCommandLineParser>

namespace tess::cli {

namespace {

// Parses a subcommand's arguments; false with `exitCode` set when the command should end now
// (help shown, or a usage error reported).
bool parseArguments(QCommandLineParser &parser, const QStringList &arguments, int positionals, int &exitCode)
{
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("显示帮助"));
    parser.addOption(help);
    if (!parser.parse(arguments)) {
        exitCode = usageError(parser.errorText());
        return false;
    }
    if (parser.isSet(help)) {
        out(parser.helpText());
        exitCode = Ok;
        return false;
    }
    const qsizetype given = parser.positionalArguments().size();
    if (given != positionals) {
        exitCode = usageError(QStringLiteral("%1 needs %2 argument(s), got %3")
                                  .arg(arguments.value(0))
                                  .arg(positionals)
                                  .arg(given));
        return false;
    }
    return true;
}

int resolveCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("LINK"), QStringLiteral("页面上的链接"));
    parser.addPositionalArgument(QStringLiteral("BASE"), QStringLiteral("页面的地址"));
    int code = Ok;
    if (!parseArguments(parser, arguments, 2, code))
        return code;
    const QStringList p = parser.positionalArguments();
    out(getWholeURL(p[0], p[1]) + u'\n');
    return Ok;
}

int domainCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("URL"), QStringLiteral("地址"));
    const QCommandLineOption hostOnly(QStringLiteral("host-only"), QStringLiteral("只输出主机名，不带协议"));
    parser.addOption(hostOnly);
    int code = Ok;
    if (!parseArguments(parser, arguments, 1, code))
        return code;
    out(getDomainFromeUrl(parser.positionalArguments().first(), parser.isSet(hostOnly) ? 0 : 1) + u'\n');
    return Ok;
}

int fetchCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("URL"), QStringLiteral("网页地址"));
    const QCommandLineOption codeOption(QStringLiteral("code"), QStringLiteral("网页编码（auto：自动检测）"),
                                        QStringLiteral("NAME"), QStringLiteral("auto"));
    const QCommandLineOption timeoutOption(QStringLiteral("timeout"), QStringLiteral("超时秒数"),
                                           QStringLiteral("S"), QStringLiteral("15"));
    const QCommandLineOption tryOption(QStringLiteral("try"), QStringLiteral("失败后重试次数"),
                                       QStringLiteral("N"), QStringLiteral("3"));
    const QCommandLineOption squeezeOption(QStringLiteral("del-blank"), QStringLiteral("删除标签之间的空白"));
    parser.addOptions({codeOption, timeoutOption, tryOption, squeezeOption});
    int code = Ok;
    if (!parseArguments(parser, arguments, 1, code))
        return code;
    bool ok = false;
    const int timeout = parser.value(timeoutOption).toInt(&ok);
    if (!ok || timeout < 1)
        return usageError(QStringLiteral("--timeout 需要大于 0 的整数秒数"));
    const int tries = parser.value(tryOption).toInt(&ok);
    if (!ok || tries < 0)
        return usageError(QStringLiteral("--try 需要 0 或更大的整数"));
    const QString url = parser.positionalArguments().first();

    const OptionalResponse res = getHtmlRequests(url, timeout, tries);
    if (!res)
        return failure(QStringLiteral("%1 没有应答").arg(url));
    QString encoding = parser.value(codeOption);
    if (encoding.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0)
        encoding = getSiteCode(res);
    err(QStringLiteral("HTTP %1，编码 %2\n").arg(res->status).arg(encoding));
    out(getHtmlContent(*res, parser.isSet(squeezeOption) ? 1 : 0, encoding));
    return Ok;
}

} // namespace

TESS_CLI_COMMAND("resolve", "resolve LINK BASE：把页面上的链接变成完整地址", resolveCommand);
TESS_CLI_COMMAND("domain", "domain URL [--host-only]：地址的协议和主机名", domainCommand);
TESS_CLI_COMMAND("fetch", "fetch URL [--code NAME|auto] [--timeout S] [--try N]：下载并解码网页",
                 fetchCommand);

} // namespace tess::cli
