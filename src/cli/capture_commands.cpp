// tessarine-cli toc / chapter / output: the capture engine on one contents page, one chapter, or
// a set of chapter files.

#include "capture/chapter.h"
#include "capture/contents.h"
#include "capture/contentspage.h"
#include "capture/bookoutput.h"
#include "capture/output.h"
#include "cli/cli.h"
#include "cli/options.h"
#include "web/fetch.h"
#include "web/htmltree.h"
#include "web/tags.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tess::cli {

namespace {

int runToc(const QStringList &arguments)
{
    CommandLine p(QStringLiteral("toc"), QStringLiteral("按目录规则列出书名与章节链接：第一行 BOOK<TAB>书名，其后每章一行 序号<TAB>章节名<TAB>地址"));
    p.addPositional(QStringLiteral("URL"), QStringLiteral("目录页地址"));
    p.addOptions(selectionOptions(QStringLiteral("属性值或关键字")));
    p.addOptions({
        {QStringLiteral("regular"), QStringLiteral("属性值为正则表达式")},
        {QStringLiteral("book-tag"), QStringLiteral("书名标签名（默认 h2）"), QStringLiteral("T")},
        {QStringLiteral("book-attr"), QStringLiteral("书名属性名"), QStringLiteral("A")},
        {QStringLiteral("book-value"), QStringLiteral("书名属性值"), QStringLiteral("V")},
        {QStringLiteral("book-css"), QStringLiteral("书名的 CSS 选择器（取第一个匹配元素的文字；代替 --book-tag 等）"),
         QStringLiteral("SELECTOR")},
        {QStringLiteral("next-text"),
         QStringLiteral("目录分多页时“下一页”链接的文字，多个用 | 分隔；各页章节按顺序合并，重复链接只留一个"),
         QStringLiteral("T")},
    });
    p.addJsonOption(QStringLiteral("{\"book\": 书名, \"chapters\": [{\"name\": 章节名, \"url\": 地址}, …], \"skipped\": 不是章节的链接数}"));
    if (const int rc = p.parse(arguments, 1, 1); rc >= 0)
        return rc;
    if (!p.isSet(QStringLiteral("model")))
        return p.usageError(QStringLiteral("需要 --model（选择模式 0-6）"));
    int model = 0;
    QString code;
    if (!p.intOption(QStringLiteral("model"), 0, INT_TAG_MODEL_CSS, 0, &model) ||
        !p.codeOption(QStringLiteral("code"), true, &code))
        return Usage;
    const bool bookCss = p.isSet(QStringLiteral("book-css"));
    if (bookCss && (p.isSet(QStringLiteral("book-tag")) || p.isSet(QStringLiteral("book-attr")) ||
                    p.isSet(QStringLiteral("book-value"))))
        return p.usageError(QStringLiteral("--book-css 不能与 --book-tag、--book-attr、--book-value 同时使用"));
    for (const QString &problem :
         {selectorProblem(QStringLiteral("目录规则"), model, p.value(QStringLiteral("value"))),
          selectorProblem(QStringLiteral("书名规则"), bookCss ? INT_TAG_MODEL_CSS : 0, p.value(QStringLiteral("book-css")))}) {
        if (!problem.isEmpty())
            return p.usageError(problem);
    }

    const QString bookTag = p.isSet(QStringLiteral("book-tag")) || p.isSet(QStringLiteral("book-attr")) ||
                                    p.isSet(QStringLiteral("book-value"))
                                ? p.value(QStringLiteral("book-tag"))
                                : QStringLiteral("h2");
    const ContentsRule rule{model,
                            p.value(QStringLiteral("tag")),
                            p.value(QStringLiteral("attr")),
                            p.value(QStringLiteral("value")),
                            p.isSet(QStringLiteral("regular")) ? 1 : 0,
                            bookCss ? QString() : bookTag,
                            p.value(QStringLiteral("book-attr")),
                            p.value(bookCss ? QStringLiteral("book-css") : QStringLiteral("book-value")),
                            p.value(QStringLiteral("next-text")),
                            bookCss ? INT_TAG_MODEL_CSS : 0};
    const QString url = p.positionalArguments().first();
    const ContentsPage page = readContentsPage(url, code, rule);
    if (!page.ruleError.isEmpty())
        return failure(page.ruleError);
    if (!page.fetched)
        return failure(QStringLiteral("无法打开目录页：%1").arg(url));
    if (page.refused)
        return failure(QStringLiteral("%1：%2").arg(STR_HTML_TOO_MANY_ELEMENTS, url));
    for (const QString &failed : page.failed)
        err(QStringLiteral("无法打开第%1页目录页：%2，目录只读到第%3页\n").arg(page.pages + 1).arg(failed).arg(page.pages));
    if (page.capped)
        err(QStringLiteral("目录页过多，只读取了前 %1 页\n").arg(page.pages));
    const ChapterHyperlinks &chapters = page.chapters;
    if (const QString note = notChaptersMessage(chapters); !note.isEmpty())
        err(withoutMarkers(note) + u'\n');
    if (chapters.links.isEmpty())
        return failure(QStringLiteral("未能捕获到章节链接，请重设规则。"));
    QString book = page.book;
    if (book.isEmpty())
        book = STR_UNNAMED_BOOK;

    if (p.json()) {
        QJsonArray list;
        for (qsizetype i = 0; i < chapters.links.size(); ++i)
            list.append(QJsonObject{{QStringLiteral("name"), chapters.names.at(i).trimmed()},
                                    {QStringLiteral("url"), chapters.links.at(i)}});
        const QJsonObject root{{QStringLiteral("book"), book},
                               {QStringLiteral("chapters"), list},
                               {QStringLiteral("skipped"), chapters.notChapters}};
        out(QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented)));
        return Ok;
    }
    // One record per line: tabs inside a name would split it.
    QString text = QStringLiteral("BOOK\t%1\n").arg(oneField(book));
    for (qsizetype i = 0; i < chapters.links.size(); ++i)
        text += QStringLiteral("%1\t%2\t%3\n")
                    .arg(i + 1)
                    .arg(oneField(chapters.names.at(i).trimmed()), chapters.links.at(i));
    out(text);
    return Ok;
}

int runChapter(const QStringList &arguments)
{
    CommandLine p(QStringLiteral("chapter"), QStringLiteral("按正文规则捕获一章，输出章节文件将保存的文字（LF 换行，末尾加一个换行）"));
    p.addPositional(QStringLiteral("URL"), QStringLiteral("章节首页地址"));
    p.addOptions(selectionOptions(QStringLiteral("属性值")));
    p.addOptions({
        {QStringLiteral("pages"),
         QStringLiteral("每章页数，2 以上为分页（默认 1；分页模式 2 为最多跟随的页数，默认且至多 %1）").arg(INT_MAX_NEXT_PAGES),
         QStringLiteral("N"), QStringLiteral("1")},
        {QStringLiteral("page-model"), QStringLiteral("分页模式：0 插入后缀页，1 顺序页数，2 跟随“下一页”链接"),
         QStringLiteral("0|1|2"), QStringLiteral("0")},
        {QStringLiteral("next-text"),
         QStringLiteral("分页模式 2 的“下一页”链接文字，多个用 | 分隔（默认 下一页|下一頁|下页|next）"),
         QStringLiteral("T")},
        {QStringLiteral("contents"), QStringLiteral("分页模式 2：目录页地址，链接指向它时本章结束"), QStringLiteral("URL")},
        {QStringLiteral("next-chapter"), QStringLiteral("分页模式 2：下一章地址，链接指向它时本章结束"),
         QStringLiteral("URL")},
        {QStringLiteral("page-part"), QStringLiteral("插入的分页网址部分"), QStringLiteral("P")},
        {QStringLiteral("trim"), QStringLiteral("修整模式 0-6"), QStringLiteral("N"), QStringLiteral("0")},
        {QStringLiteral("ahead"), QStringLiteral("删前端行数"), QStringLiteral("N"), QStringLiteral("0")},
        {QStringLiteral("behind"), QStringLiteral("删后端行数"), QStringLiteral("N"), QStringLiteral("0")},
        {QStringLiteral("ad1"), QStringLiteral("清除表达式1"), QStringLiteral("E")},
        {QStringLiteral("ad2"), QStringLiteral("清除表达式2"), QStringLiteral("E")},
        {QStringLiteral("ad-plain"), QStringLiteral("清除表达式按原文匹配（默认为正则表达式）")},
    });
    p.addJsonOption(QStringLiteral("{\"text\": 正文, \"pages\": [各页地址], \"failed\": [无法打开的页面地址]}"));
    if (const int rc = p.parse(arguments, 1, 1); rc >= 0)
        return rc;
    if (!p.isSet(QStringLiteral("model")))
        return p.usageError(QStringLiteral("需要 --model（选择模式 0-6）"));
    int model = 0, pages = 1, pageModel = 0, trim = 0, ahead = 0, behind = 0;
    QString code;
    if (!p.intOption(QStringLiteral("model"), 0, INT_TAG_MODEL_CSS, 0, &model) ||
        !p.intOption(QStringLiteral("pages"), 0, 1000, 1, &pages) ||
        !p.intOption(QStringLiteral("page-model"), 0, 2, 0, &pageModel) ||
        !p.intOption(QStringLiteral("trim"), 0, 6, 0, &trim) ||
        !p.intOption(QStringLiteral("ahead"), 0, 100000, 0, &ahead) ||
        !p.intOption(QStringLiteral("behind"), 0, 100000, 0, &behind) ||
        !p.codeOption(QStringLiteral("code"), true, &code))
        return Usage;
    if (const QString problem = selectorProblem(QStringLiteral("正文规则"), model, p.value(QStringLiteral("value")));
        !problem.isEmpty())
        return p.usageError(problem);

    const QString url = p.positionalArguments().first();
    // Detecting the encoding fetches the first page; that response is the chapter's first page too.
    OptionalResponse first;
    if (isAutoCode(code)) {
        FetchFailure failed;
        first = getHtmlRequests(url, 15, 3, &failed);
        // Without an answer there is nothing to capture: the same fetch again would only fail again.
        if (!first)
            return failure(QStringLiteral("无法打开章节页 %1：%2").arg(url, failed.error));
        code = first->usable() ? getSiteCode(first) : SRE_CONVER_CODE;
    }
    // Following next links needs no page count: without one it goes as far as it may.
    if (pageModel == INT_PAGE_MODEL_NEXT_LINK && !p.isSet(QStringLiteral("pages")))
        pages = INT_MAX_NEXT_PAGES;
    const int paged = pages >= 2 ? pages : 0;
    const ChapterTexts texts = getChapterTexts(
        url, code, model, p.value(QStringLiteral("tag")), p.value(QStringLiteral("attr")),
        p.value(QStringLiteral("value")), paged, pageModel, pages, p.value(QStringLiteral("page-part")), trim,
        ahead, behind, p.value(QStringLiteral("ad1")), p.value(QStringLiteral("ad2")),
        p.isSet(QStringLiteral("ad-plain")) ? 0 : 1, FetchLimits{},
        PageFollow{p.value(QStringLiteral("next-text")), p.value(QStringLiteral("contents")),
                   p.value(QStringLiteral("next-chapter"))},
        first ? &*first : nullptr);
    if (texts.capped)
        err(QStringLiteral("“下一页”链接超过 %1 页，只捕获了前 %1 页\n").arg(qMin(pages, INT_MAX_NEXT_PAGES)));
    for (const QString &failed : texts.failed)
        err(QStringLiteral("无法打开页面：%1\n").arg(failed));
    if (!isCapturedText(texts) && texts.failed.value(0) == url)
        return failure(QStringLiteral("无法打开章节页 %1").arg(texts.error));
    if (!isCapturedText(texts))
        return failure(QStringLiteral("章节捕获失败：首页正文不足 %1 个字符。").arg(INT_MIN_COUNT_ERR_TEXT));
    if (p.json()) {
        const QJsonObject root{{QStringLiteral("text"), joinChapterText(texts)},
                               {QStringLiteral("pages"), QJsonArray::fromStringList(texts.urls)},
                               {QStringLiteral("failed"), QJsonArray::fromStringList(texts.failed)}};
        out(QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented)));
        return Ok;
    }
    outRaw(joinChapterText(texts) + u'\n');
    return Ok;
}

int runOutput(const QStringList &arguments)
{
    CommandLine p(QStringLiteral("output"),
                  QStringLiteral("把章节文件按输出方式生成最终文件：消息写到标准错误，生成的文件（输出方式 0 为文件夹）写到标准输出"));
    p.addPositional(QStringLiteral("FILE"), QStringLiteral("章节文件，按章节顺序"), QStringLiteral("FILE..."));
    p.addOptions({
        {QStringLiteral("model"), QStringLiteral("输出方式 0-7（必需）"), QStringLiteral("N")},
        {QStringLiteral("name"), QStringLiteral("书名（必需）"), QStringLiteral("BOOK")},
        {QStringLiteral("code"), QStringLiteral("输出编码（默认 UTF-8）"), QStringLiteral("ENC"),
         SRE_CONVER_CODE},
        {QStringLiteral("source"), QStringLiteral("目录页地址（EPUB 的来源与书的标识）"), QStringLiteral("URL")},
    });
    p.addOptions(bookOptions());
    if (const int rc = p.parse(arguments, 1, -1); rc >= 0)
        return rc;
    if (!p.isSet(QStringLiteral("model")) || !p.isSet(QStringLiteral("name")))
        return p.usageError(QStringLiteral("需要 --model 和 --name"));
    int model = 0;
    if (!p.intOption(QStringLiteral("model"), 0, 7, 0, &model))
        return Usage;
    const QString code = p.value(QStringLiteral("code")).trimmed();
    if (codeIndex(code) < 1)
        return p.usageError(QStringLiteral("--code 必须是以下之一：%1").arg(outputCodes().join(QStringLiteral(", "))));
    QStringList files;
    for (const QString &file : p.positionalArguments()) {
        const QFileInfo info(file);
        // Every model works on the chapter files: one that is missing is no book.
        if (!info.isFile())
            return failure(QStringLiteral("章节文件不存在：%1").arg(file));
        files.append(info.absoluteFilePath());
    }
    // Without book options the output is the plain one; with any, a book with its information.
    BookOutput book;
    bool withBook = false;
    if (const int rc = applyBookOptions(p, book.info, &withBook); rc >= 0)
        return rc;
    if (withBook) {
        book.info.stored = true;
        if (!p.isSet(QStringLiteral("cover")))
            book.info.cover = STR_BOOK_NO_COVER;
        if (!files.isEmpty() && (model == 6 || model == 7)) {
            initHttpClient();
            QString note;
            book.cover = bookCover(book.info, QFileInfo(files.first()).absolutePath(),
                                   convertForBook(p.value(QStringLiteral("name")), book.info).value_or(p.value(QStringLiteral("name"))), 10, 1,
                                   nullptr, &note);
            if (!note.isEmpty())
                err(note + u'\n');
        }
    }
    const OutputResult r = OutputFinalFile(model, files, p.value(QStringLiteral("name")), QString(), code,
                                           p.value(QStringLiteral("source")), book);
    if (!r.message.isEmpty())
        err(withoutMarkers(r.message) + u'\n');
    if (!r.ok)
        return Failed;
    out(r.path + u'\n');
    return Ok;
}

} // namespace

TESS_CLI_COMMAND("toc", "列出目录页的书名与章节", runToc);
TESS_CLI_COMMAND("chapter", "捕获一章正文", runChapter);
TESS_CLI_COMMAND("output", "由章节文件生成最终输出", runOutput);

} // namespace tess::cli
