// Build-time generator of the program's pictures.
//
//   tess_imagegen embedded OUT.cpp URL
//       draws the program icon (ICO 64x64, 32 bpp), the logo (PNG 80x80 RGBA) and the QR code of
//       URL (PNG 125x125 RGBA) and writes them as Base64 text into a C++ source file.
//   tess_imagegen images THEME_DIR OUT_DIR STAMP
//       writes the pictures of the images folder, made from the icon theme in THEME_DIR.
//
// Runs on the offscreen platform, so it needs no display.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <qrencode.h>

namespace {

void fail(const QString &message)
{
    std::fprintf(stderr, "tess_imagegen: %s\n", qPrintable(message));
    std::exit(1);
}

QImage canvas(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        fail(QStringLiteral("cannot write %1: %2").arg(QString::fromLatin1(format), writer.errorString()));
    return bytes;
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        fail(QStringLiteral("cannot write %1").arg(path));
}

// ---------------------------------------------------------------------------------------------
// The program's own art: an open book on a blue tile, with a large T across its pages.

void drawBookMark(QPainter &p, const QRectF &r)
{
    const qreal w = r.width();
    const qreal h = r.height();
    auto at = [&](qreal x, qreal y) { return QPointF(r.left() + x * w, r.top() + y * h); };

    // Pages: two gently curved leaves meeting at the spine.
    QPainterPath left;
    left.moveTo(at(0.50, 0.30));
    left.cubicTo(at(0.38, 0.22), at(0.22, 0.22), at(0.10, 0.27));
    left.lineTo(at(0.10, 0.80));
    left.cubicTo(at(0.22, 0.75), at(0.38, 0.75), at(0.50, 0.83));
    left.closeSubpath();
    QPainterPath right;
    right.moveTo(at(0.50, 0.30));
    right.cubicTo(at(0.62, 0.22), at(0.78, 0.22), at(0.90, 0.27));
    right.lineTo(at(0.90, 0.80));
    right.cubicTo(at(0.78, 0.75), at(0.62, 0.75), at(0.50, 0.83));
    right.closeSubpath();

    QLinearGradient paper(at(0.1, 0.2), at(0.9, 0.85));
    paper.setColorAt(0, QColor(0xff, 0xfd, 0xf6));
    paper.setColorAt(1, QColor(0xee, 0xe6, 0xd2));
    p.setPen(QPen(QColor(0x20, 0x4a, 0x87), qMax<qreal>(1.0, w * 0.025), Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    p.setBrush(paper);
    p.drawPath(left);
    p.drawPath(right);

    // Lines of text on the pages.
    p.setPen(QPen(QColor(0xb8, 0xc4, 0xd6), qMax<qreal>(0.8, w * 0.018), Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i) {
        const qreal y = 0.52 + i * 0.08;
        p.drawLine(at(0.17, y), at(0.40, y + 0.01));
        p.drawLine(at(0.60, y + 0.01), at(0.83, y));
    }

    // The letter T, standing on the spine.
    QPainterPath t;
    t.addRoundedRect(QRectF(at(0.26, 0.12), at(0.74, 0.25)), w * 0.03, w * 0.03);
    t.addRoundedRect(QRectF(at(0.435, 0.12), at(0.565, 0.70)), w * 0.03, w * 0.03);
    t.setFillRule(Qt::WindingFill);
    QLinearGradient orange(at(0.3, 0.1), at(0.6, 0.7));
    orange.setColorAt(0, QColor(0xfc, 0xaf, 0x3e));
    orange.setColorAt(1, QColor(0xce, 0x5c, 0x00));
    p.setPen(QPen(QColor(0x8f, 0x39, 0x02), qMax<qreal>(1.0, w * 0.02), Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    p.setBrush(orange);
    p.drawPath(t.simplified());
}

QImage programIcon(int size)
{
    QImage image = canvas(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(size * 0.03, size * 0.03, size * 0.94, size * 0.94);
    QLinearGradient sky(tile.topLeft(), tile.bottomRight());
    sky.setColorAt(0, QColor(0x72, 0x9f, 0xcf));
    sky.setColorAt(1, QColor(0x20, 0x4a, 0x87));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRoundedRect(tile, size * 0.18, size * 0.18);
    drawBookMark(p, tile.adjusted(size * 0.04, size * 0.06, -size * 0.04, -size * 0.02));
    return image;
}

QImage programLogo(int size)
{
    QImage image = canvas(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(size * 0.02, size * 0.02, size * 0.96, size * 0.96);
    QRadialGradient glow(disc.center(), disc.width() / 2, disc.topLeft() + QPointF(size * 0.3, size * 0.3));
    glow.setColorAt(0, QColor(0x8a, 0xe2, 0x34));
    glow.setColorAt(1, QColor(0x3f, 0x7f, 0x05));
    p.setPen(QPen(QColor(0x2e, 0x57, 0x04), size * 0.025));
    p.setBrush(glow);
    p.drawEllipse(disc);
    drawBookMark(p, disc.adjusted(size * 0.1, size * 0.1, -size * 0.1, -size * 0.06));
    return image;
}

QImage qrCode(const QByteArray &text, int size)
{
    QRcode *code = QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_M);
    if (!code)
        fail(QStringLiteral("cannot encode the QR code"));
    const int modules = code->width;
    const int quiet = 4;
    const int scale = size / (modules + 2 * quiet);
    if (scale < 1)
        fail(QStringLiteral("the address is too long for a %1 pixel QR code").arg(size));
    const int offset = (size - modules * scale) / 2;
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            if (code->data[y * modules + x] & 1)
                p.fillRect(offset + x * scale, offset + y * scale, scale, scale, Qt::black);
        }
    }
    p.end();
    QRcode_free(code);
    return image;
}

QString base64Literal(const QByteArray &bytes)
{
    const QByteArray text = bytes.toBase64();
    QString out;
    for (qsizetype i = 0; i < text.size(); i += 96)
        out += QStringLiteral("    \"%1\"\n").arg(QString::fromLatin1(text.mid(i, 96)));
    return out;
}

int writeEmbedded(const QString &outCpp, const QByteArray &url)
{
    const QByteArray icon = encode(programIcon(64), "ico");
    const QByteArray logo = encode(programLogo(80), "png");
    const QByteArray qr = encode(qrCode(url, 125), "png");
    QString source;
    QTextStream s(&source);
    s << "// Generated by tess_imagegen at build time. Do not edit.\n"
         "#include \"base/embeddedimages_data.h\"\n\n"
         "namespace tess::embedded {\n\n";
    s << "const char *const iconBase64 =\n" << base64Literal(icon) << "    ;\n\n";
    s << "const char *const logoBase64 =\n" << base64Literal(logo) << "    ;\n\n";
    s << "const char *const qrCodeBase64 =\n" << base64Literal(qr) << "    ;\n\n";
    s << "} // namespace tess::embedded\n";
    s.flush();
    QDir().mkpath(QFileInfo(outCpp).absolutePath());
    writeBytes(outCpp, source.toUtf8());
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Pictures of the images folder, made from the icon theme.

enum class Badge { None, Digit, Check, Half, Icon };

struct Picture {
    const char *file; // name in the images folder; ".ico" files are written as Windows icons
    int size;         // 32 toolbar of the main window and buttons, 24 other toolbars, 16 rows and menus
    const char *base; // icon of the theme, "context/name"
    Badge badge = Badge::None;
    const char *mark = nullptr; // digit text, or the theme icon of an Icon badge
};

// Pictures are chosen by meaning. Start commands carry the number of their start mode
// (1 smart, 2 multi-thread, 3 single-thread), as the main window's buttons are labelled.
const Picture kPictures[] = {
    {"about.png", 32, "status/dialog-information"},
    {"all_sel.png", 24, "actions/edit-select-all"},
    {"all_start.png", 32, "actions/media-skip-forward", Badge::Digit, "1"},
    {"all_start2.png", 32, "actions/media-skip-forward", Badge::Digit, "2"},
    {"all_start3.png", 32, "actions/media-skip-forward", Badge::Digit, "3"},
    {"analysis.png", 24, "actions/system-search"},
    {"audir.png", 24, "actions/format-justify-left", Badge::Digit, "1"},
    {"book.png", 16, "mimetypes/x-office-address-book"},
    {"bottom.png", 24, "actions/go-bottom"},
    {"cancel.png", 32, "actions/process-stop"},
    {"clean.png", 24, "places/user-trash"},
    {"complete.png", 16, "mimetypes/x-office-document", Badge::Check},
    {"copy.png", 16, "actions/edit-copy"},
    {"del_rep1.png", 24, "actions/list-remove", Badge::Digit, "1"},
    {"del_rep2.png", 24, "actions/list-remove", Badge::Digit, "2"},
    {"delete.png", 32, "actions/edit-delete"},
    {"down.png", 24, "actions/go-down"},
    {"edit_web.ico", 32, "apps/internet-web-browser", Badge::Icon, "apps/accessories-text-editor"},
    {"empty.png", 16, "mimetypes/empty"},
    {"excel.png", 24, "mimetypes/x-office-spreadsheet"},
    {"find.png", 16, "actions/edit-find"},
    {"help.png", 32, "apps/help-browser"},
    {"in.png", 24, "actions/document-open"},
    {"indent.png", 24, "actions/format-indent-less"},
    {"index1.png", 24, "actions/edit-find-replace", Badge::Digit, "1"},
    {"index2.png", 24, "actions/edit-find-replace", Badge::Digit, "一"},
    {"leave.png", 32, "actions/system-log-out"},
    {"log.ico", 32, "apps/office-calendar"},
    {"new.ico", 32, "actions/document-new"},
    {"notepad.png", 24, "apps/accessories-text-editor"},
    {"out.png", 24, "actions/document-save-as"},
    {"part.png", 16, "mimetypes/text-x-generic", Badge::Half},
    {"path.png", 32, "status/folder-open"},
    {"pause.png", 32, "actions/media-playback-pause"},
    {"redown.png", 32, "actions/media-skip-backward"},
    {"reduce.png", 24, "actions/edit-cut"},
    {"refresh.png", 32, "actions/view-refresh"},
    {"rev_sel.png", 24, "actions/edit-select-all", Badge::Icon, "actions/view-refresh"},
    {"save.png", 32, "actions/document-save"},
    {"scode.ico", 32, "mimetypes/text-html"},
    {"setup.ico", 32, "categories/preferences-system"},
    {"site.png", 16, "categories/applications-internet"},
    {"sort.png", 24, "actions/format-justify-fill", Badge::Icon, "actions/document-save"},
    {"split.png", 24, "actions/format-justify-left"},
    {"sreach.png", 16, "actions/system-search"},
    {"start.png", 32, "actions/media-playback-start", Badge::Digit, "1"},
    {"start2.png", 32, "actions/media-playback-start", Badge::Digit, "2"},
    {"start3.png", 32, "actions/media-playback-start", Badge::Digit, "3"},
    {"step01.png", 16, "apps/internet-web-browser"},
    {"step02.png", 16, "actions/document-properties"},
    {"step03.png", 16, "apps/utilities-system-monitor"},
    {"step04.png", 16, "actions/format-justify-fill"},
    {"success.png", 16, "mimetypes/text-x-generic", Badge::Check},
    {"tag01.png", 16, "mimetypes/text-html", Badge::Digit, "1"},
    {"tag02.png", 16, "mimetypes/text-html", Badge::Digit, "2"},
    {"tag03.png", 16, "mimetypes/text-html", Badge::Digit, "3"},
    {"tag04.png", 16, "mimetypes/text-html", Badge::Digit, "4"},
    {"task.ico", 32, "apps/system-software-update"},
    {"text.png", 16, "mimetypes/text-x-generic"},
    {"title.png", 24, "actions/format-text-bold"},
    {"top.png", 24, "actions/go-top"},
    {"trim.png", 24, "actions/edit-clear"},
    {"up.png", 24, "actions/go-up"},
    {"web.ico", 32, "apps/internet-web-browser"},
};

QImage themeIcon(const QString &themeDir, const QString &name, int size)
{
    // The theme's own drawing for this size when it has one, else a larger one made smaller,
    // else a smaller one.
    QList<int> sizes = {size};
    for (int s : {32, 24, 22, 16}) {
        if (s > size)
            sizes.append(s);
    }
    for (int s : {32, 24, 22, 16}) {
        if (s < size)
            sizes.append(s);
    }
    for (int s : sizes) {
        const QString path = QDir(themeDir).filePath(QStringLiteral("%1x%1/%2.png").arg(s).arg(name));
        QImage image;
        if (image.load(path)) {
            image = image.convertToFormat(QImage::Format_ARGB32);
            if (image.width() != size)
                image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            return image;
        }
    }
    fail(QStringLiteral("icon %1 not found in %2").arg(name, themeDir));
    return {};
}

void drawBadge(QPainter &p, const Picture &pic, const QString &themeDir)
{
    const int size = pic.size;
    const qreal d = size * (size >= 24 ? 0.47 : 0.6);
    const QRectF r(size - d, size - d, d, d);
    switch (pic.badge) {
    case Badge::None:
        return;
    case Badge::Icon: {
        const int small = size >= 32 ? 16 : size / 2;
        p.drawImage(QPoint(size - small, size - small),
                    themeIcon(themeDir, QString::fromLatin1(pic.mark), small));
        return;
    }
    case Badge::Check: {
        p.setPen(QPen(QColor(0x2e, 0x57, 0x04), qMax<qreal>(1, size / 24.0)));
        p.setBrush(QColor(0x73, 0xd2, 0x16));
        p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
        QPainterPath tick;
        tick.moveTo(r.left() + d * 0.25, r.top() + d * 0.52);
        tick.lineTo(r.left() + d * 0.43, r.top() + d * 0.70);
        tick.lineTo(r.left() + d * 0.76, r.top() + d * 0.32);
        p.setPen(QPen(Qt::white, qMax<qreal>(1.4, d * 0.17), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
        return;
    }
    case Badge::Half: {
        // Half a disc filled: work in progress.
        const QRectF disc = r.adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(disc);
        p.setBrush(QColor(0xf5, 0x79, 0x00));
        p.drawPie(disc, 90 * 16, 180 * 16);
        p.setPen(QPen(QColor(0xce, 0x5c, 0x00), qMax<qreal>(1, size / 24.0)));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(disc);
        return;
    }
    case Badge::Digit: {
        p.setPen(QPen(QColor(0x20, 0x4a, 0x87), qMax<qreal>(1, size / 24.0)));
        p.setBrush(QColor(0x34, 0x65, 0xa4));
        p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        font.setBold(true);
        font.setPixelSize(qMax(7, int(d * 0.78)));
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(r.adjusted(0, -d * 0.06, 0, 0), Qt::AlignCenter, QString::fromUtf8(pic.mark));
        return;
    }
    }
}

int writeImages(const QString &themeDir, const QString &outDir, const QString &stamp)
{
    if (!QDir().mkpath(outDir))
        fail(QStringLiteral("cannot create %1").arg(outDir));
    for (const Picture &pic : kPictures) {
        QImage image = themeIcon(themeDir, QString::fromLatin1(pic.base), pic.size);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            drawBadge(p, pic, themeDir);
        }
        const QString file = QString::fromLatin1(pic.file);
        writeBytes(QDir(outDir).filePath(file),
                   encode(image, file.endsWith(QLatin1String(".ico")) ? "ico" : "png"));
    }
    writeBytes(stamp, QByteArray::number(int(std::size(kPictures))) + " pictures\n");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == u"embedded")
        return writeEmbedded(args[2], args[3].toUtf8());
    if (args.size() == 5 && args[1] == u"images")
        return writeImages(args[2], args[3], args[4]);
    if (args.size() == 3 && args[1] == u"icon") {
        // The program icon for desktop entries, large enough for any launcher.
        QDir().mkpath(QFileInfo(args[2]).absolutePath());
        writeBytes(args[2], encode(programIcon(256), "png"));
        return 0;
    }
    std::fprintf(stderr, "usage: tess_imagegen embedded OUT.cpp URL | images THEME_DIR OUT_DIR STAMP | icon OUT.png\n");
    return 2;
}
