// Chinese numerals and the chapter name conversions built on them: any text is read without a
// crash, and every number written in Chinese reads back as itself.

#include "tasks/chapterlist.h"
#include "tasks/numerals.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tess;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    convertChinese2digit(text);
    const QStringList names = text.split(u'\n');
    convertChapterIndex(names, 0);
    convertChapterIndex(names, 1);
    nonChapterRows(names);
    if (size >= sizeof(quint64)) {
        quint64 raw = 0;
        std::memcpy(&raw, data, sizeof raw);
        const qint64 n = qint64(raw % 100000000000ULL); // up to the hundred billions
        for (const int model : {1, 2}) {
            const std::optional<qint64> back = chineseNumeralValue(convertDigit2Chinese(n, model));
            if (!back || *back != n)
                __builtin_trap();
        }
    }
    return 0;
}
