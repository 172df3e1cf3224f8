/*
 * Decodes a picture held in memory, header first and pixels second; the image stays null unless
 * the status is decoded.
 */
#include "core/RichText/BoundedImageDecoder.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

namespace vanto::BoundedImageDecoder {

Result decode(const QByteArray &data, const QByteArray &format, qint64 maxPixels)
{
    Result result;
    if (data.isEmpty())
        return result;
    ImageDecodeLimits::install();
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return result;
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(format.isEmpty());
    if (!reader.canRead())
        return result;
    const QSize size = reader.size();
    // A reader that cannot tell the size first is not trusted with the pixels either.
    if (!size.isValid())
        return result;
    // Widened before multiplying, since 65536 x 65536 overflows a 32-bit int. The smaller cap
    // wins, so a caller can lower the limit but not raise it.
    if (static_cast<qint64>(size.width()) * size.height() > std::min(maxPixels, maxPixelCount)) {
        result.status = Status::tooManyPixels;
        return result;
    }
    QImage image = reader.read();
    if (image.isNull())
        return result;
    result.status = Status::decoded;
    result.image = std::move(image);
    return result;
}

} // namespace vanto::BoundedImageDecoder
