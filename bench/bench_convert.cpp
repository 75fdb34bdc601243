// Figures for Simplified/Traditional conversion of book outputs: the cost per MB of text of each
// OpenCC conversion, and the first conversion (which loads the dictionaries) apart.
#include "capture/chineseconvert.h"
#include "storage/bookinfo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace tess;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // About 1 MB of UTF-8 novel text in each script.
    const QString simplified = QStringLiteral("　　北凉王府外大雪纷飞，徐凤年披着狐裘站在城头，望着远方连绵的群山。"
                                              "他想起了头发花白的老黄，想起了那些干燥的冬天。\n");
    const QString traditional = QStringLiteral("　　北涼王府外大雪紛飛，徐鳳年披著狐裘站在城頭，望著遠方連綿的群山。"
                                               "他想起了頭髮花白的老黃，想起了那些乾燥的冬天。\n");
    auto book = [](const QString &paragraph) {
        QString text;
        while (text.toUtf8().size() < (1 << 20))
            text += paragraph;
        return text;
    };
    const QString s = book(simplified);
    const QString t = book(traditional);
    std::printf("%-6s %12s %14s %12s\n", "mode", "first (ms)", "per MB (ms)", "MB/s");
    for (const QString &mode : STRS_BOOK_CONVERSIONS) {
        if (mode.isEmpty())
            continue;
        QString reason;
        QElapsedTimer first;
        first.start();
        if (!chineseConversionAvailable(mode, &reason)) {
            std::printf("%-6s unavailable: %s\n", qPrintable(mode), qPrintable(reason));
            continue;
        }
        const double load = double(first.nsecsElapsed()) / 1e6;
        const QString &input = mode.startsWith(u's') ? s : t;
        const double mb = double(input.toUtf8().size()) / (1 << 20);
        constexpr int rounds = 5;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < rounds; ++i)
            convertChinese(input, mode);
        const double perMb = double(timer.nsecsElapsed()) / 1e6 / rounds / mb;
        std::printf("%-6s %12.1f %14.1f %12.1f\n", qPrintable(mode), load, perMb, 1000.0 / perMb);
    }
    return 0;
}
