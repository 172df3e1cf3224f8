/*
 * Checks the pixel layer beneath the editor: decoding bytes into an upright sRGB image and
 * rendering a region of it at a scale, plus the raw names and ratios of the tool and crop enums.
 * Each test builds its input in memory with the fixture helpers and calls static functions, so no
 * session, queue or event loop takes part. Decoding is judged by an empty optional for bad data
 * and by pixel values for good data. Rendering is judged by the size of the result alone.
 */
#include "core/ImageEditor/ImageEditorPixels.h"
#include "tests/core/ImageEditor/ImageEditorFixtures.h"

#include <QColor>
#include <QColorSpace>
#include <QColorTransform>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

// Allows each channel to be off by up to 39, because JPEG is lossy and never returns the exact red
// or blue that was stored.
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
    // A cut file still begins with a valid header, so a decoder that stops at the header, or
    // accepts partly filled pixels, would pass it. The 60000 x 60000 header asks for 14.4 GB at 4
    // bytes a pixel from 16 bytes of data.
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
    // The uncut PNG must decode, otherwise a decoder that refuses everything would pass the loop
    // above.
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
    const auto upright = ImageEditorPixels::decode(test::jpegTurnedClockwise(stored));
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->size(), QSize(20, 40));
    // Rows 5 and 35 lie well away from the colour border at row 20, where JPEG compression blends
    // red and blue.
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
    // A scale of 2 leaves the size alone. At 0.5 the 7 x 9 region would be 3.5 x 4.5 and becomes 4
    // x 5. As 0.1 has no exact binary form, rounding outwards must still not turn 100 into 101.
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

TEST(ImageEditorPixels, ProfilesAreConvertedToSrgb)
{
    QImage wide(4, 4, QImage::Format_RGB32);
    wide.fill(QColor(200, 60, 40));
    wide.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    // Qt's own transform supplies the expected colour; the tolerance of 1 below covers rounding to
    // 8 bits.
    const QColor expected = wide.colorSpace().transformationToColorSpace(QColorSpace::SRgb).map(QColor(200, 60, 40));
    ASSERT_NE(expected.rgb(), QColor(200, 60, 40).rgb()); // the test needs a colour the profiles differ on
    const auto decoded = ImageEditorPixels::decode(test::encoded(wide));
    ASSERT_TRUE(decoded);
    const QColor actual = decoded->pixelColor(1, 1);
    EXPECT_NEAR(actual.red(), expected.red(), 1);
    EXPECT_NEAR(actual.green(), expected.green(), 1);
    EXPECT_NEAR(actual.blue(), expected.blue(), 1);
}

TEST(ImageEditorTypes, RawValuesAndRatios)
{
    for (ImageEditorTool tool : ImageEditorTools::all)
        EXPECT_EQ(ImageEditorTools::fromRawValue(ImageEditorTools::rawValue(tool)), tool);
    for (ImageCropRatio ratio : ImageCropRatios::all)
        EXPECT_EQ(ImageCropRatios::fromRawValue(ImageCropRatios::rawValue(ratio)), ratio);
    EXPECT_EQ(ImageEditorTools::rawValue(ImageEditorTool::eyedropper), "eyedropper");
    EXPECT_EQ(ImageCropRatios::rawValue(ImageCropRatio::sixteenNine), "sixteenNine");
    EXPECT_FALSE(ImageEditorTools::fromRawValue("Pan"));
    EXPECT_FALSE(ImageCropRatios::fromRawValue("4:3"));
    struct Case {
        ImageCropRatio ratio;
        QSizeF original;
        std::optional<double> expected;
    };
    // The fixed ratios ignore the image size, and free has no ratio. An original height of 0
    // counts as 1, so 400 x 0 gives 400 instead of a division by zero.
    const Case cases[] = {
        {ImageCropRatio::free, QSizeF(400, 300), std::nullopt},
        {ImageCropRatio::original, QSizeF(400, 300), 400.0 / 300.0},
        {ImageCropRatio::original, QSizeF(400, 0), 400.0},
        {ImageCropRatio::square, QSizeF(400, 300), 1.0},
        {ImageCropRatio::fourThree, QSizeF(1, 1), 4.0 / 3.0},
        {ImageCropRatio::sixteenNine, QSizeF(1, 1), 16.0 / 9.0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ImageCropRatios::value(c.ratio, c.original), c.expected) << ImageCropRatios::rawValue(c.ratio).toStdString();
}
