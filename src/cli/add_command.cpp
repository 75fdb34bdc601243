// tessarine-cli add: stores a new task from a contents page, as the chapter list editor does.

#include "base/constants.h"
#include "capture/contentspage.h"
#include "cli/cli.h"
#include "cli/options.h"
#include "sites/presetstore.h"
#include "storage/schema.h"
#include "storage/settings.h"
#include "storage/taskrecords.h"
#include "tasks/chapterlist.h"
#include "tasks/taskstore.h"
#include "web/fetch.h"
#include "web/htmltree.h"
#include "web/tags.h"
#include "web/url.h"

namespace tess::cli {

namespace {

// Wizard rule list entries that the options set.
enum Entry {
    DirModel = 0,
    DirTagName,
    DirAttrName,
    DirAttrValue,
    DirRegular,
    BookNameTag,
    BookNameAttr,
    BookNameValue,
    ContentModel,
    ContentTagName,
    ContentAttrName,
    ContentAttrValue,
    ContentPage,
    PageModel,
    PageUrl,
    TrimModel,
    DelAhead,
    DelBehind,
    CleanAd1,
    CleanAd2,
    AdRegular,
    DirCode,
    ContentCode,
    DirNext = INT_WIZARD_RULE_DIR_NEXT,
    PageNext = INT_WIZARD_RULE_PAGE_NEXT,
    BookNameModel = INT_WIZARD_RULE_BOOK_MODEL,
};

// A preset's rule values (in key order: the 21 rules, then the two next-page texts, the
// illustrations and the book name model) as a wizard rule list: the 21 rules, the two encodings,
// the two texts, the illustrations, the book name model.
WizardRuleList wizardList(const QStringList &values, const QString &code, const QString &textCode)
{
    const int rules = INT_RULE_KEYS_BEFORE_NEXT_LINKS;
    return values.mid(0, rules) + QStringList{code, textCode, values.value(rules), values.value(rules + 1),
                                              values.value(rules + 2), values.value(rules + 3)};
}

int runAdd(const QStringList &arguments)
{
    CommandLine p(QStringLiteral("add"), QStringLiteral(
        "由目录页新建下载任务（同生成任务窗口），把任务编号写到标准输出。规则取自该网址所属的预设网站，给出的选项优先"));
    p.addPositional(QStringLiteral("CONTENTS_URL"), QStringLiteral("目录页地址"));
    p.addOptions({
        {QStringLiteral("model"), QStringLiteral("目录规则：选择模式 0-5，6 为 CSS 选择器（写在 --value 中）"),
         QStringLiteral("N")},
        {QStringLiteral("tag"), QStringLiteral("目录规则：标签名"), QStringLiteral("T")},
        {QStringLiteral("attr"), QStringLiteral("目录规则：属性名"), QStringLiteral("A")},
        {QStringLiteral("value"), QStringLiteral("目录规则：属性值或关键字"), QStringLiteral("V")},
        {QStringLiteral("regular"), QStringLiteral("目录规则：属性值为正则表达式")},
        {QStringLiteral("book-tag"), QStringLiteral("书名标签名（无预设时默认 h2）"), QStringLiteral("T")},
        {QStringLiteral("book-attr"), QStringLiteral("书名属性名"), QStringLiteral("A")},
        {QStringLiteral("book-value"), QStringLiteral("书名属性值"), QStringLiteral("V")},
        {QStringLiteral("book-css"), QStringLiteral("书名的 CSS 选择器（取第一个匹配元素的文字；代替 --book-tag 等）"),
         QStringLiteral("SELECTOR")},
        {QStringLiteral("page-code"), QStringLiteral("目录页编码，auto 为自动检测（无预设时默认）"), QStringLiteral("ENC")},
        {QStringLiteral("text-model"), QStringLiteral("正文规则：选择模式 0-3，6 为 CSS 选择器（写在 --text-value 中）"),
         QStringLiteral("N")},
        {QStringLiteral("text-tag"), QStringLiteral("正文规则：标签名"), QStringLiteral("T")},
        {QStringLiteral("text-attr"), QStringLiteral("正文规则：属性名"), QStringLiteral("A")},
        {QStringLiteral("text-value"), QStringLiteral("正文规则：属性值"), QStringLiteral("V")},
        {QStringLiteral("text-code"), QStringLiteral("章节页编码，auto 为自动检测（无预设时默认）"), QStringLiteral("ENC")},
        {QStringLiteral("pages"), QStringLiteral("每章页数，2 以上为分页（无预设时默认 1）"), QStringLiteral("N")},
        {QStringLiteral("page-model"), QStringLiteral("分页模式：0 插入后缀页，1 顺序页数，2 跟随“下一页”链接"),
         QStringLiteral("0|1|2")},
        {QStringLiteral("page-next-text"),
         QStringLiteral("分页模式 2 的“下一页”链接文字，多个用 | 分隔（默认 下一页|下一頁|下页|next）"), QStringLiteral("T")},
        {QStringLiteral("toc-next-text"), QStringLiteral("目录分多页时“下一页”链接的文字，多个用 | 分隔"),
         QStringLiteral("T")},
        {QStringLiteral("page-part"), QStringLiteral("插入的分页网址部分"), QStringLiteral("P")},
        {QStringLiteral("trim"), QStringLiteral("修整模式 0-6"), QStringLiteral("N")},
        {QStringLiteral("ahead"), QStringLiteral("删前端行数 0-20"), QStringLiteral("N")},
        {QStringLiteral("behind"), QStringLiteral("删后端行数 0-20"), QStringLiteral("N")},
        {QStringLiteral("ad1"), QStringLiteral("清除表达式1"), QStringLiteral("E")},
        {QStringLiteral("ad2"), QStringLiteral("清除表达式2"), QStringLiteral("E")},
        {QStringLiteral("ad-plain"), QStringLiteral("清除表达式按原文匹配")},
        {QStringLiteral("ad-regular"), QStringLiteral("清除表达式为正则表达式（无预设时默认）")},
        {QStringLiteral("name"), QStringLiteral("任务名（默认为目录页的书名）"), QStringLiteral("BOOK")},
        {QStringLiteral("save"),
         QStringLiteral("保存文件夹（默认为保存根目录下以任务名命名、尚无其他任务使用的文件夹）"), QStringLiteral("DIR")},
        {QStringLiteral("shared-folder"), QStringLiteral("允许保存到其他任务已使用的文件夹")},
        {QStringLiteral("again"), QStringLiteral("即使已有同一目录页的任务，也新建任务")},
        {QStringLiteral("save-model"), QStringLiteral("输出方式 0-7（默认为系统设置）"), QStringLiteral("N")},
        {QStringLiteral("code"), QStringLiteral("任务的文本编码（默认为系统设置）"), QStringLiteral("ENC")},
        {QStringLiteral("dedupe"), QStringLiteral("删除重复章节：first 保留前面（删重1），last 保留后面（删重2）"),
         QStringLiteral("first|last")},
    });
    p.addOptions(bookOptions());
    if (const int rc = p.parse(arguments, 1, 1); rc >= 0)
        return rc;
    const QString url = p.positionalArguments().first().trimmed();
    // Asked before any page is fetched: the answer does not depend on it.
    if (const TaskRef same = taskOfContentsUrl(url); same.id > 0 && !p.isSet(QStringLiteral("again")))
        return failure(withoutMarkers(duplicateTaskMessage(same)) + QStringLiteral("（用 --again 仍可新建）"));
    // A new program folder has neither settings nor preset tables yet; the windowed program
    // makes them at start-up (and the wizard the preset ones), and reading them must not report
    // errors here either.
    setUpDatabases();
    schema::createSetupTable();
    schema::createSiteTables();

    // The preset site of the address's scheme and host, as the wizard's query finds it.
    WizardRuleList rules;
    bool haveContentsRule = false, haveTextRule = false;
    QString presetName;
    if (const qint64 siteId = findPresetSite(getDomainFromeUrl(url, 1)); siteId > 0) {
        const std::optional<PresetSite> site = getPresetSite(siteId);
        if (site) {
            rules = wizardList(presetRuleValues(getDictFromDb(siteId)), site->code, site->textCode);
            presetName = site->name;
            haveContentsRule = haveTextRule = true;
        }
    }
    if (rules.isEmpty()) {
        rules = wizardList(presetRuleValues({}), QStringLiteral("auto"), QStringLiteral("auto"));
        rules[BookNameTag] = QStringLiteral("h2");
        rules[ContentPage] = QStringLiteral("1");
        rules[AdRegular] = QStringLiteral("1");
    }

    // Options override the preset, one value at a time.
    struct IntOpt {
        const char *name;
        Entry entry;
        int low, high;
    };
    const IntOpt intOpts[] = {
        {"model", DirModel, 0, INT_TAG_MODEL_CSS}, {"text-model", ContentModel, 0, INT_TAG_MODEL_CSS},
        {"pages", ContentPage, 1, 1000},           {"page-model", PageModel, 0, 2},
        {"trim", TrimModel, 0, 6},                 {"ahead", DelAhead, 0, 20},
        {"behind", DelBehind, 0, 20},
    };
    for (const IntOpt &o : intOpts) {
        const QString name = QString::fromLatin1(o.name);
        if (!p.isSet(name))
            continue;
        int v = 0;
        if (!p.intOption(name, o.low, o.high, 0, &v))
            return Usage;
        if (o.entry == ContentModel && !isChapterTextModel(v))
            return p.usageError(QStringLiteral("--text-model 需要 0 到 3 之间的整数，或 6（CSS 选择器）"));
        rules[o.entry] = QString::number(v);
    }
    struct TextOpt {
        const char *name;
        Entry entry;
    };
    const TextOpt textOpts[] = {
        {"tag", DirTagName},          {"attr", DirAttrName},          {"value", DirAttrValue},
        {"book-tag", BookNameTag},    {"book-attr", BookNameAttr},    {"book-value", BookNameValue},
        {"text-tag", ContentTagName}, {"text-attr", ContentAttrName}, {"text-value", ContentAttrValue},
        {"page-part", PageUrl},       {"ad1", CleanAd1},              {"ad2", CleanAd2},
        {"page-code", DirCode},       {"text-code", ContentCode},
        {"toc-next-text", DirNext},   {"page-next-text", PageNext},
    };
    for (const TextOpt &o : textOpts) {
        if (p.isSet(QString::fromLatin1(o.name)))
            rules[o.entry] = p.value(QString::fromLatin1(o.name));
    }
    if (p.isSet(QStringLiteral("book-css"))) {
        if (p.isSet(QStringLiteral("book-tag")) || p.isSet(QStringLiteral("book-attr")) ||
            p.isSet(QStringLiteral("book-value")))
            return p.usageError(QStringLiteral("--book-css 不能与 --book-tag、--book-attr、--book-value 同时使用"));
        rules[BookNameModel] = QString::number(INT_TAG_MODEL_CSS);
        rules[BookNameTag].clear();
        rules[BookNameAttr].clear();
        rules[BookNameValue] = p.value(QStringLiteral("book-css"));
    } else if (p.isSet(QStringLiteral("book-tag")) || p.isSet(QStringLiteral("book-attr")) ||
               p.isSet(QStringLiteral("book-value"))) {
        rules[BookNameModel] = QStringLiteral("0"); // the options replace a preset's selector
    }
    if (p.isSet(QStringLiteral("regular")))
        rules[DirRegular] = QStringLiteral("1");
    if (p.isSet(QStringLiteral("ad-plain")) && p.isSet(QStringLiteral("ad-regular")))
        return p.usageError(QStringLiteral("--ad-plain 与 --ad-regular 不能同时使用"));
    if (p.isSet(QStringLiteral("ad-plain")))
        rules[AdRegular] = QStringLiteral("0");
    if (p.isSet(QStringLiteral("ad-regular")))
        rules[AdRegular] = QStringLiteral("1");
    haveContentsRule = haveContentsRule || p.isSet(QStringLiteral("model"));
    haveTextRule = haveTextRule || p.isSet(QStringLiteral("text-model"));
    if (!haveContentsRule || !haveTextRule) {
        QStringList missing;
        if (!haveContentsRule)
            missing << QStringLiteral("--model 等选项给出目录规则");
        if (!haveTextRule)
            missing << QStringLiteral("--text-model 等选项给出正文规则");
        return p.usageError(QStringLiteral("未找到“%1”的预设网站，请用 %2")
                                .arg(getDomainFromeUrl(url, 1), missing.join(QStringLiteral("，用 "))));
    }
    for (const QString &name : {QStringLiteral("page-code"), QStringLiteral("text-code")}) {
        QString code;
        if (p.isSet(name) && !p.codeOption(name, true, &code))
            return Usage;
    }

    for (const QString &problem :
         {selectorProblem(QStringLiteral("目录规则"), intFromStr(rules[DirModel]), rules[DirAttrValue]),
          selectorProblem(QStringLiteral("书名规则"), intFromStr(rules[BookNameModel]), rules[BookNameValue]),
          selectorProblem(QStringLiteral("正文规则"), intFromStr(rules[ContentModel]), rules[ContentAttrValue])}) {
        if (!problem.isEmpty())
            return p.usageError(problem);
    }

    int saveModel = settings::readInt(settings::Key::SaveModel, settings::Reader::TaskGeneration);
    if (!p.intOption(QStringLiteral("save-model"), 0, 7, saveModel, &saveModel))
        return Usage;
    QString code = settings::readText(settings::Key::Code, settings::Reader::TaskGeneration);
    if (p.isSet(QStringLiteral("code"))) {
        const int index = codeIndex(p.value(QStringLiteral("code")).trimmed());
        if (index < 1)
            return p.usageError(QStringLiteral("--code 必须是以下之一：%1").arg(outputCodes().join(QStringLiteral(", "))));
        code = STRS_COMBOBOX_CODE.at(index);
    }
    const QString dedupe = p.value(QStringLiteral("dedupe"));
    if (!dedupe.isEmpty() && dedupe != QLatin1String("first") && dedupe != QLatin1String("last"))
        return p.usageError(QStringLiteral("--dedupe 必须是 first 或 last，而不是“%1”").arg(dedupe));

    // The contents test, as `toc` runs it.
    initHttpClient();
    const ContentsRule rule{intFromStr(rules[DirModel]), rules[DirTagName], rules[DirAttrName], rules[DirAttrValue],
                            intFromStr(rules[DirRegular]), rules[BookNameTag], rules[BookNameAttr], rules[BookNameValue],
                            rules[DirNext], intFromStr(rules[BookNameModel])};
    const ContentsPage page = readContentsPage(url, rules[DirCode], rule);
    if (!page.ruleError.isEmpty())
        return failure(page.ruleError);
    if (!page.fetched)
        return failure(QStringLiteral("无法打开目录页：%1").arg(url));
    if (page.refused)
        return failure(withoutMarkers(STR_HTML_TOO_MANY_ELEMENTS));
    // A task made from part of the contents would lack chapters without a word about it.
    if (!page.failed.isEmpty())
        return failure(QStringLiteral("无法打开第%1页目录页：%2，任务未保存").arg(page.pages + 1).arg(page.failed.first()));
    if (page.capped)
        err(QStringLiteral("目录页过多，只读取了前 %1 页\n").arg(page.pages));
    if (const QString note = notChaptersMessage(page.chapters); !note.isEmpty())
        err(withoutMarkers(note) + u'\n');
    if (page.chapters.links.isEmpty())
        return failure(QStringLiteral("未能捕获到章节链接，请重设规则。"));
    // The task keeps the encodings the pages are read in, never "detect".
    rules[DirCode] = page.code;
    // Probing the first chapter's encoding is one attempt: a slow server costs one deadline here,
    // not one per retry.
    resolveTaskCodes(rules, page.code, page.chapters.links.first(), 15, 0);

    NewTask task;
    for (qsizetype i = 0; i < page.chapters.links.size(); ++i)
        task.chapters.append({page.chapters.names.value(i).trimmed(), page.chapters.links.at(i)});
    if (!dedupe.isEmpty()) {
        const QList<int> repeated = repeatedRows(page.chapters.links, dedupe == QLatin1String("last"));
        for (auto it = repeated.crbegin(); it != repeated.crend(); ++it)
            task.chapters.removeAt(*it);
        if (!repeated.isEmpty())
            err(withoutMarkers(repeatedMessage(int(repeated.size()), dedupe == QLatin1String("last"))) + u'\n');
    }
    const QString book = page.book.isEmpty() ? STR_UNTITLED_BOOK_NAME : page.book;
    task.name = p.isSet(QStringLiteral("name")) ? p.value(QStringLiteral("name")) : book;
    task.url = url;
    task.save = p.isSet(QStringLiteral("save")) ? p.value(QStringLiteral("save")) : defaultSavePath(task.name);
    task.again = p.isSet(QStringLiteral("again"));
    task.sharedFolder = p.isSet(QStringLiteral("shared-folder"));
    task.code = code;
    task.saveModel = saveModel;
    task.rules = rules;
    task.book = newTaskBookInfo();
    applyBookMeta(task.book, page.meta);
    task.book.images = task.book.images || rules.value(INT_WIZARD_RULE_IMAGES) == QLatin1String("1");
    if (const int rc = applyBookOptions(p, task.book); rc >= 0)
        return rc;
    const StoreResult stored = saveRulesInDatabase(task);
    if (stored.id == 0) {
        return failure(withoutMarkers(stored.message) +
                       (stored.folderInUse ? QStringLiteral("（用 --shared-folder 仍可使用该文件夹）") : QString()));
    }
    if (!stored.message.isEmpty())
        err(withoutMarkers(stored.message) + u'\n');
    if (!presetName.isEmpty())
        err(QStringLiteral("已引用预设网站“%1”的规则\n").arg(presetName));
    err(QStringLiteral("成功添加“%1”任务：%2 个章节，保存到 %3\n").arg(task.name).arg(task.chapters.size()).arg(task.save));
    out(QString::number(stored.id) + u'\n');
    return Ok;
}

} // namespace

TESS_CLI_COMMAND("add", "由目录页新建任务（规则取自预设网站或选项），输出任务编号", runAdd);

} // namespace tess::cli
