// Link resolution: the first line is the base address, the rest the link.

#include "web/url.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tess;
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype newline = input.indexOf(u'\n');
    const QString base = newline >= 0 ? input.left(newline) : QStringLiteral("https://h.example/b/");
    const QString link = newline >= 0 ? input.mid(newline + 1) : input;
    const QString whole = getWholeURL(link, base);
    getDomainFromeUrl(whole, 0);
    getDomainFromeUrl(base, 1);
    joinURL(base, link);
    // A link may make the result longer only by the base and a separator.
    if (whole.size() > base.size() + link.size() + 16)
        __builtin_trap();
    return 0;
}
