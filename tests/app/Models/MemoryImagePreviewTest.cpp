#include "app/Models/MemoryImagePreview.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryFile>
#include <QtEndian>

#include <cstdio>

#include <unistd.h>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Left half red, right half blue.
QImage twoHalves(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter(&image).fillRect(0, 0, width / 2, height, Qt::red);
    return image;
}

// A JPEG carrying an EXIF orientation tag, inserted as an APP1 segment after SOI.
QByteArray jpegWithOrientation(const QImage &image, quint16 orientation)
{
    QByteArray jpeg = encode(image, "JPEG");
    QByteArray tiff("MM\x00\x2a\x00\x00\x00\x08", 8);
    tiff += QByteArray("\x00\x01", 2);                             // one directory entry
    tiff += QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01", 8);     // Orientation, SHORT, count 1
    tiff += char(orientation >> 8);
    tiff += char(orientation & 0xff);
    tiff += QByteArray(2, '\0');                                   // value padding
    tiff += QByteArray(4, '\0');                                   // no next directory
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xff\xe1", 2);
    segment += char((payload.size() + 2) >> 8);
    segment += char((payload.size() + 2) & 0xff);
    segment += payload;
    jpeg.insert(2, segment);
    return jpeg;
}

quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : data) {
        crc ^= static_cast<quint8>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(data.size(), chunk.data());
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(body), crc.data());
    return chunk + body + crc;
}

// A well-formed PNG that claims the given size but holds a single row of pixel data.
QByteArray pngHeaderClaiming(quint32 width, quint32 height)
{
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(width, ihdr.data());
    qToBigEndian<quint32>(height, ihdr.data() + 4);
    ihdr[8] = 8; // bit depth
    ihdr[9] = 6; // RGBA
    const QByteArray zlib = qCompress(QByteArray(64, '\0')).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", zlib)
        + pngChunk("IEND", {});
}

bool isRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

bool isBlue(QRgb pixel)
{
    return qBlue(pixel) > 200 && qRed(pixel) < 60 && qGreen(pixel) < 60;
}

} // namespace

TEST(MemoryImagePreview, DownscalesEveryReadableFormatButNeverEnlarges)
{
    const QImage source = twoHalves(300, 200);
    for (const char *format : {"PNG", "JPEG", "BMP", "GIF", "TIFF", "WEBP"}) {
        SCOPED_TRACE(format);
        if (!QImageWriter::supportedImageFormats().contains(QByteArray(format).toLower()))
            continue;
        const QByteArray data = encode(source, format);
        ASSERT_FALSE(data.isEmpty());
        const auto scaled = MemoryImagePreview::image(data, 160);
        ASSERT_TRUE(scaled);
        EXPECT_EQ(scaled->size(), QSize(160, 107));
        EXPECT_TRUE(isRed(scaled->pixel(10, 50)));
        EXPECT_TRUE(isBlue(scaled->pixel(150, 50)));

        const auto same = MemoryImagePreview::image(data, 2048);
        ASSERT_TRUE(same);
        EXPECT_EQ(same->size(), QSize(300, 200));
    }
    const auto portrait = MemoryImagePreview::image(encode(twoHalves(100, 400), "PNG"), 160);
    ASSERT_TRUE(portrait);
    EXPECT_EQ(portrait->size(), QSize(40, 160));
}

TEST(MemoryImagePreview, ThumbnailIsAPngOfTheScaledImage)
{
    const auto png = MemoryImagePreview::thumbnail(encode(twoHalves(640, 480), "JPEG"), 160);
    ASSERT_TRUE(png);
    EXPECT_TRUE(png->startsWith("\x89PNG"));
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(*png, "PNG"));
    EXPECT_EQ(decoded.size(), QSize(160, 120));
}

TEST(MemoryImagePreview, FollowsTheExifOrientation)
{
    // Orientation 6: the stored image must turn 90 degrees clockwise to stand upright,
    // so the stored left (red) half ends up on top.
    const QByteArray jpeg = jpegWithOrientation(twoHalves(400, 200), 6);
    QBuffer stored;
    stored.setData(jpeg);
    stored.open(QIODevice::ReadOnly);
    ASSERT_EQ(QImageReader(&stored).size(), QSize(400, 200));

    const auto full = MemoryImagePreview::image(jpeg, 2048);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->size(), QSize(200, 400));
    EXPECT_TRUE(isRed(full->pixel(100, 20)));
    EXPECT_TRUE(isBlue(full->pixel(100, 380)));

    const auto scaled = MemoryImagePreview::image(jpeg, 160);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->size(), QSize(80, 160));
    EXPECT_TRUE(isRed(scaled->pixel(40, 10)));
    EXPECT_TRUE(isBlue(scaled->pixel(40, 150)));
}

TEST(MemoryImagePreview, BadInputGivesNothing)
{
    const QByteArray png = encode(twoHalves(64, 64), "PNG");
    const struct {
        const char *name;
        QByteArray data;
    } cases[] = {
        {"empty", {}},
        {"text", "this is not an image"},
        {"truncated png", png.left(png.size() / 2)},
        {"png signature only", png.left(8)},
        {"garbage after a jpeg marker", QByteArray("\xff\xd8\xff\xe0", 4) + QByteArray(64, 'x')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(MemoryImagePreview::image(c.data, 160));
        EXPECT_FALSE(MemoryImagePreview::thumbnail(c.data, 160));
    }
    EXPECT_FALSE(MemoryImagePreview::image(png, 0));
}

namespace {

// What the decoders print to standard error (libpng writes there directly) while `work` runs.
template <typename Work>
QByteArray standardErrorOf(Work work)
{
    QTemporaryFile capture;
    if (!capture.open())
        return "capture failed";
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(capture.handle(), STDERR_FILENO);
    work();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    capture.seek(0);
    return capture.readAll();
}

} // namespace

TEST(MemoryImagePreview, RefusesHugeClaimedDimensionsBeforeDecoding)
{
    // The header is followed by one row of pixel data, so a decode attempt makes the
    // decoder complain. 20000 x 20000 lies inside the allocation limit as 32-bit pixels,
    // so only the pixel cap keeps it from allocating 1.6 GB.
    for (quint32 side : {100000u, 20000u, 16385u}) {
        SCOPED_TRACE(side);
        const QByteArray png = pngHeaderClaiming(side, side);
        QBuffer buffer;
        buffer.setData(png);
        buffer.open(QIODevice::ReadOnly);
        ASSERT_EQ(QImageReader(&buffer).size(), QSize(int(side), int(side)));

        std::optional<QImage> image;
        const QByteArray output = standardErrorOf([&] { image = MemoryImagePreview::image(png, 160); });
        EXPECT_FALSE(image);
        EXPECT_EQ(output, QByteArray()) << "the decoder ran";
    }
    EXPECT_GT(qint64(16385) * 16385, MemoryImagePreview::maxPixelCount);

    // The same kind of file within the cap does reach the decoder, which is what the
    // check above relies on.
    std::optional<QImage> small;
    const QByteArray output = standardErrorOf([&] { small = MemoryImagePreview::image(pngHeaderClaiming(400, 400), 160); });
    EXPECT_FALSE(small);
    EXPECT_NE(output, QByteArray());
}
