#pragma once

#include <QByteArray>
#include <QImage>

namespace vanto {

// Decodes pictures that arrive inside other data (RTF pictures, data: images of HTML).
// The header's size is checked before any pixel is decoded, by the same rule as the
// history's images (MemoryImagePreview): more than 16384 x 16384 pixels are refused.
namespace BoundedImageDecoder {

constexpr qint64 maxPixelCount = qint64(1) << 28;

enum class Status { decoded, tooManyPixels, unreadable };

struct Result {
    Status status = Status::unreadable;
    QImage image;
};

// `format` names the expected format ("png", "jpeg"); empty lets the reader guess.
Result decode(const QByteArray &data, const QByteArray &format = {});

} // namespace BoundedImageDecoder
} // namespace vanto
