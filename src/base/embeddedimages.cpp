#include "base/embeddedimages.h"

#include "base/embeddedimages_data.h"

namespace tess {

QByteArray embeddedImageBase64(EmbeddedImage image)
{
    switch (image) {
    case EmbeddedImage::Icon:
        return QByteArray(embedded::iconBase64);
    case EmbeddedImage::Logo:
        return QByteArray(embedded::logoBase64);
    case EmbeddedImage::QrCode:
        return QByteArray(embedded::qrCodeBase64);
    }
    return {};
}

QByteArray embeddedImageBytes(EmbeddedImage image)
{
    const auto decoded =
        QByteArray::fromBase64Encoding(embeddedImageBase64(image), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

} // namespace tess
