/*
 * Raises Qt's process-wide image allocation limit once, and checks claimed dimensions: 16384 x
 * 16384 still passes, negative sides never do.
 */
#include "core/Preview/ImageDecodeLimits.h"

#include <QImageReader>

#include <mutex>

namespace vanto::ImageDecodeLimits {

void install()
{
    static std::once_flag limitSet;
    std::call_once(limitSet, [] { QImageReader::setAllocationLimit(allocationLimitMB); });
}

bool acceptsSize(qint64 width, qint64 height)
{
    return width >= 0 && height >= 0 && width * height <= maxPixelCount;
}

} // namespace vanto::ImageDecodeLimits
