// Subcommands for addresses and pages: resolve, domain, fetch.

#include "capture/contentspage.h"
#include "cli/cli.h"
#include "cli/options.h"
#include "web/fetch.h"
#include "web/url.h"

namespace tess::cli {

namespace {

int resolveCommand(const QStringList &arguments)
{
    CommandLine p(QStringLiteral("resolve"), QStringLiteral("把页面上的链接变成完整地址"));
    p.addPositional(QStringLiteral("LINK"), QStringLiteral("页面上的链接"));
    p.addPositional(QStringLiteral("BASE"), QStringLiteral("页面的地址"));
    if (const int rc = p.parse(arguments, 2, 2); rc >= 0)
        return rc;
    const QStringList args = p.positionalArguments();
    out(getWholeURL(args[0], args[1]) + u'\n');
    return Ok;
}

int domainCommand(const QStringList &arguments)
{
    CommandLine p(QStringLiteral("domain"), QStringLiteral("地址的协议和主机名"));
    p.addPositional(QStringLiteral("URL"), QStringLiteral("地址"));
    p.addOption({QStringLiteral("host-only"), QStringLiteral("只输出主机名，不带协议")});
    if (const int rc = p.parse(arguments, 1, 1); rc >= 0)
        return rc;
    out(getDomainFromeUrl(p.positionalArguments().first(), p.isSet(QStringLiteral("host-only")) ? 0 : 1) + u'\n');
    return Ok;
}

int fetchCommand(const QStringList &arguments)
{
    CommandLine p(QStringLiteral("fetch"),
                  QStringLiteral("下载并解码网页：正文写到标准输出，状态与编码写到标准错误；HTTP 错误状态（400 以上）时正文照写，退出码为 1"));
    p.addPositional(QStringLiteral("URL"), QStringLiteral("网页地址"));
    p.addOptions({
        {QStringLiteral("code"), QStringLiteral("网页编码，auto 为自动检测（默认）"), QStringLiteral("NAME"),
         QStringLiteral("auto")},
        {QStringLiteral("timeout"), QStringLiteral("超时秒数"), QStringLiteral("S"), QStringLiteral("15")},
        {QStringLiteral("try"), QStringLiteral("失败后重试次数"), QStringLiteral("N"), QStringLiteral("3")},
        {QStringLiteral("del-blank"), QStringLiteral("删除标签之间的空白")},
    });
    if (const int rc = p.parse(arguments, 1, 1); rc >= 0)
        return rc;
    int timeout = 15, tries = 3;
    QString encoding;
    if (!p.intOption(QStringLiteral("timeout"), 1, 3600, 15, &timeout) || !p.intOption(QStringLiteral("try"), 0, 100, 3, &tries) ||
        !p.codeOption(QStringLiteral("code"), true, &encoding))
        return Usage;
    const QString url = p.positionalArguments().first();

    FetchFailure failed;
    const OptionalResponse res = getHtmlRequests(url, timeout, tries, &failed);
    if (!res)
        return failure(QStringLiteral("无法下载 %1：%2").arg(url, failed.error));
    if (isAutoCode(encoding))
        encoding = getSiteCode(res);
    err(QStringLiteral("HTTP %1，编码 %2\n").arg(res->status).arg(encoding));
    outRaw(getHtmlContent(*res, p.isSet(QStringLiteral("del-blank")) ? 1 : 0, encoding));
    if (!res->usable())
        return failure(QStringLiteral("%1 的应答是 HTTP %2").arg(url).arg(res->status));
    return Ok;
}

} // namespace

TESS_CLI_COMMAND("resolve", "把页面上的链接变成完整地址", resolveCommand);
TESS_CLI_COMMAND("domain", "地址的协议和主机名", domainCommand);
TESS_CLI_COMMAND("fetch", "下载并解码网页", fetchCommand);

} // namespace tess::cli
