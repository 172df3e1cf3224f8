#pragma once

#include <QtGlobal>

namespace vanto {

// The rules every decoder of untrusted image data follows.
namespace ImageDecodeLimits {

// Images whose header claims more pixels than this are refused before decoding:
// 16384 x 16384, the most a history of the largest memory limit holds as 32-bit pixels.
inline constexpr qint64 maxPixelCount = qint64(1) << 28;

// Enough for the largest accepted image at 8 bytes per pixel (16-bit formats); Qt's default of
// 128 MB refuses ordinary photos.
inline constexpr int allocationLimitMB = 2048;

// Raises Qt's image allocation limit, once per process; safe from any thread. The start-up calls
// it, so that no decoder ever runs under the default.
void install();

// Whether an image of that size stays within the pixel count.
bool acceptsSize(qint64 width, qint64 height);

} // namespace ImageDecodeLimits
} // namespace vanto
