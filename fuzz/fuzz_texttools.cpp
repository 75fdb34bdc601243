// Text treatment with an advert expression from the input: the first line is the expression, the
// rest the chapter text. Runaway expressions must end with no match, not hang.

#include "capture/texttools.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tess;
    if (size < 1)
        return 0;
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qsizetype newline = input.indexOf(u'\n');
    const QString expression = newline >= 0 ? input.left(newline) : QString();
    const QString text = newline >= 0 ? input.mid(newline + 1) : input;
    const int op = data[0] % 7;
    getHandleText(text, op, (data[0] >> 3) % 4, (data[0] >> 5) % 4, expression, QStringLiteral("广告"),
                  data[0] & 1);
    interceptText(text, 50, data[0] % 3);
    convertB2Q(text.left(64));
    return 0;
}
