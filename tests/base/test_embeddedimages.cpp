#include "base/embeddedimages.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QtEndian>
#include <gtest/gtest.h>
#include <qrencode.h>

using namespace tess;

namespace {
QImage decode(const QByteArray &bytes, const char *format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, format);
    return reader.read();
}

bool dark(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}
} // namespace

TEST(EmbeddedImages, IconIsA64PixelWindowsIconOf32Bits)
{
    const QByteArray base64 = embeddedImageBase64(EmbeddedImage::Icon);
    ASSERT_FALSE(base64.isEmpty());
    const QByteArray ico = embeddedImageBytes(EmbeddedImage::Icon);
    ASSERT_GE(ico.size(), 22 + 40);
    EXPECT_EQ(ico, QByteArray::fromBase64(base64));
    // Header: reserved 0, type 1 (icon), one image; its entry: 64 x 64, 32 bits per pixel.
    const auto *d = reinterpret_cast<const uchar *>(ico.constData());
    EXPECT_EQ(qFromLittleEndian<quint16>(d + 0), 0);
    EXPECT_EQ(qFromLittleEndian<quint16>(d + 2), 1);
    EXPECT_EQ(qFromLittleEndian<quint16>(d + 4), 1);
    EXPECT_EQ(d[6], 64);
    EXPECT_EQ(d[7], 64);
    EXPECT_EQ(qFromLittleEndian<quint16>(d + 12), 32);
    const quint32 offset = qFromLittleEndian<quint32>(d + 18);
    ASSERT_LT(offset + 16, quint32(ico.size()));
    EXPECT_EQ(qFromLittleEndian<quint16>(d + offset + 14), 32); // bit count of the bitmap itself

    const QImage image = decode(ico, "ico");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(64, 64));
    EXPECT_TRUE(image.hasAlphaChannel());
}

TEST(EmbeddedImages, LogoAndQrCodeArePngOf8BitRgba)
{
    struct Case {
        EmbeddedImage image;
        int size;
    };
    for (const Case &c : {Case{EmbeddedImage::Logo, 80}, Case{EmbeddedImage::QrCode, 125}}) {
        const QByteArray png = embeddedImageBytes(c.image);
        ASSERT_GT(png.size(), 33);
        ASSERT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
        const auto *d = reinterpret_cast<const uchar *>(png.constData());
        EXPECT_EQ(QByteArray(png.constData() + 12, 4), QByteArray("IHDR"));
        EXPECT_EQ(qFromBigEndian<quint32>(d + 16), quint32(c.size));
        EXPECT_EQ(qFromBigEndian<quint32>(d + 20), quint32(c.size));
        EXPECT_EQ(d[24], 8); // bit depth
        EXPECT_EQ(d[25], 6); // colour type: RGBA
        const QImage image = decode(png, "png");
        EXPECT_EQ(image.size(), QSize(c.size, c.size));
    }
}

TEST(EmbeddedImages, QrCodeHoldsTheDownloadAddress)
{
    const QImage image = decode(embeddedImageBytes(EmbeddedImage::QrCode), "png");
    ASSERT_EQ(image.size(), QSize(125, 125));
    QRcode *code = QRcode_encodeString8bit(TESS_DOWNLOAD_URL, 0, QR_ECLEVEL_M);
    ASSERT_NE(code, nullptr);
    const int modules = code->width;

    // The top-left finder pattern shows where the code starts and how large a module is.
    int left = -1;
    int top = -1;
    for (int y = 0; y < image.height() && top < 0; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (dark(image, x, y)) {
                left = x;
                top = y;
                break;
            }
        }
    }
    ASSERT_GE(left, 4); // a quiet zone around the code
    int run = 0;
    while (left + run < image.width() && dark(image, left + run, top))
        ++run;
    ASSERT_EQ(run % 7, 0);
    const int scale = run / 7;
    ASSERT_LE(left + modules * scale, image.width());

    int wrong = 0;
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            const bool expected = code->data[y * modules + x] & 1;
            wrong += dark(image, left + x * scale + scale / 2, top + y * scale + scale / 2) != expected;
        }
    }
    QRcode_free(code);
    EXPECT_EQ(wrong, 0);
}
