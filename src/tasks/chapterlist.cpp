#include "tasks/chapterlist.h"

#include "base/constants.h"
#include "capture/texttools.h"
#include "tasks/numerals.h"

#include <QRegularExpression>
#include <QSet>

namespace tess {

const QStringList STRS_LIST_FIND_STRING = {QStringLiteral("1"), QStringLiteral("一"), QStringLiteral("壹")};
const QStringList STRS_COMBOBOX_INDEX_TEXT = {QStringLiteral("第1章"), QStringLiteral("第一章"),
                                              QStringLiteral("第壹章"), QStringLiteral("第1节")};

namespace {
const QRegularExpression &chapterTitleExpression()
{
    static const QRegularExpression re(STR_REGULAR_CHAPTER_TITLE, QRegularExpression::UseUnicodePropertiesOption);
    return re;
}
} // namespace

bool isIndexFormat(const QString &format)
{
    for (const QString &mark : STRS_LIST_FIND_STRING) {
        if (format.contains(mark))
            return true;
    }
    return false;
}

QStringList addChapterIndex(const QStringList &names, const IndexFormat &format)
{
    QStringList result;
    const qsizetype count = names.size();
    result.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 k = i + 1;
        QString name = names.at(i);
        if (format.cleanIndex) {
            const QRegularExpressionMatch m = chapterTitleExpression().match(name);
            if (m.hasMatch())
                name = name.mid(m.capturedEnd());
        }
        QString number = format.text;
        number.replace(QStringLiteral("1"), format.fill0 ? getTextIndex(k, count) : QString::number(k));
        number.replace(QStringLiteral("一"), convertDigit2Chinese(k, 1));
        number.replace(QStringLiteral("壹"), convertDigit2Chinese(k, 2));
        result.append(number + u' ' + name);
    }
    return result;
}

ConvertedNames convertChapterIndex(const QStringList &names, int model)
{
    static const QRegularExpression chinese(
        QStringLiteral("第([一二三四五六七八九十零〇百千万两壹贰叁肆伍陆柒捌玖拾佰仟]+)([回集章部卷篇节]) *"),
        QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression arabic(QStringLiteral("第([0-9]+)([回集章部卷篇节]) *"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpression &re = model == 0 ? chinese : arabic;
    ConvertedNames result;
    result.names.reserve(names.size());
    for (const QString &name : names) {
        const QRegularExpressionMatch m = re.match(name);
        if (!m.hasMatch()) {
            result.names.append(name);
            continue;
        }
        QString number;
        if (model == 0) {
            number = convertChinese2digit(m.captured(1));
        } else {
            // Chapter numbers too long for a whole number keep their digits.
            bool ok = false;
            const qint64 value = m.captured(1).toLongLong(&ok);
            number = ok ? convertDigit2Chinese(value, 1) : m.captured(1);
        }
        result.names.append(QStringLiteral("第") + number + m.captured(2) + u' ' + name.mid(m.capturedEnd()));
        ++result.converted;
    }
    return result;
}

QList<int> nonChapterRows(const QStringList &names)
{
    QList<int> rows;
    for (int i = 0; i < names.size(); ++i) {
        if (!chapterTitleExpression().match(names.at(i)).hasMatch())
            rows.append(i);
    }
    return rows;
}

QList<int> repeatedRows(const QStringList &links, bool keepLast)
{
    QList<int> rows;
    QSet<QString> seen;
    const int n = int(links.size());
    for (int k = 0; k < n; ++k) {
        const int i = keepLast ? n - 1 - k : k;
        if (seen.contains(links.at(i)))
            rows.append(i);
        else
            seen.insert(links.at(i));
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

QStringList chapterPositions(int rowCount)
{
    QStringList positions;
    positions.reserve(rowCount);
    for (int i = 1; i <= rowCount; ++i)
        positions.append(getTextIndex(i, rowCount));
    return positions;
}

QString addedIndexMessage(int count) { return QStringLiteral("已成功添加@1%1@1个章节号！").arg(count); }

QString convertedIndexMessage(int count) { return QStringLiteral("已成功转换@1%1@1个章节号！").arg(count); }

QString nonChapterMessage(int count)
{
    if (count == 0)
        return QStringLiteral("未发现存在非正文章节！");
    return QStringLiteral("已搜索到有@1%1@1个非正文章节，已设为选中状态并用红色字体显示！确定无误可@2删除@2，"
                          "若是章节号不规范的可双击@2手动修改@2。")
        .arg(count);
}

QString repeatedMessage(int count, bool keepLast)
{
    if (count == 0)
        return QStringLiteral("未发现重复章节！");
    return keepLast ? QStringLiteral("已查找到有@2 %1 @2个重复章节并已删除（优先保留后面数据）！").arg(count)
                    : QStringLiteral("已查找到有@2 %1 @2个重复章节并已删除（优先保留前面数据）！").arg(count);
}

} // namespace tess
