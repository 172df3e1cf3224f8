#pragma once

#include "core/Preview/ImageDecodeLimits.h"

#include <QByteArray>
#include <QImage>

#include <optional>

namespace vanto {

// Decodes image bytes held in memory into a downscaled, upright image, or into the PNG
// thumbnail kept beside every image entry. Nothing is cached or written to disk.
class MemoryImagePreview {
public:
    // Images whose header claims more pixels than this are refused before decoding.
    static constexpr qint64 maxPixelCount = ImageDecodeLimits::maxPixelCount;

    // The longer side of the result is at most maxPixelSize; smaller images keep their size.
    static std::optional<QImage> image(const QByteArray &data, int maxPixelSize);
    static std::optional<QByteArray> thumbnail(const QByteArray &data, int maxPixelSize);
};

} // namespace vanto
