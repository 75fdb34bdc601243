#pragma once
// A wizard rule list and chapter lists for the tests of task storing and export.

#include "tasks/chapterlist.h"
#include "tasks/taskeditorhost.h"

namespace tess::test {

// Contents rule by tag "dd", paged chapters, trimming and both advert expressions set.
inline WizardRuleList sampleRules()
{
    return {QStringLiteral("0"),      QStringLiteral("dd"),     QString(),          QString(),
            QStringLiteral("0"),      QStringLiteral("h1"),     QString(),          QString(),
            QStringLiteral("3"),      QStringLiteral("div"),    QStringLiteral("id"), QStringLiteral("content"),
            QStringLiteral("5"),      QStringLiteral("0"),      QStringLiteral("_2"), QStringLiteral("2"),
            QStringLiteral("1"),      QStringLiteral("3"),      QStringLiteral("广告.*"), QStringLiteral("=HYPERLINK(\"x\")"),
            QStringLiteral("1"),      QStringLiteral("GBK"),    QStringLiteral("UTF-8")};
}

inline ChapterRows numberedChapters(int count, const QString &base = QStringLiteral("http://127.0.0.1/b/"))
{
    ChapterRows rows;
    for (int i = 1; i <= count; ++i)
        rows.append({QStringLiteral("第%1章 名%1").arg(i), base + QString::number(i) + QStringLiteral(".html")});
    return rows;
}

} // namespace tess::test
