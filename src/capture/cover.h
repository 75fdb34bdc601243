#pragma once
// Images of a book: the type of an image told by its bytes, images fetched from a site with their
// size and type checked, and the title cover drawn for a book without a cover image.

#include <QByteArray>
#include <QString>

namespace tess {

class FetchControl;

// The largest image taken (cover or illustration).
inline constexpr qsizetype INT_MAX_IMAGE_BYTES = qsizetype(5) << 20;

struct ImageType {
    QString mediaType; // "" when the bytes are no image the program takes
    QString suffix;    // "jpg", "png", "gif", "webp"
};

// JPEG, PNG, GIF and WebP by their first bytes; anything else (an HTML page served as ".jpg")
// is no image.
ImageType imageTypeOfBytes(const QByteArray &bytes);

struct FetchedImage {
    QByteArray bytes;
    ImageType type;
    QString error; // why there is no image; "" when there is
    bool ok() const { return error.isEmpty(); }
};

// Fetches the image at `url` (with `control` a capture run's pacing and stop flag), refusing a
// failed answer, a body over INT_MAX_IMAGE_BYTES and bytes that are no image.
FetchedImage fetchImage(const QString &url, int timeout, int tries, FetchControl *control = nullptr);

// A plain title cover (PNG, 600 x 800) with the book name and the author. Empty when the program
// has no graphical application to draw text with.
QByteArray generatedCover(const QString &title, const QString &author);

} // namespace tess
