// Figures for the text treatment of one chapter page: the usual chain and hostile advert expressions.
#include "capture/texttools.h"

#include <QElapsedTimer>
#include <cstdio>

using namespace tess;

namespace {
void measure(const char *what, const QString &text, const QString &expression, int rounds, bool chain = true)
{
    QElapsedTimer timer;
    timer.start();
    qsizetype size = 0;
    for (int i = 0; i < rounds; ++i)
        size += (chain ? getHandleText(text, 3, 1, 1, expression, QStringLiteral("本站"), 1)
                       : cleanTextAdvertisement(text, expression, QString(), 1))
                    .size();
    std::printf("%-40s %8.3f ms per page (%lld chars out)\n", what,
                double(timer.nsecsElapsed()) / 1e6 / rounds, static_cast<long long>(size / rounds));
}
} // namespace

int main()
{
    QString page;
    for (int i = 0; i < 400; ++i)
        page += QStringLiteral("\u3000\u3000这是第%1段正文，内容里夹着广告 www.example.com 和一些文字。\n\n")
                    .arg(i);
    std::printf("page of %lld UTF-16 units\n", static_cast<long long>(page.size()));
    measure("plain advert expression", page, QStringLiteral("www\\.example\\.com"), 200);
    measure("nested quantifier (\\S+)+$", page, QStringLiteral("(\\S+)+$"), 3, false);
    measure("nested quantifier on 20k 'a'", QString(20000, u'a') + u'!', QStringLiteral("(a+)+$"), 1, false);
    measure("alternation (a|aa)*$ on 20k 'a'", QString(20000, u'a') + u'!', QStringLiteral("(a|aa)*$"), 1,
            false);
    return 0;
}
