#include "ui/images.h"

#include "base/constants.h"
#include "base/embeddedimages.h"
#include "base/programfolder.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QToolButton>

#include <cstdio>

namespace tess {

namespace {

void reportMissing(const QString &error, const QString &path)
{
    std::fprintf(stderr, "%s\n%s\n", error.toLocal8Bit().constData(), path.toLocal8Bit().constData());
}

QString imagePath(const QString &fileName) { return dataPath(STR_IMAGES_DIR + QLatin1Char('/') + fileName); }

QPixmap fromEmbedded(EmbeddedImage image)
{
    QPixmap p;
    p.loadFromData(embeddedImageBytes(image));
    return p;
}

} // namespace

QPixmap loadImage(const QString &fileName)
{
    const QString path = imagePath(fileName);
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) {
        reportMissing(QStringLiteral("无法读取图片：%1").arg(reader.errorString()), path);
        return {};
    }
    return QPixmap::fromImage(image);
}

QPixmap loadImage(const QString &fileName, QAbstractButton *control, bool withText)
{
    const QPixmap picture = loadImage(fileName);
    if (control && !picture.isNull()) {
        control->setIcon(QIcon(picture));
        control->setIconSize(picture.size());
        if (auto *tool = qobject_cast<QToolButton *>(control))
            tool->setToolButtonStyle(withText ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
        else if (!withText)
            control->setText(QString());
    }
    return picture;
}

QPixmap loadImage(const QString &fileName, QLabel *control)
{
    const QPixmap picture = loadImage(fileName);
    if (control && !picture.isNull())
        control->setPixmap(picture);
    return picture;
}

QIcon loadIcon(const QString &fileName)
{
    const QString path = imagePath(fileName);
    if (!QFileInfo::exists(path)) {
        reportMissing(QStringLiteral("图片文件不存在"), path);
        return {};
    }
    QIcon icon(path);
    if (icon.availableSizes().isEmpty() && icon.pixmap(32, 32).isNull()) {
        reportMissing(QStringLiteral("无法读取图片"), path);
        return {};
    }
    return icon;
}

QIcon programIcon() { return QIcon(fromEmbedded(EmbeddedImage::Icon)); }
QPixmap programLogo() { return fromEmbedded(EmbeddedImage::Logo); }
QPixmap programQrCode() { return fromEmbedded(EmbeddedImage::QrCode); }

} // namespace tess
