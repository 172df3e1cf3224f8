/*
 * Picks an icon for a row from its list of identifiers, cuts away the transparent margin and
 * remembers the result. rowIcon asks the source first and turns to the cache only once an icon was
 * found, so the cache saves the trimming and not the lookup. The trimming redraws the icon in a
 * transparent square, finds the bounds of its visible pixels and copies that rectangle out. The
 * cache is one static object without a lock, shared by rowIcon and clearCache.
 */
#include "app/Views/Settings/SettingsApplicationIcon.h"

#include "core/Views/Row/AppIconHelper.h"

#include <QCache>
#include <QPainter>

#include <algorithm>

namespace vanto::SettingsApplicationIcon {

namespace {

QCache<QString, QImage> &cache()
{
    static QCache<QString, QImage> instance(cacheLimit);
    return instance;
}

} // namespace

QImage trimmingTransparentPadding(const QImage &image)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return image;
    QImage canvas(workingSize, workingSize, QImage::Format_RGBA8888_Premultiplied);
    if (canvas.isNull())
        return image;
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Fits the longer side to the canvas and keeps the proportions: 512 × 256 gives a scale of
        // 0.5 and a drawing of 256 × 128 at (0, 64).
        const double scale = double(workingSize) / std::max(image.width(), image.height());
        const QSizeF size(image.width() * scale, image.height() * scale);
        painter.drawImage(QRectF(QPointF((workingSize - size.width()) / 2, (workingSize - size.height()) / 2), size),
                          image);
    }
    // The bounds start inverted, so a canvas without a visible pixel leaves maxX below minX, which
    // the test after the loop recognises.
    int minX = workingSize, minY = workingSize, maxX = -1, maxY = -1;
    for (int y = 0; y < workingSize; ++y) {
        const uchar *line = canvas.constScanLine(y);
        for (int x = 0; x < workingSize; ++x) {
            // This format stores the bytes as R, G, B, A on any machine, so the alpha is the
            // fourth byte of a pixel.
            if (line[x * 4 + 3] > visibleAlpha) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    if (maxX < minX || maxY < minY)
        return image;
    if (minX == 0 && minY == 0 && maxX == workingSize - 1 && maxY == workingSize - 1)
        return image;
    // Both bounds are inclusive, hence the + 1: columns 10 to 245 are 236 wide.
    QImage cropped = canvas.copy(minX, minY, maxX - minX + 1, maxY - minY + 1);
    return cropped.isNull() ? image : cropped;
}

QImage rowIcon(const QStringList &bundleIDs, const IconSource &source)
{
    if (bundleIDs.isEmpty())
        return {};
    const IconSource lookup = source ? source : [](const QString &id) { return AppIconHelper::shared().icon(id); };
    QImage found;
    for (const QString &id : bundleIDs) {
        found = lookup(id);
        if (!found.isNull())
            break;
    }
    if (found.isNull())
        return {};
    if (const QImage *cached = cache().object(bundleIDs.front()))
        return *cached;
    QImage trimmed = trimmingTransparentPadding(found);
    // The cache owns the copy and may drop it at a later insert, so callers receive a QImage by
    // value and never the pointer.
    cache().insert(bundleIDs.front(), new QImage(trimmed));
    return trimmed;
}

void clearCache()
{
    cache().clear();
}

} // namespace vanto::SettingsApplicationIcon
