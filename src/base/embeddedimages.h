#pragma once
// The three images the program carries inside itself as Base64 text: decoded in memory only.

#include <QByteArray>

namespace tess {

enum class EmbeddedImage {
    Icon,   // Windows icon, 64 x 64, 32 bits per pixel
    Logo,   // PNG, 80 x 80, RGBA
    QrCode, // PNG, 125 x 125, RGBA
};

// The Base64 text of an image, as stored in the program.
QByteArray embeddedImageBase64(EmbeddedImage image);
// The decoded file bytes of an image.
QByteArray embeddedImageBytes(EmbeddedImage image);

} // namespace tess
