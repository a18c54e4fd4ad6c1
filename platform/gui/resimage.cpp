/*
 * Loads pictures by resource id from the compiled-in Qt resources, registering these before the
 * first lookup, and cuts a bitmap strip into equal images with one colour made transparent.
 */
#include "platform/gui/resimage.h"

#include <QImage>

#include "res/images.h"
#include "res/resource.h"

namespace {

void EnsureImages()
{
    // The initializer of the static runs once, on the first call, whichever loader makes it.
    static const bool s_bRegistered = (InitImageResources(), true);
    (void)s_bRegistered;
}

} // namespace

QIcon LoadIconResource(unsigned nID)
{
    EnsureImages();
    QIcon icon;
    if (nID == IDR_MAINFRAME) {
        icon.addFile(QStringLiteral(":/res/images/mainframe.xpm"), QSize(32, 32));
        icon.addFile(QStringLiteral(":/res/images/mainframe16.xpm"), QSize(16, 16));
    }
    return icon;
}

QPixmap LoadBitmapResource(unsigned nID)
{
    EnsureImages();
    if (nID == IDB_VARKINDS) return QPixmap(QStringLiteral(":/res/images/varkinds.xpm"));
    return {};
}

QList<QPixmap> CreateImageList(const QPixmap& strip, int cx, QColor crMask)
{
    QList<QPixmap> images;
    if (cx <= 0 || strip.isNull()) return images;
    QImage image = strip.toImage().convertToFormat(QImage::Format_ARGB32);
    // rgb() gives an opaque value, so each pixel is compared with its alpha forced to 255.
    const QRgb mask = crMask.rgb();
    for (int y = 0; y < image.height(); ++y) {
        auto* pLine = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((pLine[x] | 0xFF000000u) == mask) pLine[x] = qRgba(0, 0, 0, 0);
    }
    // A strip 50 pixels wide with cx 16 is cut at 0, 16 and 32; the last 2 columns are dropped.
    for (int x = 0; x + cx <= image.width(); x += cx)
        images.append(QPixmap::fromImage(image.copy(x, 0, cx, image.height())));
    return images;
}
