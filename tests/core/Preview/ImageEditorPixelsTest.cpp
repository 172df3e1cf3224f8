/*
 * Feeds good, broken and lying image bytes to the decoder and checks the image or refusal that
 * comes back, then checks the sizes the renderer produces. Pictures are built in memory, encoded
 * and decoded again, so pixels can be compared with a known source. PNG results are compared
 * exactly because the format is lossless, while JPEG results go through a tolerance.
 */
#include "core/Preview/ImageEditorPixels.h"
#include "tests/core/Preview/ImageEditorFixtures.h"

#include <QColor>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

// A JPEG whose Exif block records orientation 6: turn clockwise to show it upright.
QByteArray jpegTurnedClockwise(const QImage &stored)
{
    // The inserted segment is 36 bytes: a 2-byte marker, a 2-byte length and 32 bytes of Exif.
    // Explicit sizes are passed to QByteArray because the literals contain zero bytes, which would
    // otherwise end them early.
    const QByteArray jpeg = test::encoded(stored, "jpeg", 95);
    QByteArray tiff("MM\x00\x2a\x00\x00\x00\x08", 8);
    tiff += QByteArray("\x00\x01", 2);                              // one entry
    tiff += QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01", 8);      // Orientation, SHORT, 1 value
    tiff += QByteArray("\x00\x06\x00\x00", 4);                      // 6
    tiff += QByteArray("\x00\x00\x00\x00", 4);                      // no next directory
    const QByteArray exif = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xff\xe1", 2);
    // The big-endian length counts its own two bytes but not the marker: 32 + 2 = 34, written as
    // 0x00 0x22.
    segment += char((exif.size() + 2) >> 8);
    segment += char((exif.size() + 2) & 0xff);
    segment += exif;
    // The segment goes straight after the 2-byte start-of-image marker, and the rest of the JPEG
    // follows unchanged.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// JPEG compression shifts colours slightly, so each channel may differ by up to 39.
bool near(QRgb pixel, QColor expected)
{
    const QColor c(pixel);
    return std::abs(c.red() - expected.red()) < 40 && std::abs(c.green() - expected.green()) < 40
           && std::abs(c.blue() - expected.blue()) < 40;
}

} // namespace

TEST(ImageEditorPixels, BadDataDecodesToNothing)
{
    QImage noise = test::coloredImage(64, 64);
    const QByteArray png = test::encoded(noise, "png");
    const QByteArray jpeg = test::encoded(noise, "jpeg", 90);
    struct Case {
        const char *name;
        QByteArray data;
    };
    const Case cases[] = {
        {"empty", {}},
        {"text", QByteArray("this is not an image, only words")},
        {"png signature only", png.left(8)},
        {"truncated png", png.left(png.size() / 2)},
        {"truncated jpeg", jpeg.left(jpeg.size() / 2)},
        {"png claiming 60000 x 60000", test::lyingPng(60000, 60000)},
        {"png claiming 0 x 10", test::lyingPng(0, 10)},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(ImageEditorPixels::decode(c.data)) << c.name;
    // The intact PNG must decode, or the refusals above would prove nothing.
    ASSERT_TRUE(ImageEditorPixels::decode(png));
    EXPECT_EQ(ImageEditorPixels::decode(png)->pixel(10, 20), noise.pixel(10, 20));
}

TEST(ImageEditorPixels, RecordedOrientationIsApplied)
{
    // Stored 40 x 20: red on the left, blue on the right. Upright, red is on top.
    QImage stored(40, 20, QImage::Format_RGB32);
    stored.fill(Qt::blue);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            stored.setPixel(x, y, qRgb(255, 0, 0));
    const auto upright = ImageEditorPixels::decode(jpegTurnedClockwise(stored));
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->size(), QSize(20, 40));
    // Both samples lie 15 rows from the colour boundary at y = 20, clear of JPEG bleeding. Upright
    // y = 5 comes from stored x = 5, which is red.
    EXPECT_TRUE(near(upright->pixel(10, 5), Qt::red));
    EXPECT_TRUE(near(upright->pixel(10, 35), Qt::blue));
}

TEST(ImageEditorPixels, RenderScalesDownOnlyAndRoundsOutwards)
{
    const QImage image = test::coloredImage(1000, 800);
    const ImageEditPlan plan(image.size());
    struct Case {
        QRect region;
        double scale;
        QSize expected;
    };
    // A scale of 2 leaves the size at 1000 x 800. A 7 x 9 region at 0.5 gives 3.5 x 4.5, which
    // becomes 4 x 5.
    const Case cases[] = {
        {QRect(0, 0, 1000, 800), 0.25, QSize(250, 200)},
        {QRect(0, 0, 1000, 800), 2, QSize(1000, 800)},
        {QRect(0, 0, 1000, 800), 0.1, QSize(100, 80)},
        {QRect(3, 5, 7, 9), 0.5, QSize(4, 5)},
        {QRect(3, 5, 7, 9), 1, QSize(7, 9)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ImageEditorPixels::render(image, plan, c.region, c.scale).size(), c.expected)
            << c.region.width() << "x" << c.region.height() << " at " << c.scale;
}
