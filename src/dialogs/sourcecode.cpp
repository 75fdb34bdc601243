#include "dialogs/sourcecode.h"

#include "base/constants.h"
#include "web/cssselector.h"
#include "web/htmltree.h"
#include "web/ruleregex.h"
#include "web/tags.h"
#include "web/url.h"

#include <QRegularExpression>
#include <QVariant>

namespace tess {

const QStringList STRS_COMBOBOX_FONT_SIZE = {
    QStringLiteral("7"),  QStringLiteral("8"),  QStringLiteral("9"),  QStringLiteral("10"), QStringLiteral("11"),
    QStringLiteral("12"), QStringLiteral("13"), QStringLiteral("14"), QStringLiteral("16"), QStringLiteral("18"),
    QStringLiteral("20"), QStringLiteral("22"), QStringLiteral("24"),
};
const QStringList STRS_COMBOBOX_FIND_SELECT = {
    QStringLiteral("快速定位章节正文部分"),
    QStringLiteral("快速定位链接代码（目录常用）"),
    QStringLiteral("快速定位章节关键字"),
};
const QStringList STRS_TAGS_USELESS = {QStringLiteral("head"), QStringLiteral("script")};
const QStringList STRS_SOURCE_TAG_NAMES = {
    QStringLiteral("p"),     QStringLiteral("a"),      QStringLiteral("div"),  QStringLiteral("li"),
    QStringLiteral("ul"),    QStringLiteral("dd"),     QStringLiteral("span"), STR_TAG_HEADINGS,
    QStringLiteral("title"), QStringLiteral("script"), QStringLiteral("body"), QStringLiteral("table"),
    QStringLiteral("meta"),  QStringLiteral("link"),
};
const QStringList STRS_SOURCE_ATTRIBUTES = {
    QStringLiteral("id"),     QStringLiteral("class"), QStringLiteral("title"), QStringLiteral("name"),
    QStringLiteral("target"), QStringLiteral("style"), QStringLiteral("href"),
};

namespace {

constexpr auto kCommonFlags = QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption
                              | QRegularExpression::DotMatchesEverythingOption;

QRegularExpression viewerRegex(const QString &pattern, QRegularExpression::PatternOptions options = kCommonFlags)
{
    return ruleRegex(pattern, options, INT_SOURCE_REGEX_LIMIT);
}

// Characters (not UTF-16 units) of a stretch of text.
int characterCount(QStringView text)
{
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()))
            ++n;
    }
    return n;
}

// Every match from left to right without overlap. `ok` is false when the expression gave up on
// the way (too many steps).
QList<QRegularExpressionMatch> allMatches(const QString &text, const QRegularExpression &re, bool *ok)
{
    QList<QRegularExpressionMatch> matches;
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = re.globalMatch(text);
    while (it.hasNext()) {
        matches.append(it.next());
        last = matches.constLast().capturedEnd();
    }
    // The iteration ends quietly when matching fails with an error: search once more from the
    // last match to tell the end of the matches from an expression that gave up.
    *ok = re.match(text, last).isValid();
    return matches;
}

// `replacement` with \1, \2 ... standing for the groups of the match.
QString expand(const QString &replacement, const QRegularExpressionMatch &m)
{
    QString out;
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        if (replacement[i] == u'\\' && i + 1 < replacement.size() && replacement[i + 1].isDigit()) {
            out += m.captured(replacement[i + 1].digitValue());
            ++i;
        } else {
            out += replacement[i];
        }
    }
    return out;
}

// Replaces every match. When the expression gave up on the way the text stays as it was (`ok`
// false), so a command never leaves half its work done.
QString replaceAll(const QString &text, const QRegularExpression &re, const QString &replacement, bool *ok,
                   int *count = nullptr)
{
    const QList<QRegularExpressionMatch> matches = allMatches(text, re, ok);
    if (count)
        *count = *ok ? int(matches.size()) : 0;
    if (!*ok)
        return text;
    QString out;
    qsizetype last = 0;
    for (const QRegularExpressionMatch &m : matches) {
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += expand(replacement, m);
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

// A search that marks its matches and reports their count with `message(count)`.
template<typename Message>
SourceCommand markingSearch(const QString &text, const QString &patt, int regular, Message message)
{
    SourceCommand c;
    c.ran = true;
    c.text = text;
    const SearchMarks found = searchPatter(text, patt, regular);
    if (!found.valid)
        c.message = invalidExpressionMessage(patt);
    else if (found.gaveUp)
        c.message = expressionGaveUpMessage();
    else {
        c.marks = found.marks;
        c.message = message(int(found.marks.size()));
    }
    return c;
}

// The length of the text-run piece that starts at `i` (0 when none does): a character beyond
// Latin-1, a line break or paragraph tag, an entity, or an ASCII letter, digit, blank or one of
// -/:'",*. (letters and tags in either case). The pieces of textRunExpression, read by hand.
qsizetype textRunPiece(const QString &t, qsizetype i)
{
    const qsizetype n = t.size();
    const char16_t u = t[i].unicode();
    const auto lower = [&](qsizetype k) { return k < n ? QChar(t[k]).toLower().unicode() : char16_t(0); };
    if (u > 0xFF)
        return t[i].isHighSurrogate() && i + 1 < n && t[i + 1].isLowSurrogate() ? 2 : 1;
    if (u == u'<') {
        qsizetype k = i + 1;
        if (lower(k) == u'b' && lower(k + 1) == u'r') { // <br\s*/?>
            k += 2;
            while (k < n && (t[k].isSpace()))
                ++k;
            if (k < n && t[k] == u'/')
                ++k;
            return k < n && t[k] == u'>' ? k + 1 - i : 0;
        }
        if (k < n && t[k] == u'/') // </?p>
            ++k;
        return lower(k) == u'p' && k + 1 < n && t[k + 1] == u'>' ? k + 2 - i : 0;
    }
    if (u == u'&') {
        qsizetype k = i + 1;
        if (k < n && t[k] == u'#') { // &#\d+;
            ++k;
            const qsizetype digits = k;
            while (k < n && t[k] >= u'0' && t[k] <= u'9')
                ++k;
            return k > digits && k < n && t[k] == u';' ? k + 1 - i : 0;
        }
        const qsizetype letters = k; // &[a-z]+;
        while (lower(k) >= u'a' && lower(k) <= u'z')
            ++k;
        return k > letters && k < n && t[k] == u';' ? k + 1 - i : 0;
    }
    const char16_t l = QChar(u).toLower().unicode();
    if ((l >= u'a' && l <= u'z') || (u >= u'0' && u <= u'9') || QChar(u).isSpace())
        return 1;
    return QStringView(u"-/:'\",*.").contains(QChar(u)) ? 1 : 0;
}

// The runs of at least `minimum` text-run pieces, found in one pass: as an expression the run
// of a long chapter page took more backtracking steps than a search may.
SearchMarks textRunMarks(const QString &text, int minimum)
{
    SearchMarks found;
    qsizetype start = 0;
    int pieces = 0;
    const auto close = [&](qsizetype end) {
        if (pieces >= minimum && end > start)
            found.marks.append({int(start), int(end - start)});
        pieces = 0;
    };
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = textRunPiece(text, i);
        if (length == 0) {
            close(i);
            start = ++i;
            continue;
        }
        ++pieces;
        i += length;
    }
    close(text.size());
    return found;
}

// The least count of textRunExpression as the user may have changed it ("{200,}" to "{150,}"),
// or nothing for any other expression.
std::optional<int> textRunMinimum(const QString &pattern)
{
    static const QString expression = textRunExpression();
    static const qsizetype brace = expression.lastIndexOf(u'{');
    if (!pattern.startsWith(QStringView(expression).left(brace)) || !pattern.endsWith(QLatin1String(",}")))
        return std::nullopt;
    bool ok = false;
    const int minimum = QStringView(pattern).mid(brace + 1, pattern.size() - brace - 3).toInt(&ok);
    return ok && minimum >= 1 ? std::optional<int>(minimum) : std::nullopt;
}

QString valueText(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(' '));
    return v.toString();
}

} // namespace

RowColumn getRowColumt(const QString &text, int offset)
{
    offset = qBound(0, offset, int(text.size()));
    const QStringView before = QStringView(text).left(offset);
    RowColumn rc;
    rc.row = int(before.count(u'\n')) + 1;
    const qsizetype lastBreak = before.lastIndexOf(u'\n');
    rc.column = characterCount(before.mid(lastBreak + 1));
    return rc;
}

SearchMarks searchPatter(const QString &text, const QString &patt, int regular)
{
    SearchMarks found;
    if (patt.isEmpty())
        return found;
    if (!regular) {
        qsizetype from = 0;
        while (true) {
            const qsizetype at = text.indexOf(patt, from, Qt::CaseSensitive);
            if (at < 0)
                break;
            found.marks.append({int(at), int(patt.size())});
            from = at + patt.size();
        }
        return found;
    }
    if (const std::optional<int> minimum = textRunMinimum(patt))
        return textRunMarks(text, *minimum);
    const QRegularExpression re = viewerRegex(patt);
    if (!re.isValid()) {
        found.valid = false;
        return found;
    }
    bool ok = true;
    for (const QRegularExpressionMatch &m : allMatches(text, re, &ok)) {
        if (m.capturedLength() > 0)
            found.marks.append({int(m.capturedStart()), int(m.capturedLength())});
    }
    if (!ok) {
        found.gaveUp = true;
        found.marks.clear();
    }
    return found;
}

bool hasSourceText(const QString &text) { return text.size() >= 3; }

QString pageKindLabel(int type, bool brackets)
{
    const QString kind = type == 0 ? QStringLiteral("目录页") : QStringLiteral("章节页");
    return brackets ? QStringLiteral("【%1】").arg(kind) : kind;
}

QString sourceViewerTitle(const QString &url, int type)
{
    return QStringLiteral("%1——%2%3").arg(STR_DIALOG_CODE_TITLE, pageKindLabel(type), url);
}

QString prepareSourceText(const QString &html)
{
    static const QRegularExpression re(QStringLiteral("(</?(p|br)>)"), QRegularExpression::CaseInsensitiveOption);
    QString out = html;
    out.replace(re, QStringLiteral("\\1\n"));
    return out;
}

QString sourceLoadedMessage(int type)
{
    return QStringLiteral("@1%1@1的网页源代码已成功加载，可以使用工具栏的命令快速分析规则！@2右键菜单@2将提供不少功能！！")
        .arg(pageKindLabel(type));
}

QString sourceLoadingMessage(const QString &url, int type)
{
    return QStringLiteral("正在读取%1的网页源代码：@2%2@2 …").arg(pageKindLabel(type), url);
}

QString sourceLoadStoppedMessage(const QString &url)
{
    return QStringLiteral("已停止读取“@2%1@2”，代码保持不变，可用【刷新】重新读取。").arg(url);
}

QString sourceEmptyAddressMessage(int type)
{
    return QStringLiteral("%1的网页地址为空，未读取任何网页。").arg(pageKindLabel(type));
}

QString sourceLoadErrorMessage(const QString &url)
{
    return QStringLiteral("打开链接错误，请检查“@2%1@2”链接是否正确！").arg(url);
}

QString invalidExpressionMessage(const QString &patt)
{
    return QStringLiteral("表达式“@2%1@2”@1无法编译@1，请检查其写法，代码未作标记。").arg(patt);
}

QString expressionGaveUpMessage()
{
    return QStringLiteral("表达式@1过于复杂@1，匹配中途已停止，代码未作标记，请简化后再试。");
}

SourceCommand onSearchText(const QString &text, const QString &find, bool regular)
{
    if (!hasSourceText(text) || find.isEmpty())
        return {};
    return markingSearch(text, find, regular ? 1 : 0, [](int n) {
        return QStringLiteral("已匹配到 @1%1@1 处关键字或表达式并标记为红色。").arg(n);
    });
}

QString textRunExpression()
{
    // Chapter text is usually indented with "&nbsp;" and broken with "<br />": both belong to a
    // run of text, or the run breaks at every paragraph and most chapters are never found.
    return QStringLiteral(R"(([^\x00-\xff]|<br\s*/?>|</?p>|&[a-z]+;|&#\d+;|[-/:'",\*\s\.a-z0-9]){200,})");
}

QString siteLinkExpression(const QString &url)
{
    // The scheme and host go in as literal text. A host holds no expression syntax but full
    // stops; anything else that would be syntax is escaped as well, so an odd address cannot
    // change what the expression means.
    const QString host = getDomainFromeUrl(url);
    QString literal;
    for (const QChar ch : host) {
        if (QStringLiteral("\\^$.|?*+()[]{}").contains(ch))
            literal += QLatin1Char('\\');
        literal += ch;
    }
    return QStringLiteral(R"(<a.*href=['"]+((?!http[^>]*)|%1[^>]*)[^>]*>.*</a>)").arg(literal);
}

QString chapterTitleExpression() { return STR_REGULAR_CHAPTER_TITLE + QStringLiteral("[^<]*"); }

std::optional<QuickLocator> quickLocator(int index, const QString &url)
{
    if (index < 0 || index >= STRS_COMBOBOX_FIND_SELECT.size())
        return std::nullopt;
    const QString label = STRS_COMBOBOX_FIND_SELECT.at(index);
    switch (index) {
    case 0:
        return QuickLocator{textRunExpression(),
                            QStringLiteral("已将“@2%1@2”转换为正则表达式，后面的 @1200@1 为连续出现普通文本的个数，可根据情况修改。")
                                .arg(label)};
    case 1:
        return QuickLocator{siteLinkExpression(url), QStringLiteral("已将“@2%1@2”转换为正则表达式。").arg(label)};
    default:
        return QuickLocator{chapterTitleExpression(),
                            QStringLiteral("已将“@2%1@2”转换为正则表达式，熟悉该表达式的可以手动修改。").arg(label)};
    }
}

SourceCommand onSelectedTagName(const QString &text, const QString &tagName)
{
    if (!hasSourceText(text) || tagName.isEmpty())
        return {};
    const QString whole = tagName == STR_TAG_HEADINGS
                              ? QStringLiteral(R"(<(h\d)\b[^>]*>.*?(</\1\b>)+)")
                              : QStringLiteral(R"(<%1\b[^>]*>.*?(</%1\b>)+)").arg(tagName);
    SearchMarks found = searchPatter(text, whole, 1);
    if (found.valid && !found.gaveUp && found.marks.isEmpty())
        found = searchPatter(text, QStringLiteral(R"(</? *%1\b[^>]*>)").arg(tagName), 1);
    SourceCommand c;
    c.ran = true;
    c.text = text;
    if (!found.valid) {
        c.message = invalidExpressionMessage(tagName);
        return c;
    }
    if (found.gaveUp) {
        c.message = expressionGaveUpMessage();
        return c;
    }
    c.marks = found.marks;
    c.message = QStringLiteral("已匹配到 @1%1@1 个“@2<%2>@2”标签及其内容，并标记为红色（存在嵌套时数量可能不正确）。")
                    .arg(found.marks.size())
                    .arg(tagName);
    return c;
}

SourceCommand onSelectedAttributeName(const QString &text, const QString &attribute)
{
    if (!hasSourceText(text) || attribute.isEmpty())
        return {};
    return markingSearch(text, QStringLiteral(R"(<\w+[^>]*?%1=['"]?.*?['"][^>]*>)").arg(attribute), 1,
                         [&attribute](int n) {
                             return QStringLiteral("已匹配到 @1%1@1 个标签中存在“@1%2@1”属性名，已标记为红色。")
                                 .arg(n)
                                 .arg(attribute);
                         });
}

SourceCommand analysisHtmlCode(const QString &text, int type, const QString &url)
{
    if (!hasSourceText(text))
        return {};
    if (type == 0)
        return markingSearch(text, siteLinkExpression(url), 1, [](int n) {
            return QStringLiteral("已匹配到 @1%1@1 处本站链接并标记为红色，请查看是否为关键代码。").arg(n);
        });
    return markingSearch(text, textRunExpression(), 1, [](int n) {
        return QStringLiteral("已匹配到 @1%1@1 处疑似章节正文部分并已标记为红色，请查看是否正确。").arg(n);
    });
}

SourceCommand intellectPiecewise(const QString &text)
{
    if (!hasSourceText(text))
        return {};
    static const QRegularExpression re =
        viewerRegex(QStringLiteral(R"((</[^>]+>)\s*(<\w[^>]+>))"), QRegularExpression::MultilineOption);
    SourceCommand c;
    c.ran = true;
    bool ok = true;
    int count = 0;
    c.text = replaceAll(text, re, QStringLiteral("\\1\n\\2"), &ok, &count);
    if (!ok)
        c.message = expressionGaveUpMessage();
    else if (count == 0)
        c.message = QStringLiteral("未能匹配到需要分段的标签！");
    else
        c.message = QStringLiteral("已对部分连续的标签进行分段，便代码更加简洁易读！");
    return c;
}

SourceCommand trimHimlCode(const QString &text)
{
    if (!hasSourceText(text))
        return {};
    static const QRegularExpression re =
        viewerRegex(QStringLiteral(">([ \u3000\t]|&nbsp;|&#160;)+<"), QRegularExpression::MultilineOption);
    SourceCommand c;
    c.ran = true;
    bool ok = true;
    c.text = replaceAll(text, re, QStringLiteral("> <"), &ok);
    c.message = c.text.size() < text.size() ? QStringLiteral("已清空标签间多余的空格，让代码更加得简洁。")
                                            : QStringLiteral("未发现标签间存在多余的空格。");
    return c;
}

SourceCommand deleteIndentHimlCode(const QString &text)
{
    if (!hasSourceText(text))
        return {};
    static const QRegularExpression re =
        viewerRegex(QStringLiteral("^([ \u3000\t]|&nbsp;|&#160;)+<"), QRegularExpression::MultilineOption);
    SourceCommand c;
    c.ran = true;
    bool ok = true;
    c.text = replaceAll(text, re, QStringLiteral("<"), &ok);
    c.message = c.text.size() < text.size() ? QStringLiteral("已清空标签的缩进空格。")
                                            : QStringLiteral("未发现标签前存在多余的空格。");
    return c;
}

SourceCommand deleteUselessTags(const QString &text)
{
    if (!hasSourceText(text))
        return {};
    SourceCommand c;
    c.ran = true;
    c.text = text;
    int names = 0;
    for (const QString &name : STRS_TAGS_USELESS) {
        const QRegularExpression re = viewerRegex(QStringLiteral(R"(<%1\b[^>]*>.*?</%1\b[^>]*>)").arg(name));
        bool ok = true;
        int count = 0;
        const QString next = replaceAll(c.text, re, QString(), &ok, &count);
        if (ok && count > 0) {
            c.text = next;
            ++names;
        }
    }
    c.message = QStringLiteral("已清除掉@1 %1 @1处无用的代码段！").arg(names);
    return c;
}

std::optional<TagSpan> tagAtOffset(const QString &text, int offset)
{
    if (offset < 0 || offset >= text.size())
        return std::nullopt;
    const qsizetype open = offset > 0 ? text.lastIndexOf(u'<', offset - 1) : -1;
    if (open < 0)
        return std::nullopt;
    const qsizetype between = text.indexOf(u'>', open + 1);
    if (between >= 0 && between < offset)
        return std::nullopt;
    const qsizetype close = text.indexOf(u'>', offset);
    if (close < 0)
        return std::nullopt;
    return TagSpan{int(open), int(close + 1)};
}

QString shortenedValue(const QString &value)
{
    if (characterCount(value) <= 10)
        return value;
    // Ten characters, never half of a surrogate pair.
    qsizetype i = 0;
    for (int n = 0; n < 10 && i < value.size(); ++n)
        i += (value[i].isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate()) ? 2 : 1;
    return value.left(i) + QStringLiteral("...");
}

TagMenu buildTagMenu(const QString &tagText)
{
    TagMenu menu;
    const TagInfos infos = getTagInfos(tagText);
    if (infos.isEmpty())
        return menu;
    menu.tagName = infos.name;
    menu.byTagName = {QStringLiteral("提取标签名规则"), 0, infos.name, QString(), QString()};
    for (qsizetype i = 0; i < infos.attributeNames.size(); ++i) {
        const QString &attr = infos.attributeNames.at(i);
        const QString value = i < infos.attributeValues.size() ? valueText(infos.attributeValues.at(i)) : QString();
        const QString shortValue = shortenedValue(value);
        menu.byAttribute.append({QStringLiteral("属性名:%1").arg(attr), 1, QString(), attr, QString()});
        menu.byAttributeValue.append({QStringLiteral("%1=\"%2\"").arg(attr, shortValue), 2, QString(), attr, value});
        menu.byTagAttributeValue.append(
            {QStringLiteral("<%1 %2=\"%3\">").arg(infos.name, attr, shortValue), 3, infos.name, attr, value});
    }
    return menu;
}

QString cssSelectorForTag(const QString &text, const TagSpan &span)
{
    if (span.start < 0 || span.start >= text.size())
        return QString();
    const HtmlDocumentPtr doc = parseHtml(text);
    // The parser counts bytes of the text's UTF-8 form.
    const qsizetype offset = QStringView(text).left(span.start).toUtf8().size();
    for (const HtmlNode *n : doc->nodes()) {
        if (n->isElement() && n->sourceOffset == offset)
            return uniqueSelector(*doc, n);
    }
    return QString();
}

QString cssSelectorCopiedMessage(int type, const QString &selector)
{
    return QStringLiteral("已复制CSS选择器“@1%1@1”，并填写到任务导航窗口中的@2%2规则@2中。")
        .arg(selector, pageKindLabel(type, false));
}

QString transmitMessage(int type)
{
    return QStringLiteral("已将当前选中的标签规则填写到任务导航窗口中的@2%1规则@2中。").arg(pageKindLabel(type, false));
}

} // namespace tess
