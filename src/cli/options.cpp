#include "cli/options.h"

#include "capture/contentspage.h"
#include "cli/cli.h"
#include "capture/chineseconvert.h"
#include "capture/cover.h"
#include "storage/bookinfo.h"
#include "web/cssselector.h"
#include "web/fetch.h"
#include "web/tags.h"

#include <QFile>
#include <QFileInfo>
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

QList<QCommandLineOption> bookOptions()
{
    return {
        {QStringLiteral("author"), QStringLiteral("作者"), QStringLiteral("A")},
        {QStringLiteral("description"), QStringLiteral("简介"), QStringLiteral("T")},
        {QStringLiteral("cover"),
         QStringLiteral("封面：图片网址、图片文件，auto 为目录页的封面（无则生成封面），none 为无封面"),
         QStringLiteral("URL|FILE|auto|none")},
        {QStringLiteral("epub"), QStringLiteral("EPUB 版本 2 或 3"), QStringLiteral("2|3")},
        {QStringLiteral("headings"), QStringLiteral("每章开头加章节名（正文已以章节名开头时不重复）"),
         QStringLiteral("on|off")},
        {QStringLiteral("convert"), QStringLiteral("输出时简繁转换：none、s2t、t2s、s2tw、tw2s"), QStringLiteral("MODE")},
        {QStringLiteral("volume"), QStringLiteral("每卷章节数，0 为不分卷"), QStringLiteral("N")},
        {QStringLiteral("images"), QStringLiteral("保存插图"), QStringLiteral("on|off")},
    };
}

int applyBookOptions(const CommandLine &p, BookInfo &info, bool *changed)
{
    const BookInfo before = info;
    auto onOff = [&](const QString &name, bool &field) {
        if (!p.isSet(name))
            return true;
        const QString v = p.value(name).trimmed().toLower();
        if (v != QLatin1String("on") && v != QLatin1String("off")) {
            p.usageError(QStringLiteral("--%1 必须是 on 或 off，而不是“%2”").arg(name, p.value(name)));
            return false;
        }
        field = v == QLatin1String("on");
        return true;
    };
    if (p.isSet(QStringLiteral("author")))
        info.author = p.value(QStringLiteral("author")).trimmed();
    if (p.isSet(QStringLiteral("description")))
        info.description = p.value(QStringLiteral("description")).trimmed();
    if (p.isSet(QStringLiteral("cover"))) {
        const QString v = p.value(QStringLiteral("cover")).trimmed();
        if (v == STR_BOOK_NO_COVER) {
            info.cover = STR_BOOK_NO_COVER;
        } else if (v == QLatin1String("auto") || v.isEmpty()) {
            info.cover.clear();
        } else if (v.startsWith(QLatin1String("http://")) || v.startsWith(QLatin1String("https://"))) {
            info.cover.clear();
            info.coverUrl = v;
        } else {
            QFile file(v);
            if (!QFileInfo(v).isFile() || file.size() > INT_MAX_IMAGE_BYTES || !file.open(QIODevice::ReadOnly) ||
                imageTypeOfBytes(file.read(16)).mediaType.isEmpty())
                return failure(QStringLiteral("--cover：“%1”不是可读的 JPEG、PNG、GIF 或 WebP 图片（至多 %2 MiB）")
                                   .arg(v)
                                   .arg(INT_MAX_IMAGE_BYTES >> 20));
            info.cover = QFileInfo(v).absoluteFilePath();
        }
    }
    if (p.isSet(QStringLiteral("epub"))) {
        const QString v = p.value(QStringLiteral("epub")).trimmed();
        if (v != QLatin1String("2") && v != QLatin1String("3"))
            return p.usageError(QStringLiteral("--epub 必须是 2 或 3，而不是“%1”").arg(v));
        info.epubVersion = v.toInt();
    }
    if (!onOff(QStringLiteral("headings"), info.headings) || !onOff(QStringLiteral("images"), info.images))
        return Usage;
    if (p.isSet(QStringLiteral("convert"))) {
        QString v = p.value(QStringLiteral("convert")).trimmed().toLower();
        if (v == QLatin1String("none"))
            v.clear();
        if (!STRS_BOOK_CONVERSIONS.contains(v))
            return p.usageError(QStringLiteral("--convert 必须是 none、s2t、t2s、s2tw 或 tw2s，而不是“%1”")
                                  .arg(p.value(QStringLiteral("convert"))));
        QString reason;
        if (!chineseConversionAvailable(v, &reason))
            return failure(reason);
        info.convert = v;
    }
    if (p.isSet(QStringLiteral("volume"))) {
        int n = 0;
        if (!p.intOption(QStringLiteral("volume"), 0, 100000, 0, &n))
            return Usage;
        info.volumeSize = n;
    }
    if (changed)
        *changed = !(info == before);
    return -1;
}

// The page encoding and the selection rule, shared by the contents and the chapter command.
QList<QCommandLineOption> selectionOptions(const QString &valueHelp)
{
    return {
        {QStringLiteral("code"), QStringLiteral("页面编码，auto 为自动检测（默认）"), QStringLiteral("NAME"),
         QStringLiteral("auto")},
        {QStringLiteral("model"), QStringLiteral("选择模式 0-6（必需；6 为 CSS 选择器，写在 --value 中）"), QStringLiteral("N")},
        {QStringLiteral("tag"), QStringLiteral("标签名"), QStringLiteral("T")},
        {QStringLiteral("attr"), QStringLiteral("属性名"), QStringLiteral("A")},
        {QStringLiteral("value"), valueHelp, QStringLiteral("V")},
    };
}

QString selectorProblem(const QString &rule, int model, const QString &selector)
{
    if (model != INT_TAG_MODEL_CSS)
        return QString();
    const QString error = cssSelectorError(selector);
    return error.isEmpty() ? QString() : QStringLiteral("%1：%2").arg(rule, error);
}

} // namespace tess::cli
