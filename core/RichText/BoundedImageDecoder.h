#pragma once

#include "core/Preview/ImageDecodeLimits.h"

#include <QByteArray>
#include <QImage>

namespace vanto {

// Decodes pictures that arrive inside other data (RTF pictures, data: images of HTML).
// The header's size is checked before any pixel is decoded, by the rule every decoder of
// untrusted images follows (ImageDecodeLimits): more than 16384 x 16384 pixels are refused.
namespace BoundedImageDecoder {

inline constexpr qint64 maxPixelCount = ImageDecodeLimits::maxPixelCount;

enum class Status { decoded, tooManyPixels, unreadable };

struct Result {
    Status status = Status::unreadable;
    QImage image;
};

// `format` names the expected format ("png", "jpeg"); empty lets the reader guess. `maxPixels`
// lowers the cap for callers with a budget of their own.
Result decode(const QByteArray &data, const QByteArray &format = {}, qint64 maxPixels = maxPixelCount);

} // namespace BoundedImageDecoder
} // namespace vanto
