/*
 * Checks that a list of image edits, folded into one plan, gives the same pixels as carrying out
 * the edits one after another. A slow reference in the helpers moves every pixel by hand, and the
 * plan's render is compared with it in full, in part and through a single mapped point. Crops get
 * tests of their own, for how a fractional, reversed or outlying rectangle becomes whole pixels
 * and for what an empty one does to the plan.
 */
#include "core/ImageEditor/ImageEditPlan.h"
#include "core/ImageEditor/ImageEditorPixels.h"
#include "tests/core/ImageEditor/ImageEditorFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace vanto;
using Op = ImageEditOperation;

namespace {

// The moves one operation makes, pixel by pixel, as the edit table gives them.
QImage moved(const QImage &image, const Op &op)
{
    const int w = image.width();
    const int h = image.height();
    // A crop's rectangle refers to the image as the earlier operations left it, so the size passed
    // here is the current one and not the fixture's.
    if (op.kind == Op::Kind::crop)
        return image.copy(imagePixelRect(op.rect, QSizeF(w, h)));
    // Quarter turns swap the sides: 5 x 3 becomes 3 x 5.
    const bool swaps = op.kind == Op::Kind::rotateClockwise || op.kind == Op::Kind::rotateCounterclockwise;
    QImage out(swaps ? h : w, swaps ? w : h, image.format());
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            QPoint to;
            switch (op.kind) {
            case Op::Kind::rotateClockwise:
                // In a 5 x 3 image the top-left pixel (0, 0) goes to (2, 0), the top right of the
                // turned image. Counterclockwise it goes to (0, 4), the bottom left.
                to = QPoint(h - 1 - j, i);
                break;
            case Op::Kind::rotateCounterclockwise:
                to = QPoint(j, w - 1 - i);
                break;
            case Op::Kind::flipHorizontal:
                to = QPoint(w - 1 - i, j);
                break;
            case Op::Kind::flipVertical:
                to = QPoint(i, h - 1 - j);
                break;
            // Crops have already returned above; the case only completes the switch.
            case Op::Kind::crop:
                break;
            }
            out.setPixel(to, image.pixel(i, j));
        }
    }
    return out;
}

// Returns an empty string for equal images, so a failed comparison prints where they first differ.
// Sizes are compared first, which keeps the pixel reads below inside both images.
std::string firstDifference(const QImage &actual, const QImage &expected)
{
    if (actual.size() != expected.size())
        return "size " + std::to_string(actual.width()) + "x" + std::to_string(actual.height()) + " instead of "
               + std::to_string(expected.width()) + "x" + std::to_string(expected.height());
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y))
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
    return {};
}

} // namespace

// Rounding goes outwards on both edges: 10.4 to 109.6 becomes 10 to 110, 100 pixels wide. A
// negative size is turned round first: x = 50 with width -20 covers 30 to 50. Values such as 1e30
// do not fit an int, so they must be clipped before they are converted.
TEST(ImageEditPlan, PixelRectStandardisesRoundsOutwardsAndClips)
{
    const QSizeF image(400, 300);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        QRectF rect;
        QRect expected;
    };
    const Case cases[] = {
        {QRectF(-10, -10, 50, 50), QRect(0, 0, 40, 40)},
        {QRectF(10.4, 20.6, 99.2, 50.1), QRect(10, 20, 100, 51)},
        {QRectF(0, 0, 0.5, 10), QRect(0, 0, 1, 10)},
        {QRectF(50, 60, -20, -30), QRect(30, 30, 20, 30)},
        {QRectF(390, 290, 100, 100), QRect(390, 290, 10, 10)},
        {QRectF(500, 0, 10, 10), QRect()},
        {QRectF(10, 10, 0, 10), QRect()},
        {QRectF(nan, 0, 10, 10), QRect()},
        {QRectF(-1e30, -1e30, 2e30, 2e30), QRect(0, 0, 400, 300)},
    };
    for (const Case &c : cases) {
        const QRect r = imagePixelRect(c.rect, image);
        // Empty rectangles can differ in their coordinates, so only the emptiness is compared.
        if (c.expected.isEmpty())
            EXPECT_TRUE(r.isEmpty()) << c.rect.x() << "," << c.rect.y() << " " << c.rect.width();
        else
            EXPECT_EQ(r, c.expected) << c.rect.x() << "," << c.rect.y() << " " << c.rect.width();
    }
}

// Every list replays, whole and in part, to the pixels the table's moves give one at a time.
TEST(ImageEditPlan, ReplayMatchesTheMovesOfEachOperation)
{
    // The sides differ, so a plan that mixes up width and height after a turn fails on the size.
    const QImage fixture = test::coloredImage(5, 3);
    const std::vector<std::vector<Op>> lists = {
        {},
        {Op::rotateClockwise()},
        {Op::rotateCounterclockwise()},
        {Op::flipHorizontal()},
        {Op::flipVertical()},
        {Op::rotateClockwise(), Op::flipHorizontal()},
        {Op::flipHorizontal(), Op::rotateClockwise()},
        {Op::rotateClockwise(), Op::rotateClockwise()},
        {Op::rotateCounterclockwise(), Op::flipVertical()},
        {Op::rotateClockwise(), Op::rotateClockwise(), Op::rotateClockwise()},
        {Op::crop(QRectF(1, 0, 3, 2)), Op::rotateClockwise()},
        {Op::rotateClockwise(), Op::crop(QRectF(0, 1, 2, 3))},
        {Op::flipVertical(), Op::crop(QRectF(1, 1, 10, 10)), Op::rotateCounterclockwise(), Op::flipHorizontal()},
        {Op::rotateCounterclockwise(), Op::flipHorizontal(), Op::crop(QRectF(0.5, 1.5, 1.2, 2)), Op::flipVertical()},
    };
    for (std::size_t n = 0; n < lists.size(); ++n) {
        QImage expected = fixture;
        for (const Op &op : lists[n])
            expected = moved(expected, op);
        const ImageEditPlan plan = ImageEditPlan::replay(fixture.size(), lists[n]);
        ASSERT_EQ(plan.size(), expected.size()) << "list " << n;

        const QImage whole = ImageEditorPixels::render(fixture, plan, QRect(QPoint(0, 0), plan.size()), 1);
        EXPECT_EQ(firstDifference(whole.convertToFormat(QImage::Format_RGB32), expected), "") << "list " << n;

        // Starts away from the corner, so a wrong offset shows. Some results are only 2 pixels
        // wide, and there the part is cut to 1 x 2.
        const QRect part = QRect(1, 1, 2, 2).intersected(expected.rect());
        const QImage region = ImageEditorPixels::render(fixture, plan, part, 1);
        EXPECT_EQ(firstDifference(region.convertToFormat(QImage::Format_RGB32), expected.copy(part)), "")
            << "list " << n;
        // Checks the mapping by itself: a point of the edited image leads back to the fixture
        // pixel it came from.
        EXPECT_EQ(fixture.pixel(plan.sourcePoint(part.topLeft())), expected.pixel(part.topLeft())) << "list " << n;
    }
}

TEST(ImageEditPlan, EmptyCropChangesNothing)
{
    // One plan takes all the crops in turn, so a refused crop that still changed something would
    // show in the bounds checked afterwards.
    ImageEditPlan plan(QSize(400, 300));
    for (const QRectF &outside : {QRectF(500, 0, 10, 10), QRectF(10, 10, 0, 20), QRectF(10, 10, 20, 0)})
        EXPECT_FALSE(plan.apply(Op::crop(outside)));
    EXPECT_EQ(plan.crop(), QRect(0, 0, 400, 300));
    EXPECT_TRUE(plan.apply(Op::crop(QRectF(-10, -10, 50, 50))));
    // The rectangle spans -10 to 40 each way, and the part before 0 is cut off.
    EXPECT_EQ(plan.crop(), QRect(0, 0, 40, 40));
}
