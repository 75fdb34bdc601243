#include "wizard/wizardrules.h"

#include "base/constants.h"
#include "capture/output.h"
#include "capture/texttools.h"
#include "web/fetch.h"
#include "web/cssselector.h"
#include "web/htmltree.h"
#include "web/tags.h"

#include <QRegularExpression>

namespace tess {

const QStringList STRS_COMBOBOX_ADDITI = {
    QStringLiteral("免费小说"), QStringLiteral("免费阅读"), QStringLiteral("在线阅读"), QStringLiteral("文学作品"),
    QStringLiteral("热门小说"), QStringLiteral("热门作品"), QStringLiteral("新书推荐"), QStringLiteral("已完结"),
    QStringLiteral("完本小说"), QStringLiteral("连载中"),   QStringLiteral("小说排行"), QStringLiteral("编辑推荐"),
    QStringLiteral("精品小说"), QStringLiteral("本月推荐"), QStringLiteral("本周推荐"), QStringLiteral("短篇小说"),
    QStringLiteral("轻小说")};

const QStringList STRS_COMBOBOX_ENGINES = {QStringLiteral("百度搜索"), QStringLiteral("360搜索"),
                                           QStringLiteral("搜狐搜索"), QStringLiteral("微软 Bing"),
                                           QStringLiteral("Google")};

// Each engine on its own host.
const QStringList STRS_COMBOBOX_LINKS = {
    QStringLiteral("https://www.baidu.com/s?&wd="), QStringLiteral("https://www.so.com/s?q="),
    QStringLiteral("https://www.sogou.com/sogou?query="), QStringLiteral("https://www.bing.com/search?q="),
    QStringLiteral("https://www.google.com/search?q=")};

const QStringList STRS_COMBOBOX_NAMES = {QStringLiteral("p"),  QStringLiteral("a"),    QStringLiteral("div"),
                                         QStringLiteral("li"), QStringLiteral("ul"),   QStringLiteral("dd"),
                                         QStringLiteral("span"), QStringLiteral("h1"), QStringLiteral("h2"),
                                         QStringLiteral("h3")};
const QStringList STRS_COMBOBOX_ATTRIBUTES = {QStringLiteral("id"),     QStringLiteral("class"),
                                              QStringLiteral("title"),  QStringLiteral("name"),
                                              QStringLiteral("target"), QStringLiteral("style"),
                                              QStringLiteral("href")};

const QStringList STRS_COMBOBOX_TOC_RULES = {
    QStringLiteral("目录+正文  目录:dd,内容:DIV id=content"),
    QStringLiteral("目录+正文  目录:dd,内容:DIV class=content"),
    QStringLiteral("仅目录  dd,不设定内容"),
    QStringLiteral("仅目录  按链接 如:12345.html"),
    QStringLiteral("仅目录  按链接 如:123/12345.html"),
    QStringLiteral("仅目录  按链接 如:123_456.html"),
    QStringLiteral("仅目录  按关键字：第xx章")};
const QStringList STRS_COMBOBOX_TEXT_RULES = {QStringLiteral("DIV id=content"), QStringLiteral("DIV class=content"),
                                              QStringLiteral("<P>中所有内容")};

const QStringList STRS_COMBOBOX_CLEAN_AD = {
    QStringLiteral("链接表达式(http://xx/xx格式)"), QStringLiteral("链接表达式(xx.xx/xx格式)"),
    QStringLiteral("广告2链转正则(最后数字)"), QStringLiteral("广告2链转正则(全部数字)"),
    QStringLiteral("广告2链转正则(最后字符)")};

const QString STR_SAME_AS_CONTENTS_CODE = QStringLiteral("同目录页");

QStringList textCodeEntries()
{
    return QStringList{STR_SAME_AS_CONTENTS_CODE} + STRS_COMBOBOX_CODE;
}

RuleFields dirFieldsEnabled(int model)
{
    switch (model) {
    case 0: return {true, false, false, false};
    case 1: return {false, true, false, false};
    case 2: return {false, true, true, true};
    case 3: return {true, true, true, true};
    case 4:
    case 5: return {false, false, true, true};
    case INT_TAG_MODEL_CSS: return {false, false, true, false};
    default: return {};
    }
}

QStringList textModelLabels()
{
    return STRS_COMBOBOX_MODEL.mid(0, 4) + QStringList{STRS_COMBOBOX_MODEL.at(INT_TAG_MODEL_CSS)};
}

int textModelAt(int index)
{
    return index == 4 ? INT_TAG_MODEL_CSS : qBound(0, index, 3);
}

int textModelIndex(int model)
{
    if (model == INT_TAG_MODEL_CSS)
        return 4;
    return model >= 0 && model <= 3 ? model : 0;
}

const QStringList STRS_COMBOBOX_BOOK_MODEL = {QStringLiteral("按标签"), QStringLiteral("CSS选择器")};

int bookModelAt(int index)
{
    return index == 1 ? INT_TAG_MODEL_CSS : 0;
}

int bookModelIndex(int model)
{
    return model == INT_TAG_MODEL_CSS ? 1 : 0;
}

QString valuePlaceholder(int model, SelectorRule rule)
{
    if (model != INT_TAG_MODEL_CSS)
        return QString();
    switch (rule) {
    case SelectorRule::Contents: return QStringLiteral("CSS选择器，如：#list dd > a");
    case SelectorRule::BookName: return QStringLiteral("CSS选择器，如：#info h1");
    case SelectorRule::ChapterText: return QStringLiteral("CSS选择器，如：#content");
    }
    return QString();
}

RuleFields textFieldsEnabled(int model)
{
    RuleFields f = isChapterTextModel(model) ? dirFieldsEnabled(model) : RuleFields{};
    f.regular = false;
    return f;
}

PagingFields pagingFieldsEnabled(bool paging, int pageModel)
{
    if (!paging)
        return {};
    return {true, true, pageModel == 0, pageModel == INT_PAGE_MODEL_NEXT_LINK};
}

namespace {

// A rule's CSS selector as the status line says what is wrong with it ("" when nothing is).
QString selectorFault(const QString &selector)
{
    if (selector.trimmed().isEmpty())
        return QStringLiteral("@1CSS选择器@1没有填写！");
    const QString error = cssSelectorError(selector);
    return error.isEmpty() ? QString() : QStringLiteral("@1%1@1！").arg(error);
}

QString checkTagRule(int model, const QString &name, const QString &attr, const QString &value, bool keywordModels)
{
    if (model == INT_TAG_MODEL_CSS)
        return selectorFault(value);
    if (name.trimmed().isEmpty() && (model == 0 || model == 3))
        return QStringLiteral("@1标签名@1填写不正确！");
    if (attr.trimmed().isEmpty() && (model == 1 || model == 2 || model == 3))
        return QStringLiteral("@1属性名@1填写不正确！");
    const bool needsValue = model == 2 || model == 3 || (keywordModels && (model == 4 || model == 5));
    if (value.trimmed().isEmpty() && needsValue)
        return QStringLiteral("@1值@1填写不正确！");
    return {};
}

} // namespace

QString isCorrectDirRule(const WizardRules &r)
{
    QString fault = checkTagRule(r.dirModel, r.dirTagName, r.dirAttrName, r.dirAttrValue, true);
    // An empty book name rule finds no name, with a selector as with tags.
    if (fault.isEmpty() && r.bookNameModel == INT_TAG_MODEL_CSS && !r.bookNameValue.trimmed().isEmpty()) {
        if (const QString bookFault = selectorFault(r.bookNameValue); !bookFault.isEmpty())
            fault = QStringLiteral("@2书籍名称@2：") + bookFault;
    }
    return fault;
}

QString isCorrectTextRule(const WizardRules &r)
{
    QString fault = checkTagRule(r.contentModel, r.contentTagName, r.contentAttrName, r.contentAttrValue, false);
    if (fault.isEmpty() && r.paging && r.pageModel == 0 && r.pageUrl.trimmed().isEmpty())
        fault = QStringLiteral("@2分页设置@2中的@1插入链接部分@1填写不正确！");
    return fault;
}

QString applyDirPreset(WizardRules &r, int index)
{
    if (index < 0 || index >= STRS_COMBOBOX_TOC_RULES.size())
        return {};
    const QString label = STRS_COMBOBOX_TOC_RULES.at(index);
    auto ddWithBookName = [&r] {
        r.dirModel = 0;
        r.dirTagName = QStringLiteral("dd");
        r.bookNameTag = QStringLiteral("h2");
        r.bookNameAttr.clear();
        r.bookNameValue.clear();
        r.bookNameModel = 0;
    };
    auto byKeyword = [&r](int model, const QString &expression) {
        r.dirModel = model;
        r.dirAttrValue = expression;
        r.dirRegular = true;
    };
    switch (index) {
    case 0:
    case 1:
        ddWithBookName();
        r.contentModel = 3;
        r.contentTagName = QStringLiteral("div");
        r.contentAttrName = index == 0 ? QStringLiteral("id") : QStringLiteral("class");
        r.contentAttrValue = QStringLiteral("content");
        return index == 0 ? QStringLiteral("已将目录、章节规则设定为 @1%1@1 ，同时书名规则也设为常用的 @2h2@2  。").arg(label)
                          : QStringLiteral("已将目录、章节规则设定为 @1%1@1 ，同时书名规则也设为 @2h2@2  。").arg(label);
    case 2:
        ddWithBookName();
        return QStringLiteral("已将目录规则设定为 @1%1@1 ，同时书名规则也设为 @2h2@2  。").arg(label);
    case 3: byKeyword(4, QStringLiteral("\\d+\\.html")); break;
    case 4: byKeyword(4, QStringLiteral("\\d+/\\d+\\.html")); break;
    case 5: byKeyword(4, QStringLiteral("\\d+_\\d+\\.html")); break;
    case 6:
        byKeyword(5, STR_REGULAR_CHAPTER_TITLE);
        return QStringLiteral("已将目录规则设定为 @1%1@1 ，为正则表达式，适用于带有@2章节序号@2的标题。").arg(label);
    }
    return QStringLiteral("已将目录规则设定为 @1%1@1 ，为正则表达式，可@1值@1中手动调整。").arg(label);
}

bool applyTextPreset(WizardRules &r, int index)
{
    switch (index) {
    case 0:
    case 1:
        r.contentModel = 3;
        r.contentTagName = QStringLiteral("div");
        r.contentAttrName = index == 0 ? QStringLiteral("id") : QStringLiteral("class");
        r.contentAttrValue = QStringLiteral("content");
        return true;
    case 2:
        r.contentModel = 0;
        r.contentTagName = QStringLiteral("p");
        return true;
    default: return false;
    }
}

int correctPageCount(const QString &text, int pageModel)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < INT_PAGE_COUNT_MIN)
        return INT_PAGE_COUNT_MIN;
    if (pageModel == INT_PAGE_MODEL_NEXT_LINK)
        return qMin(n, INT_MAX_NEXT_PAGES);
    if (n > 20)
        return INT_PAGE_COUNT_ARROW_MAX;
    return n;
}

int correctDeleteLines(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < 0)
        return 0;
    return qMin(n, INT_SPINBOX_MAX_DELETE);
}

namespace {

// Replaces the matches of `re` (a run with an optional ".htm"/".html" after it) by `replacement`
// with the extension kept; only the last match when `lastOnly`. False when nothing matched.
bool replaceRuns(QString &text, const QRegularExpression &re, const QString &replacement, bool lastOnly)
{
    QList<QRegularExpressionMatch> matches;
    for (auto it = re.globalMatch(text); it.hasNext();)
        matches.append(it.next());
    if (matches.isEmpty())
        return false;
    if (lastOnly)
        matches = {matches.last()};
    for (qsizetype i = matches.size() - 1; i >= 0; --i) {
        const QRegularExpressionMatch &m = matches.at(i);
        text.replace(m.capturedStart(0), m.capturedLength(0), replacement + m.captured(2));
    }
    return true;
}

QString escapeLinkSpecials(const QString &text)
{
    QString out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (c == u'/' || c == u'.' || c == u'?')
            out += u'\\';
        out += c;
    }
    return out;
}

} // namespace

AdvertConversion onSelectedCleanAD(int entry, const QString &example)
{
    AdvertConversion c;
    if (entry < 0 || entry >= STRS_COMBOBOX_CLEAN_AD.size())
        return c;
    c.expression = STRS_COMBOBOX_CLEAN_AD.at(entry);
    if (entry == 0) {
        c.converted = true;
        c.expression = QStringLiteral("(https?|ftp|file)://[-a-z0-9+&@#/%?=~_|!:,.;]+[-a-z0-9+&@#/%=~_|]");
        return c;
    }
    if (entry == 1) {
        c.converted = true;
        c.expression = QStringLiteral("[a-z][-a-z0-9_]+\\.[-a-z0-9+&@#/%=~_|\\.]+");
        return c;
    }
    if (example.size() <= 3) {
        c.message = QStringLiteral("【@2清除广告2@2】框中填写的数据@1太少@1，请检查更正后重试！");
        return c;
    }
    static const QRegularExpression digits(QStringLiteral("(\\d+)(\\.html?)?"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression words(QStringLiteral("(\\w+)(\\.html?)?"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    QString text = example;
    if (entry == 2 && !replaceRuns(text, digits, QStringLiteral("\\d+"), true)) {
        c.message = QStringLiteral("【@2清除广告2@2】框中的链接格式@1不正确@1或@1不存在数字部分@1，请检查更正后重试！");
        return c;
    }
    if (entry == 3)
        replaceRuns(text, digits, QStringLiteral("\\d+"), false);
    if (entry == 4 && !replaceRuns(text, words, QStringLiteral("\\w+"), true)) {
        c.message = QStringLiteral("【@2清除广告2@2】框中的链接格式@1不正确@1，请检查更正后重试！");
        return c;
    }
    c.converted = true;
    c.expression = escapeLinkSpecials(text);
    c.clearExample = true;
    c.message = QStringLiteral("已将【@2清除广告2@2】框中的链接格式转化为正则表达式填入【@2清除广告1@2】框内！");
    return c;
}

QStringList titleProposals(const QString &title, const QString &host)
{
    static const QRegularExpression separators(QStringLiteral("[- \\t_]+"));
    QStringList proposals;
    if (title.isEmpty())
        return proposals;
    for (const QString &piece : title.split(separators))
        proposals << QStringLiteral("%1 [%2]").arg(piece, host);
    return proposals;
}

QString pageTitle(const QString &url, const QString &code, int timeout, int _try)
{
    const OptionalResponse res = getHtmlRequests(url, timeout, _try);
    if (!res || !res->usable())
        return {};
    const HtmlDocumentPtr doc = parseHtml(getHtmlContent(*res, 1, isAutoCode(code) ? getSiteCode(res) : code));
    for (const HtmlNode *node : doc->nodes()) {
        if (node->isElement() && node->name == QLatin1String("title"))
            return node->textContent().trimmed();
    }
    return {};
}

QString searchWords(const QString &words, const QString &extra, const QString &siteDomain)
{
    QString out = words;
    if (!extra.isEmpty())
        out += u' ' + extra;
    if (!siteDomain.isEmpty())
        out += QStringLiteral(" site:") + siteDomain;
    return out;
}

QString searchAddress(int engine, const QString &words)
{
    if (engine < 0 || engine >= STRS_COMBOBOX_LINKS.size())
        engine = 0;
    return STRS_COMBOBOX_LINKS.at(engine) + words;
}

QStringList presetValues(const WizardRules &r)
{
    auto n = [](qint64 v) { return QString::number(v); };
    return {n(r.dirModel),       r.dirTagName,       r.dirAttrName,          r.dirAttrValue,
            n(r.dirRegular),     r.bookNameTag,      r.bookNameAttr,         r.bookNameValue,
            n(r.contentModel),   r.contentTagName,   r.contentAttrName,      r.contentAttrValue,
            n(r.paging ? r.pageCount : 1), n(r.pageModel), r.pageUrl,        n(r.trimModel),
            n(r.delAhead),       n(r.delBehind),     r.cleanAd1,             r.cleanAd2,
            n(r.adRegular),      r.dirNext,          r.pageNext,             r.images ? QStringLiteral("1") : QString(),
            n(r.bookNameModel)};
}

WizardRuleList wizardRuleList(const WizardRules &r)
{
    const QStringList values = presetValues(r);
    return values.mid(0, INT_RULE_KEYS_BEFORE_NEXT_LINKS) +
           QStringList{r.dirCode, r.textCode, r.dirNext, r.pageNext, r.images ? QStringLiteral("1") : QString(),
                       QString::number(r.bookNameModel)};
}

WizardRules rulesFromPreset(const WizardRules &rules, const QStringList &values, const QString &code,
                            const QString &textCode)
{
    WizardRules r = rules;
    auto text = [&values](int i) { return i < values.size() ? values.at(i) : QString(); };
    auto number = [&text](int i) {
        bool ok = false;
        const int v = text(i).trimmed().toInt(&ok);
        return ok ? v : 0;
    };
    auto entry = [&number](int i, int entries) {
        const int v = number(i);
        return v >= 0 && v < entries ? v : 0;
    };
    r.dirModel = isContentsModel(number(0)) ? number(0) : 0;
    r.dirTagName = text(1);
    r.dirAttrName = text(2);
    r.dirAttrValue = text(3);
    r.dirRegular = number(4) != 0;
    r.bookNameTag = text(5);
    r.bookNameAttr = text(6);
    r.bookNameValue = text(7);
    r.contentModel = isChapterTextModel(number(8)) ? number(8) : 0;
    r.contentTagName = text(9);
    r.contentAttrName = text(10);
    r.contentAttrValue = text(11);
    const int pages = number(12);
    r.paging = pages > 1;
    if (r.paging) {
        r.pageCount = pages;
        r.pageModel = entry(13, int(STRS_COMBOBOX_PAGES_MODEL.size()));
        r.pageUrl = text(14);
    }
    r.trimModel = entry(15, int(STRS_COMBOBOX_TRIM_TEXT.size()));
    r.delAhead = number(16);
    r.delBehind = number(17);
    r.cleanAd1 = text(18);
    r.cleanAd2 = text(19);
    r.adRegular = number(20) != 0;
    r.dirNext = text(INT_RULE_KEYS_BEFORE_NEXT_LINKS);
    r.pageNext = text(INT_RULE_KEYS_BEFORE_NEXT_LINKS + 1);
    r.images = text(INT_RULE_KEYS_BEFORE_NEXT_LINKS + 2).trimmed() == QLatin1String("1");
    r.bookNameModel = isBookNameModel(number(INT_RULE_KEYS_BEFORE_NEXT_LINKS + 3)) ? number(INT_RULE_KEYS_BEFORE_NEXT_LINKS + 3) : 0;
    r.dirCode = storedCodeText(code, false);
    r.textCode = storedCodeText(textCode, true);
    return r;
}

QString storedCodeText(const QString &code, bool chapterBox)
{
    if (chapterBox && (code.isEmpty() || code == STR_SAME_AS_CONTENTS_CODE))
        return STR_SAME_AS_CONTENTS_CODE;
    const int i = codeIndex(code);
    return i >= 0 ? STRS_COMBOBOX_CODE.at(i) : code;
}

QString DetectedCode::codeFor(const QString &boxText, const QString &url) const
{
    if (!m_code.isEmpty() && boxText == m_code && url != m_url)
        return STRS_COMBOBOX_CODE.at(0);
    return boxText;
}

void DetectedCode::noteTest(const QString &boxText, const QString &url, const QString &used, bool detected)
{
    if (detected) {
        m_code = used;
        m_url = url;
    } else if (boxText != m_code) {
        m_code.clear(); // the user's own choice
        m_url.clear();
    }
}

DirTestOutcome runDirTest(const WizardRules &rules, const QString &url)
{
    DirTestOutcome out;
    out.message = isCorrectDirRule(rules);
    if (!out.message.isEmpty())
        return out;
    const ContentsRule rule{rules.dirModel,   rules.dirTagName,  rules.dirAttrName,  rules.dirAttrValue,
                            rules.dirRegular ? 1 : 0, rules.bookNameTag, rules.bookNameAttr, rules.bookNameValue,
                            rules.dirNext, rules.bookNameModel};
    // The contents test uses the fetch defaults, not the window's settings.
    const ContentsPage page = readContentsPage(url, rules.dirCode, rule);
    if (!page.ruleError.isEmpty()) {
        out.message = page.ruleError;
        return out;
    }
    if (!page.fetched) {
        out.message = QStringLiteral("打开链接错误，请检查“@2%1@2”链接是否正确！").arg(url);
        return out;
    }
    out.fetched = true;
    out.code = page.code;
    out.book = page.book;
    if (out.book.isEmpty()) {
        out.book = STR_UNNAMED_BOOK;
        out.message = QStringLiteral("书籍名称未能捕获，建议重设其规则。");
    }
    if (page.chapters.links.isEmpty()) {
        out.message += notChaptersMessage(page.chapters) + QStringLiteral("未能捕获到章节链接，请重设规则。");
        return out;
    }
    out.ok = true;
    out.chapters = page.chapters;
    if (page.pages > 1)
        out.message += QStringLiteral("共读取目录页@1 %1 @1页，").arg(page.pages);
    if (!page.failed.isEmpty())
        out.message += QStringLiteral("第@1 %1 @1页目录页“@2%2@2”无法打开，目录不完整！").arg(page.pages + 1).arg(page.failed.first());
    if (page.capped)
        out.message += QStringLiteral("目录页过多，只读取了前@1 %1 @1页！").arg(page.pages);
    out.message += notChaptersMessage(page.chapters);
    out.message += QStringLiteral("成功捕获到章节信息@1%1@1条，选中一章节后进入章节规则设定页。")
                       .arg(page.chapters.links.size());
    return out;
}

TextTestOutcome runTextTest(const WizardRules &rules, const QString &chapterUrl, int timeout, int _try,
                            const QString &contentsUrl, const QString &nextChapterUrl)
{
    TextTestOutcome out;
    out.message = isCorrectTextRule(rules);
    if (!out.message.isEmpty())
        return out;
    if (chapterUrl.size() < 5) {
        out.message = QStringLiteral("选择的章节链接不正确，请更换一章节再试！");
        out.goBack = true;
        return out;
    }
    QString code = rules.textCode.trimmed();
    if (code == STR_SAME_AS_CONTENTS_CODE)
        code = rules.dirCode;
    // A contents encoding still on "自动检测" (no contents test yet) is detected here as well,
    // rather than handing the decoder a name it does not know.
    // Detecting fetches the chapter's first page; that response is then its first page too.
    OptionalResponse first;
    if (isAutoCode(code)) {
        first = getHtmlRequests(chapterUrl, timeout, _try);
        if (!first || !first->usable()) {
            out.message = QStringLiteral("打开链接错误，请检查“@1 %1 @1”链接是否正确！").arg(chapterUrl);
            return out;
        }
        code = getSiteCode(first);
    }
    out.code = code;
    const int paged = rules.paging ? 1 : 0;
    // The window's time-out and retries, as the capture run uses the settings for every page.
    out.texts = getChapterTexts(chapterUrl, code, rules.contentModel, rules.contentTagName, rules.contentAttrName,
                                rules.contentAttrValue, paged, rules.pageModel, rules.pageCount, rules.pageUrl,
                                rules.trimModel, rules.delAhead, rules.delBehind, rules.cleanAd1, rules.cleanAd2,
                                rules.adRegular ? 1 : 0, FetchLimits{timeout, _try},
                                PageFollow{rules.pageNext, contentsUrl, nextChapterUrl}, first ? &*first : nullptr);
    const qsizetype pages = out.texts.urls.size();
    const qsizetype failed = out.texts.failed.size();
    if (pages > 0 && failed >= pages) {
        out.message = QStringLiteral("打开链接错误，请检查“@1 %1 @1”链接是否正确！").arg(out.texts.failed.first());
        return out;
    }
    out.ok = true;
    out.message = failed > 0
                      ? QStringLiteral("共尝试打开@1 %1 @1个分页链接，其中有 @1%2@1 个链接无法打开！").arg(pages).arg(failed)
                      : QStringLiteral("共捕获到@1 %1 @1个链接的章节正文信息，请检查是否正确！").arg(pages);
    if (out.texts.capped)
        out.message += QStringLiteral("“下一页”链接超过分页总数，只捕获了前@1 %1 @1页！").arg(pages);
    out.message += QStringLiteral("【@2工具@2】可对下载到的章节正文进行简单处理，方便@2清除广告@2信息。"
                                  "【@2保存规则@2】可将规则存为@2预设网站@2。");
    return out;
}

QString shownPageText(const QString &text, bool paging)
{
    if (paging && characterCount(text) > INT_MAX_COUNT_PAGE_TEXT) {
        // Cut by characters, never inside a surrogate pair.
        const QList<uint> ucs = text.toUcs4();
        const QString head = QString::fromUcs4(reinterpret_cast<const char32_t *>(ucs.constData()), 200);
        const QString tail =
            QString::fromUcs4(reinterpret_cast<const char32_t *>(ucs.constData() + ucs.size() - 200), 200);
        return head + QStringLiteral("……\n\n……\n\n……") + tail + QStringLiteral("\n\n");
    }
    return text + QStringLiteral("\n\n");
}

QList<StyledPiece> testViewPieces(const QString &chapterName, const ChapterTexts &texts, bool paging)
{
    QList<StyledPiece> pieces;
    pieces.append({QStringLiteral("《%1》\n").arg(chapterName), QStringLiteral("purple")});
    const QString rule(26, u'=');
    for (qsizetype i = 0; i < texts.urls.size(); ++i) {
        const QString text = i < texts.texts.size() ? texts.texts.at(i) : QString();
        const QString head = paging ? QStringLiteral("第%1页链接：").arg(i + 1) : QStringLiteral("章节链接：");
        pieces.append({head, QString()});
        pieces.append({texts.urls.at(i), QStringLiteral("blue")});
        pieces.append({QStringLiteral(" "), QString()});
        pieces.append({texts.urls.at(i), QStringLiteral("browse")});
        pieces.append({QStringLiteral("\n共捕获字符数："), QString()});
        pieces.append({QString::number(characterCount(text)), QStringLiteral("red")});
        pieces.append({QStringLiteral("\t文本行数："), QString()});
        pieces.append({QString::number(text.isEmpty() ? 0 : text.split(u'\n').size()), QStringLiteral("red")});
        pieces.append({QStringLiteral("\n") + rule + QStringLiteral("以下是捕获到的正文部分") + rule + u'\n',
                       QStringLiteral("blue")});
        if (text.isEmpty())
            pieces.append({QStringLiteral("未能捕获到章节正文！\n\n\n"), QStringLiteral("red")});
        else
            pieces.append({shownPageText(text, paging), QStringLiteral("green")});
    }
    return pieces;
}

} // namespace tess
