#include "capture/chineseconvert.h"

#include "storage/bookinfo.h"

#include <opencc/opencc.h>

#include <QMutex>
#include <QMutexLocker>

#include <cstring>
#include <map>
#include <memory>

namespace tess {

namespace {

// OpenCC's converters take a while to load their dictionaries: each is opened once and kept for
// the life of the program. One conversion at a time per converter.
struct Converter {
    opencc_t handle = reinterpret_cast<opencc_t>(-1);
    QString error;
    QMutex mutex;
    ~Converter()
    {
        if (handle != reinterpret_cast<opencc_t>(-1))
            opencc_close(handle);
    }
};

Converter *converterFor(const QString &mode)
{
    static QMutex lock;
    // Closed with the program: OpenCC's dictionaries go back at its end like any other memory.
    static std::map<QString, std::unique_ptr<Converter>> converters;
    QMutexLocker locker(&lock);
    std::unique_ptr<Converter> &c = converters[mode];
    if (!c) {
        c = std::make_unique<Converter>();
        if (!STRS_BOOK_CONVERSIONS.contains(mode) || mode.isEmpty()) {
            c->error = QStringLiteral("未知的简繁转换方式“%1”").arg(mode);
        } else {
            c->handle = opencc_open((mode + QStringLiteral(".json")).toUtf8().constData());
            if (c->handle == reinterpret_cast<opencc_t>(-1))
                c->error = QStringLiteral("无法载入 OpenCC 的“%1”转换（%2）").arg(mode, QString::fromUtf8(opencc_error()));
        }
    }
    return c.get();
}

} // namespace

std::optional<QString> convertChinese(const QString &text, const QString &mode)
{
    if (mode.isEmpty() || text.isEmpty())
        return text;
    Converter *c = converterFor(mode);
    if (c->handle == reinterpret_cast<opencc_t>(-1))
        return std::nullopt;
    const QByteArray in = text.toUtf8();
    QMutexLocker locker(&c->mutex);
    char *out = opencc_convert_utf8(c->handle, in.constData(), size_t(in.size()));
    if (!out)
        return std::nullopt;
    QString converted = QString::fromUtf8(out, qsizetype(std::strlen(out)));
    opencc_convert_utf8_free(out);
    return converted;
}

bool chineseConversionAvailable(const QString &mode, QString *reason)
{
    if (mode.isEmpty())
        return true;
    Converter *c = converterFor(mode);
    if (reason)
        *reason = c->error;
    return c->handle != reinterpret_cast<opencc_t>(-1);
}

} // namespace tess
