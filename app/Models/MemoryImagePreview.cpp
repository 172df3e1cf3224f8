/*
 * Decodes encoded image bytes into an image whose longer side is at most a given number of pixels,
 * and can re-encode it as a PNG thumbnail. Failures come back as an empty optional.
 */
#include "app/Models/MemoryImagePreview.h"

#include <QBuffer>
#include <QImageReader>

#include <cmath>

namespace vanto {

namespace {

// Keeps the proportions and never enlarges: 4000x3000 with a limit of 200 becomes 200x150. Very
// thin images keep at least one pixel per side.
QSize fitted(const QSize &size, int maxPixelSize)
{
    const int longer = std::max(size.width(), size.height());
    if (longer <= maxPixelSize)
        return size;
    const double scale = static_cast<double>(maxPixelSize) / longer;
    return QSize(std::max(1, static_cast<int>(std::lround(size.width() * scale))),
                 std::max(1, static_cast<int>(std::lround(size.height() * scale))));
}

} // namespace

std::optional<QImage> MemoryImagePreview::image(const QByteArray &data, int maxPixelSize)
{
    ImageDecodeLimits::install();

    if (data.isEmpty() || maxPixelSize <= 0)
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    // Applies the orientation stored in the image. A quarter turn swaps the sides, but the limit
    // still holds because it bounds the longer one.
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return std::nullopt;

    const QSize size = reader.size();
    if (size.isValid()) {
        // Checked from the reported size, before any pixels are decoded.
        if (!ImageDecodeLimits::acceptsSize(size.width(), size.height()))
            return std::nullopt;
        // Formats that support it decode straight at the smaller size.
        const QSize target = fitted(size, maxPixelSize);
        if (target != size)
            reader.setScaledSize(target);
    }
    QImage decoded = reader.read();
    if (decoded.isNull())
        return std::nullopt;
    // Formats that do not report their size up front are scaled after decoding.
    const QSize target = fitted(decoded.size(), maxPixelSize);
    if (target != decoded.size())
        decoded = decoded.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return decoded;
}

std::optional<QByteArray> MemoryImagePreview::thumbnail(const QByteArray &data, int maxPixelSize)
{
    const auto decoded = image(data, maxPixelSize);
    if (!decoded)
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    // The buffer writes straight into png, so an empty array after saving also counts as failure.
    if (!buffer.open(QIODevice::WriteOnly) || !decoded->save(&buffer, "PNG") || png.isEmpty())
        return std::nullopt;
    return png;
}

} // namespace vanto
