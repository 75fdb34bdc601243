#include "capture/cover.h"

#include "web/fetch.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextOption>

namespace tess {

ImageType imageTypeOfBytes(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return {QStringLiteral("image/jpeg"), QStringLiteral("jpg")};
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return {QStringLiteral("image/png"), QStringLiteral("png")};
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return {QStringLiteral("image/gif"), QStringLiteral("gif")};
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return {QStringLiteral("image/webp"), QStringLiteral("webp")};
    return {};
}

FetchedImage fetchImage(const QString &url, int timeout, int tries, FetchControl *control)
{
    FetchedImage image;
    FetchFailure failure;
    const OptionalResponse res = getHtmlRequests(url, timeout, tries, &failure, control);
    if (!res) {
        image.error = failure.error.isEmpty() ? QStringLiteral("无法下载") : failure.error;
        return image;
    }
    if (!res->usable()) {
        image.error = QStringLiteral("网站回应 HTTP %1").arg(res->status);
        return image;
    }
    if (res->body.size() > INT_MAX_IMAGE_BYTES) {
        image.error = QStringLiteral("图片超过 %1 MiB").arg(INT_MAX_IMAGE_BYTES >> 20);
        return image;
    }
    image.type = imageTypeOfBytes(res->body);
    if (image.type.mediaType.isEmpty()) {
        image.error = QStringLiteral("不是 JPEG、PNG、GIF 或 WebP 图片");
        return image;
    }
    image.bytes = res->body;
    return image;
}

QByteArray generatedCover(const QString &title, const QString &author)
{
    // Text needs fonts, and fonts need a graphical application (the command line makes an
    // offscreen one).
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return {};
    constexpr int width = 600, height = 800;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0xfd, 0xfb, 0xf5));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor ink(0x7a, 0x2e, 0x1e);
    p.setPen(QPen(ink, 3));
    p.drawRect(30, 30, width - 60, height - 60);
    p.setPen(QPen(ink, 1));
    p.drawRect(40, 40, width - 80, height - 80);

    QTextOption centred(Qt::AlignCenter);
    centred.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QFont titleFont(QStringLiteral("Noto Serif CJK SC"));
    titleFont.setStyleHint(QFont::Serif);
    titleFont.setBold(true);
    // The title as large as fits three lines of the page's width.
    const QRectF titleBox(70, 150, width - 140, 340);
    for (int size = 64; size >= 20; size -= 4) {
        titleFont.setPixelSize(size);
        const QRect need = QFontMetrics(titleFont).boundingRect(titleBox.toRect(),
                                                                Qt::AlignCenter | Qt::TextWrapAnywhere, title);
        if (need.height() <= titleBox.height() && need.width() <= titleBox.width())
            break;
    }
    p.setFont(titleFont);
    p.setPen(QColor(0x1a, 0x1a, 0x1a));
    p.drawText(titleBox, title, centred);
    if (!author.isEmpty()) {
        QFont authorFont(QStringLiteral("Noto Serif CJK SC"));
        authorFont.setStyleHint(QFont::Serif);
        authorFont.setPixelSize(30);
        p.setFont(authorFont);
        p.setPen(ink);
        p.drawText(QRectF(70, 540, width - 140, 120), author + QStringLiteral(" 著"), centred);
    }
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return png;
}

} // namespace tess
