#include "base/constants.h"

namespace tess {

const QStringList STRS_COMBOBOX_CODE = {
    QStringLiteral("自动检测"), QStringLiteral("UTF-8"), QStringLiteral("GB18030"), QStringLiteral("GB2312"),
    QStringLiteral("GBK"),      QStringLiteral("BIG5"),  QStringLiteral("UTF-16"),
};

QStringList outputCodes() { return STRS_COMBOBOX_CODE.mid(1); }

int codeIndex(const QString &name)
{
    const QString upper = name.trimmed().toUpper();
    for (int i = 0; i < STRS_COMBOBOX_CODE.size(); ++i) {
        if (STRS_COMBOBOX_CODE.at(i).toUpper() == upper)
            return i;
    }
    return -1;
}

const QStringList STRS_RADIOBUTTON_TEXT_LIST = {
    QStringLiteral("按章节分别生成多个文本文件保存"),     QStringLiteral("合并所有章节后，删除所有章节文件"),
    QStringLiteral("合并所有章节，保留所有章节文件"),     QStringLiteral("所有章节文件压缩打包，保留章节文件"),
    QStringLiteral("所有章节文件压缩打包，删除章节文件"), QStringLiteral("合并章节文件后压缩打包，删除章节文件"),
    QStringLiteral("存为 epub 电子书格式，保留章节文件"), QStringLiteral("存为 epub 电子书格式，删除章节文件"),
};

const QString STR_REGULAR_CHAPTER_TITLE =
    QStringLiteral("第 *[0-9０１２３４５６７８９一二三四五六七八九十零〇百千万两壹贰叁肆伍陆柒捌玖拾佰仟]+ *[回集章部卷篇节] *");

const std::array<RuleName, 25> STRS_RULES_DEFINE_NAMES = {{
    {"DirModel", "目录模式"},
    {"DirTagName", "目录标签名关键字"},
    {"DirAttrName", "目录属性名"},
    {"DirAttrValue", "目录属性值"},
    {"DirRegular", "目录正则"},
    {"BookNameTag", "书籍名标签名"},
    {"BookNameAttr", "书籍名属性名"},
    {"BookNameValue", "书籍名属性值"},
    {"ContentModel", "内容模式"},
    {"ContentTagName", "内容标签名关键字"},
    {"ContentAttrName", "内容属性名"},
    {"ContentAttrValue", "内容属性值"},
    {"ContentPage", "章节分页"},
    {"PageModel", "分页模式"},
    {"PageUrl", "分页网址"},
    {"TrimModel", "修整模式"},
    {"DelAhead", "删前端行数"},
    {"DelBehind", "删后端行数"},
    {"CleanAd1", "清除表达式1"},
    {"CleanAd2", "清除表达式2"},
    {"AdRegular", "清除正则"},
    {"DirNext", "目录下一页"},
    {"PageNext", "分页下一页"},
    {"SaveImages", "保存插图"},
    {"BookNameModel", "书籍名模式"},
}};

int ruleIndex(const QString &key)
{
    for (int i = 0; i < int(STRS_RULES_DEFINE_NAMES.size()); ++i) {
        if (key == QLatin1String(STRS_RULES_DEFINE_NAMES[i].key))
            return i;
    }
    return -1;
}

QString mainWindowTitle()
{
    return QStringLiteral("%1    \u2014\u2014%2").arg(STR_SOFTWARE_NAME, STR_VERSION_NUMBER);
}

} // namespace tess
