/*
 * Turns encoded bytes into an sRGB image and makes scaled tiles, pixel samples and encoded files
 * from it. Callers give regions in the coordinates of the edited image; the plan maps them back to
 * the original, the pixels are taken there, and the plan then orients the result. The original is
 * never changed, and no state is kept between calls. Failures come back as an empty optional or a
 * null image.
 */
#include "core/ImageEditor/ImageEditorPixels.h"

#include "core/Preview/ImageDecodeLimits.h"

#include <QBuffer>
#include <QColor>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>

namespace vanto::ImageEditorPixels {

namespace {

// The rectangle of the original without copying it; only valid while the original lives.
QImage view(const QImage &original, const QRect &rect)
{
    // With less than whole bytes to a pixel, a pixel need not start at a byte address, so the part
    // is copied instead.
    if (original.depth() % 8 != 0)
        return original.copy(rect);
    // Skips whole rows, then whole pixels: at 32 bits and 400 bytes a row, the point (3, 2) lies 2
    // * 400 + 3 * 4 = 812 bytes in. Nothing here checks bounds, so callers first make sure that
    // the original contains the rectangle.
    const uchar *first = original.constBits() + qsizetype(rect.y()) * original.bytesPerLine()
                         + qsizetype(rect.x()) * (original.depth() / 8);
    QImage part(first, rect.width(), rect.height(), original.bytesPerLine(), original.format());
    // An image built over raw memory starts without a colour space.
    part.setColorSpace(original.colorSpace());
    return part;
}

// Float products such as 1000 * 0.1 land a hair above a whole number; that hair is no pixel.
int outwards(double length)
{
    // Any real fraction rounds up, so 100.3 gives 101. The floor of 1 keeps a thin strip from
    // vanishing: 0.2 gives 1.
    return std::max(1, int(std::ceil(length - 1e-6)));
}

std::optional<QByteArray> write(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&buffer, format);
    if (!writer.write(image) || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

// The JPEG decoder fills a cut-off scan with grey and reports success. Entropy-coded data
// never holds an end-of-image marker, so a whole file has one after its last scan.
bool isCutOffJpeg(const QByteArray &data)
{
    const qsizetype lastScan = data.lastIndexOf(QByteArrayView("\xff\xda", 2));
    const qsizetype lastEnd = data.lastIndexOf(QByteArrayView("\xff\xd9", 2));
    // An end marker before the last scan, such as that of an embedded thumbnail, does not count.
    // With neither marker both positions are -1, and the data is left for the reader to judge.
    return lastEnd < lastScan;
}

} // namespace

std::optional<QImage> decode(const QByteArray &data)
{
    ImageDecodeLimits::install();
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    // Orientation stored in the file is applied while reading, so later coordinates refer to the
    // upright image.
    reader.setAutoTransform(true);
    if (reader.format() == "jpeg" && isCutOffJpeg(data))
        return std::nullopt;
    QImage image;
    if (!reader.read(&image) || image.isNull() || image.width() <= 0 || image.height() <= 0)
        return std::nullopt;
    // Both formats use 32 bits a pixel, which lets view() work without copying.
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    const QColorSpace srgb(QColorSpace::SRgb);
    // Conversion must come before the tag below, which relabels the pixels without changing them.
    // An image that names no colour space is taken to be sRGB already.
    if (image.colorSpace().isValid() && image.colorSpace() != srgb)
        image.convertToColorSpace(srgb);
    image.setColorSpace(srgb);
    if (image.isNull())
        return std::nullopt;
    return image;
}

QImage render(const QImage &original, const ImageEditPlan &plan, const QRect &region, double scale)
{
    // Written as a negation so that a NaN scale is refused too.
    if (original.isNull() || region.isEmpty() || !(scale > 0))
        return {};
    const QRect source = plan.sourceRect(region);
    if (!original.rect().contains(source))
        return {};
    if (scale >= 1)
        return plan.isIdentity() ? original.copy(source) : plan.orient(view(original, source));
    // Measured along the original's axes, because turning comes after scaling and then has fewer
    // pixels to move. A 300 by 200 source at 0.25 becomes 75 by 50. Each side is rounded by
    // itself, hence the ignored aspect ratio.
    QSize output(outwards(source.width() * scale), outwards(source.height() * scale));
    const QImage scaled =
        view(original, source).scaled(output, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return plan.orient(scaled);
}

std::optional<Sample> sample(const QImage &original, const ImageEditPlan &plan, const QPoint &pixel,
                             const QRect &region)
{
    const QPoint source = plan.sourcePoint(pixel);
    const QRect block = plan.sourceRect(region);
    if (original.isNull() || !original.rect().contains(source) || !original.rect().contains(block))
        return std::nullopt;
    const QImage magnifier = plan.orient(original.copy(block));
    if (magnifier.isNull())
        return std::nullopt;
    // pixelColor() gives straight components whatever the storage.
    float red = 0, green = 0, blue = 0, alpha = 0;
    original.pixelColor(source).getRgbF(&red, &green, &blue, &alpha);
    return Sample{PreviewColor(red, green, blue, alpha), magnifier};
}

std::optional<Encoded> encode(const QImage &original, const ImageEditPlan &plan, const QRect &region)
{
    const QRect source = plan.sourceRect(region);
    if (original.isNull() || region.isEmpty() || !original.rect().contains(source))
        return std::nullopt;
    // Unturned edits are written straight from the original's memory: no second copy.
    const QImage pixels = plan.orient(view(original, source));
    if (pixels.isNull())
        return std::nullopt;
    auto png = write(pixels, "png");
    // A missing PNG fails the whole export, while a failed TIFF only leaves that field empty.
    if (!png)
        return std::nullopt;
    std::optional<QByteArray> tiff;
    if (QImageWriter::supportedImageFormats().contains("tiff"))
        tiff = write(pixels, "tiff");
    return Encoded{std::move(*png), std::move(tiff)};
}

} // namespace vanto::ImageEditorPixels
