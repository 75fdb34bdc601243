// The exchange file's INI dialect: any bytes are read or refused without a crash, and what was
// read is written back in a form that reads the same.

#include "sites/inifile.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace {

bool sameDocument(const tess::IniDocument &a, const tess::IniDocument &b)
{
    if (a.sections.size() != b.sections.size())
        return false;
    for (qsizetype i = 0; i < a.sections.size(); ++i) {
        const tess::IniSection &x = a.sections[i];
        const tess::IniSection &y = b.sections[i];
        if (x.name != y.name || x.entries.size() != y.entries.size())
            return false;
        for (qsizetype e = 0; e < x.entries.size(); ++e) {
            if (x.entries[e].key != y.entries[e].key || x.entries[e].value != y.entries[e].value)
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<tess::IniDocument> doc = tess::parseIniBytes(bytes);
    if (!doc)
        return 0;
    const std::optional<tess::IniDocument> again = tess::parseIniBytes(tess::writeIni(*doc));
    if (!again || !sameDocument(*doc, *again))
        __builtin_trap();
    return 0;
}
