// The emphasis markers of messages and the text measures built on them.

#include "ui/markup.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tess;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const bool acrossLines : {true, false}) {
        QString joined;
        for (const EmphasisRun &run : parseEmphasis(text, acrossLines))
            joined += run.text;
        // Markers only ever disappear; the text itself is kept in order.
        if (joined.size() > text.size())
            __builtin_trap();
    }
    tipSize(text);
    getTextRealLen(text);
    listSearchText(text.split(u'\n'), text.left(8), 1, 1);
    return 0;
}
