/*
 * Checks the arithmetic behind an image canvas with plain numbers and no widgets. The cases follow
 * the way from image and viewport sizes to a scale and a layout, then from canvas points to image
 * pixels and back, and on to tiles, selections and the loupe's place. The last tests cover the
 * checkerboard, the magnifier's grid and the zoom text. Most are tables whose expected values can
 * be worked out by hand from a margin of 12 points on each side.
 */
#include "core/ImageEditor/ImageCanvasGeometry.h"

#include "core/Preview/CheckerboardCells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vanto {
namespace {

using namespace ImageCanvasGeometry;

TEST(ImageCanvasGeometry, FitsTheImageWithItsMarginAndFillsTheViewport)
{
    // 1,000 x 500 pixels in an 824 x 524 viewport: 800 points of room across, 500 down.
    const double scale = fitPointScale(QSizeF(1000, 500), QSizeF(824, 524));
    // The margins leave 824 - 24 = 800 points for 1,000 pixels and 524 - 24 = 500 for 500, so the
    // ratios are 0.8 and 1 and the smaller one wins.
    EXPECT_DOUBLE_EQ(scale, 0.8);
    const Layout fitted = layout(QSizeF(1000, 500), QSizeF(824, 524), scale);
    // The image takes 800 x 400 points. With margins it still fits, so the canvas is just the
    // viewport and the spare height is split: (524 - 400) / 2 = 62.
    EXPECT_EQ(fitted.canvasSize, QSizeF(824, 524));
    EXPECT_EQ(fitted.imageRect, QRectF(12, 62, 800, 400));

    // A tiny viewport still gives a positive scale from one point of room, and a canvas larger
    // than itself.
    const double tiny = fitPointScale(QSizeF(100, 50), QSizeF(10, 24));
    // Across, 10 - 24 is negative and counts as one point: 1 / 100 = 0.01. Down, 1 / 50 = 0.02 is
    // larger and so does not decide.
    EXPECT_DOUBLE_EQ(tiny, 0.01);
    const Layout small = layout(QSizeF(100, 50), QSizeF(10, 24), tiny);
    EXPECT_GT(small.canvasSize.width(), 10);
    EXPECT_GT(small.canvasSize.height(), 24);
    // Even an empty viewport and a huge image must not bring the scale to zero, since points are
    // divided by it to get pixels.
    EXPECT_GT(fitPointScale(QSizeF(1e9, 1e9), QSizeF(0, 0)), 0);
}

TEST(ImageCanvasGeometry, LaysOutZoomedImagesCentredOrWithTwelvePointMargins)
{
    // Each axis is laid out by itself. In the second case 1000 + 24 exceeds 400, so the canvas
    // grows to 1024 across, while 50 points fit in 300 and are centred at (300 - 50) / 2 = 125. In
    // the third, 1000 x 0.5 + 24 = 524 both ways.
    struct Case {
        QSizeF image;
        QSizeF viewport;
        double pointScale;
        QSizeF canvas;
        QRectF imageRect;
    } cases[] = {
        {{100, 50}, {400, 300}, 1, {400, 300}, {150, 125, 100, 50}}, // smaller: in the middle
        {{1000, 50}, {400, 300}, 1, {1024, 300}, {12, 125, 1000, 50}}, // wider: margin across only
        {{1000, 1000}, {400, 300}, 0.5, {524, 524}, {12, 12, 500, 500}},
    };
    for (const Case &c : cases) {
        const Layout result = layout(c.image, c.viewport, c.pointScale);
        EXPECT_EQ(result.canvasSize, c.canvas);
        EXPECT_EQ(result.imageRect, c.imageRect);
    }
}

TEST(ImageCanvasGeometry, KeepsTheImagePointAtTheCentreAcrossZoomAndResize)
{
    // Zoom in, traced: the old centre (700, 500) less the margin of 12 is pixel (688, 488). At
    // 1.25 that pixel lies at canvas point (872, 622), so the new origin is (472, 322). The old
    // origins are far enough from the edges for the new ones to stay within the canvas too.
    const QSizeF image(2000, 1000);
    struct Case {
        QSizeF oldViewport;
        double oldScale;
        QPointF oldOrigin;
        QSizeF newViewport;
        double newScale;
    } cases[] = {
        {{800, 600}, 1, {300, 200}, {800, 600}, 1.25},  // zoom in
        {{800, 600}, 1.25, {900, 400}, {800, 600}, 0.8}, // zoom out
        {{800, 600}, 1, {300, 200}, {500, 400}, 1},     // resize
    };
    for (const Case &c : cases) {
        const Layout before = layout(image, c.oldViewport, c.oldScale);
        const QPointF centre = c.oldOrigin + QPointF(c.oldViewport.width() / 2, c.oldViewport.height() / 2);
        const auto anchor = pointInImage(centre, before.imageRect, c.oldScale, image, true);
        // Stops the test here when there is no point, because the anchor is dereferenced below.
        ASSERT_TRUE(anchor);
        const Layout after = layout(image, c.newViewport, c.newScale);
        const QPointF origin = originCentring(*anchor, after.imageRect, c.newScale, c.newViewport);
        const auto kept = pointInImage(origin + QPointF(c.newViewport.width() / 2, c.newViewport.height() / 2),
                                       after.imageRect, c.newScale, image, true);
        ASSERT_TRUE(kept);
        EXPECT_NEAR(kept->x(), anchor->x(), 1e-9);
        EXPECT_NEAR(kept->y(), anchor->y(), 1e-9);
    }
}

TEST(ImageCanvasGeometry, MapsCanvasPointsIntoTheImage)
{
    // A point is taken relative to the rectangle and divided by the scale: (209, 119) gives (199 /
    // 2, 99 / 2) = (99.5, 49.5). Clamping limits each axis to the image, so (500, -40) becomes
    // (100, 0), and a NaN coordinate counts as 0 without spoiling the other axis.
    const QRectF imageRect(10, 20, 200, 100); // a 100 x 50 image at scale 2
    const QSizeF image(100, 50);
    struct Case {
        QPointF point;
        bool clamped;
        std::optional<QPointF> expected;
    } cases[] = {
        {{10, 20}, false, QPointF(0, 0)},
        {{209, 119}, false, QPointF(99.5, 49.5)},
        {{210, 60}, false, std::nullopt}, // the right edge is outside
        {{9, 60}, false, std::nullopt},
        {{500, -40}, true, QPointF(100, 0)},
        {{std::numeric_limits<double>::quiet_NaN(), 30}, true, QPointF(0, 5)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pointInImage(c.point, imageRect, 2, image, c.clamped), c.expected) << c.point.x();
    // A scale of zero has no inverse, so there is no point even when clamping is asked for.
    EXPECT_FALSE(pointInImage({20, 30}, imageRect, 0, image, true));
    // The way back to the view: 10 + 5 x 2 = 20 and 20 + 5 x 2 = 30, with the size doubled.
    EXPECT_EQ(viewRect(QRectF(5, 5, 10, 10), imageRect, 2), QRectF(20, 30, 20, 20));
}

TEST(ImageCanvasGeometry, AsksForTheVisiblePixelsNeverFinerThanTheImage)
{
    // A region is the visible part in whole image pixels, less the margin: 100 - 12 = 88. The half
    // point in the second case spans 88.5 to 1688.5, which widens to 88 to 1689, or 1601 pixels.
    // The tile's scale is point scale times backing, capped at 1, so 1 x 2 stays 1.
    const QRectF imageRect(12, 12, 8000, 8000);
    struct Case {
        QRectF visible;
        double pointScale;
        double backing;
        QRect region;
        double scale;
    } cases[] = {
        {{100, 200, 1600, 1000}, 1, 1, {88, 188, 1600, 1000}, 1},
        {{100.5, 200, 1600, 1000}, 1, 1, {88, 188, 1601, 1000}, 1}, // rounded outwards
        {{12, 12, 800, 800}, 1, 2, {0, 0, 800, 800}, 1},            // never finer than 1
        {{12, 12, 8000, 8000}, 0.125, 1, {0, 0, 8000, 8000}, 0.125},
    };
    for (const Case &c : cases) {
        QRectF rect = imageRect;
        // The image rectangle has to match the point scale: at 0.125 it is 1,000 points wide, and
        // the larger visible area is cut to the image's 8,000 pixels.
        if (c.pointScale != 1)
            rect = QRectF(12, 12, 8000 * c.pointScale, 8000 * c.pointScale);
        const Tile tile = tileFor(c.visible, rect, c.pointScale, c.backing, QSizeF(8000, 8000));
        EXPECT_EQ(tile.region, c.region);
        EXPECT_DOUBLE_EQ(tile.scale, c.scale);
    }
}

TEST(ImageCanvasGeometry, DrawsSelectionsFreeOrToARatio)
{
    // With a ratio, the width of the drag sets the height: 100 across at 2.0 gives 50, placed
    // above the start at 200 - 50 = 150. Where the height has no room the width shrinks with it:
    // from y = 300 only 100 pixels remain below, so 300 x 300 becomes 100 x 100.
    const QSizeF image(400, 400);
    struct Case {
        QPointF anchor;
        QPointF current;
        std::optional<double> ratio;
        std::optional<QRectF> expected;
    } cases[] = {
        {{100, 100}, {150.2, 180}, std::nullopt, QRectF(100, 100, 51, 80)},
        {{100, 100}, {400, 400}, std::nullopt, QRectF(100, 100, 300, 300)},  // clamped point at the edge
        {{100, 100}, {40, 30}, std::nullopt, QRectF(40, 30, 60, 70)},        // flipped over the start
        {{100, 100}, {100, 250}, std::nullopt, std::nullopt},                // no width
        {{100, 100}, {400, 200}, 1.0, QRectF(100, 100, 300, 300)},            // width drives
        {{100, 300}, {400, 350}, 1.0, QRectF(100, 300, 100, 100)},            // shrunk to the room below
        {{200, 200}, {100, 180}, 2.0, QRectF(100, 150, 100, 50)},             // up and left
    };
    for (const Case &c : cases)
        EXPECT_EQ(dragSelection(c.anchor, c.current, c.ratio, image), c.expected)
            << c.current.x() << "," << c.current.y();
}

TEST(ImageCanvasGeometry, MovesAndStepsSelectionsWithinTheImage)
{
    const QSizeF image(400, 300);
    // A move keeps the size and limits the position: x stops at 400 - 50 = 350 and y at 0.
    EXPECT_EQ(movedSelection(QRectF(100, 100, 50, 40), QPointF(500, -500), image), QRectF(350, 0, 50, 40));
    // Positions end on whole pixels, halves going up: 110.5 becomes 111 and 97.5 becomes 98.
    EXPECT_EQ(movedSelection(QRectF(100, 100, 50, 40), QPointF(10.5, -2.5), image), QRectF(111, 98, 50, 40));

    // With resize set, the step changes the size and the top-left corner stays; otherwise it
    // shifts the whole selection. Neither may leave the image or shrink below one pixel.
    struct Case {
        QRectF selection;
        double dx;
        double dy;
        bool resize;
        QRectF expected;
    } cases[] = {
        {{10, 10, 1, 20}, -1, 0, true, {10, 10, 1, 20}},       // Alt+Left keeps one pixel
        {{300, 10, 100, 20}, 1, 0, true, {300, 10, 100, 20}},  // Alt+Right at the right edge
        {{10, 10, 50, 20}, 10, 10, true, {10, 10, 60, 30}},
        {{0, 10, 50, 20}, -10, 0, false, {0, 10, 50, 20}},     // stops at the left edge
        {{10, 10, 50, 20}, 0, 10, false, {10, 20, 50, 20}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(steppedSelection(c.selection, c.dx, c.dy, c.resize, image), c.expected);
}

TEST(ImageCanvasGeometry, PlacesTheLoupeBesideThePointerWithinTheViewport)
{
    // The loupe keeps 16 points from the pointer: x = 200 + 16 and y = 300 - 16 - 120 = 164. At y
    // = 50 that would be negative, so it goes below, to 66. At x = 550 the right side would end at
    // 694, past 600, so it goes left, to 550 - 16 - 128 = 406. The last case leaves 8 points free
    // all round.
    const QRectF viewport(0, 0, 600, 400);
    const QSizeF loupe(128, 120);
    struct Case {
        QPointF cursor;
        QSizeF size;
        QRectF viewport;
        bool flipped;
        QRectF expected;
    } cases[] = {
        {{200, 300}, loupe, viewport, true, {216, 164, 128, 120}},  // above and to the right
        {{200, 50}, loupe, viewport, true, {216, 66, 128, 120}},    // near the top: below
        {{550, 300}, loupe, viewport, true, {406, 164, 128, 120}},  // near the right: to the left
        {{200, 100}, loupe, viewport, false, {216, 116, 128, 120}}, // unflipped: above is larger y
        {{50, 50}, loupe, QRectF(0, 0, 100, 80), true, {8, 8, 84, 64}}, // shrunk to the inset viewport
    };
    for (const Case &c : cases)
        EXPECT_EQ(loupeFrame(c.cursor, c.size, c.viewport, c.flipped), c.expected)
            << c.cursor.x() << "," << c.cursor.y();
}

// The list is compared as a whole, so the order counts too: row by row, and from left to right
// within a row.
TEST(CheckerboardCellsCovering, CoversAnAreaWithWholeCellsAnchoredAtTheOrigin)
{
    // The canvas's 12-point squares, whatever part of the canvas is visible.
    const QList<QRectF> cells = CheckerboardCells::covering(QRectF(13, 5, 20, 10), 12, true);
    // Columns 1 to 3 and rows 0 to 2 (the last ones only touched), those of even sum.
    EXPECT_EQ(cells, (QList<QRectF>{QRectF(24, 0, 12, 12), QRectF(12, 12, 12, 12), QRectF(36, 12, 12, 12),
                                    QRectF(24, 24, 12, 12)}));
    // A cell size of zero gives an empty list.
    EXPECT_TRUE(CheckerboardCells::covering(QRectF(0, 0, 10, 10), 0, true).isEmpty());
}

TEST(PixelMagnifierGeometry, DrawsTheGridAndFramesTheSampledCell)
{
    const QSizeF area(82, 82);
    const QList<QLineF> lines = PixelMagnifierGeometry::gridLines(area, 9, 9);
    // Nine cells need ten lines each way. The upright ones come first, at indexes 0 to 9, and the
    // level ones follow from 10.
    ASSERT_EQ(lines.size(), 20);
    for (int i = 0; i <= 9; ++i) {
        EXPECT_DOUBLE_EQ(lines[i].x1(), 82.0 * i / 9);
        EXPECT_EQ(lines[i].y2(), 82);
        EXPECT_DOUBLE_EQ(lines[10 + i].y1(), 82.0 * i / 9);
    }
    const QRectF region(96, 40, 9, 9);
    // The point is taken relative to the region: (100 - 96, 44 - 40) is cell (4, 4), the middle of
    // nine, and each cell is 82 / 9 wide.
    EXPECT_EQ(PixelMagnifierGeometry::marker(area, QPointF(100, 44), region),
              QRectF(4 * 82.0 / 9, 4 * 82.0 / 9, 82.0 / 9, 82.0 / 9));
    EXPECT_EQ(PixelMagnifierGeometry::marker(area, QPointF(96, 40), region), QRectF(0, 0, 82.0 / 9, 82.0 / 9));
}

TEST(ImageZoomText, ShowsOneDecimalBelowTenAndRoundsHalvesToEven)
{
    // The number of decimals is chosen before rounding: 0.0999 is 9.99 percent, below ten, and so
    // shows as 10.0, while 0.1 shows as 10. The tie at 12.5 goes to the even 12.
    const std::pair<double, const char *> cases[] = {
        {1.0, "100"}, {0.05, "5.0"}, {0.125, "12"}, {0.0999, "10.0"}, {0.1, "10"},
        {1.25, "125"}, {1.5625, "156"}, {1.953125, "195"}, {0.8, "80"}, {0.64, "64"}, {32, "3200"}, {0.01, "1.0"},
    };
    for (const auto &[zoom, text] : cases)
        EXPECT_EQ(ImageZoomText::display(zoom), QString::fromLatin1(text)) << zoom;
}

TEST(ImageZoomText, ReadsWholeNumbersWithoutPercentSigns)
{
    // Percent signs are dropped wherever they stand, and all that is left must read as a number,
    // so spaces and commas fail. The result is not limited to a zoom range: 5000 gives 50 and -50
    // gives -0.5.
    const std::pair<const char *, std::optional<double>> cases[] = {
        {"150", 1.5}, {"150%", 1.5}, {"1%5%0", 1.5}, {" 150", std::nullopt}, {"1 50", std::nullopt},
        {"1e3", 10.0}, {"5000", 50.0}, {"0.5", 0.005}, {"-50", -0.5}, {"", std::nullopt}, {"%", std::nullopt},
        {"150 ", std::nullopt}, {"1,5", std::nullopt}, {"abc", std::nullopt},
    };
    for (const auto &[entry, zoom] : cases) {
        const auto parsed = ImageZoomText::parse(QString::fromLatin1(entry));
        // Comes first so that an empty result is never dereferenced below.
        ASSERT_EQ(parsed.has_value(), zoom.has_value()) << entry;
        if (zoom) {
            EXPECT_DOUBLE_EQ(*parsed, *zoom) << entry;
        }
    }
}

} // namespace
} // namespace vanto
