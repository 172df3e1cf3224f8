#include "core/Views/TooltipSurface.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vanto;

namespace {

TooltipSurface arrowSurface(TooltipEdge edge, double offset)
{
    TooltipSurface surface;
    surface.showsArrow = true;
    surface.arrowSize = QSizeF(10, 5);
    surface.arrowCornerRadius = 1.5;
    surface.edge = edge;
    surface.arrowOffset = offset;
    return surface;
}

} // namespace

TEST(TooltipSurface, ArrowHeightAndRoundingFollowTheBubbleSize)
{
    struct Case {
        QSizeF size;
        double height;
        double rounding;
    };
    const Case cases[] = {{{20, 12}, 3, 1.5}, {{200, 40}, 5, 1.5}, {{8, 2}, 0.5, 0.25}};
    for (const Case &c : cases) {
        const auto g = arrowSurface(TooltipEdge::bottom, 10).geometry(QRectF(QPointF(0, 0), c.size));
        EXPECT_DOUBLE_EQ(g.arrowHeight, c.height) << c.size.width();
        EXPECT_DOUBLE_EQ(g.arrowRounding, c.rounding) << c.size.width();
        EXPECT_DOUBLE_EQ(g.body.height(), c.size.height() - c.height);
    }
}

TEST(TooltipSurface, CornerRadiusPerShape)
{
    TooltipSurface surface;
    const QRectF rect(0, 0, 100, 30);
    surface.cornerRadius = 50;
    EXPECT_EQ(surface.geometry(rect).cornerRadius, 15);
    surface.cornerRadius = -2;
    EXPECT_EQ(surface.geometry(rect).cornerRadius, 0);
    surface.shape = TooltipShape::capsule;
    EXPECT_EQ(surface.geometry(rect).cornerRadius, 15);
    surface.shape = TooltipShape::rectangle;
    surface.cornerRadius = 7;
    EXPECT_EQ(surface.geometry(rect).cornerRadius, 0);
    // Without arrow the outline covers the whole rectangle.
    EXPECT_EQ(surface.path(rect).controlPointRect(), rect);
}

TEST(TooltipSurface, ArrowIsClampedClearOfTheCorners)
{
    const QRectF rect(0, 0, 120, 40);
    // r 7, half base 5, rounding 1.5: the centre stays within 13.5 of either end.
    struct Case {
        double offset;
        double centre;
    };
    const Case cases[] = {{0, 13.5},
                          {60, 60},
                          {500, 106.5},
                          {-20, 13.5},
                          {std::numeric_limits<double>::quiet_NaN(), 13.5}};
    for (const Case &c : cases) {
        const auto g = arrowSurface(TooltipEdge::top, c.offset).geometry(rect);
        EXPECT_DOUBLE_EQ(g.arrowCenter.x(), c.centre) << c.offset;
        EXPECT_DOUBLE_EQ(g.halfBase, 5);
    }
    // A narrow bubble leaves no room for the base: the arrow shrinks to a spike.
    const auto narrow = arrowSurface(TooltipEdge::top, 10).geometry(QRectF(0, 0, 16, 40));
    EXPECT_DOUBLE_EQ(narrow.halfBase, 0);
    EXPECT_DOUBLE_EQ(narrow.arrowCenter.x(), 8);
}

TEST(TooltipSurface, OutlineReachesTheTipOnItsEdge)
{
    const QRectF rect(0, 0, 120, 40);
    struct Case {
        TooltipEdge edge;
    };
    const Case cases[] = {{TooltipEdge::bottom}, {TooltipEdge::top}, {TooltipEdge::leading}, {TooltipEdge::trailing}};
    for (const Case &c : cases) {
        const TooltipSurface surface = arrowSurface(c.edge, 20);
        const QPainterPath path = surface.path(rect);
        // Qt stores the rounded tip as a cubic curve, which stops a little short of the tip itself.
        const QRectF bounds = path.boundingRect();
        EXPECT_NEAR(bounds.left(), rect.left(), 0.75);
        EXPECT_NEAR(bounds.top(), rect.top(), 0.75);
        EXPECT_NEAR(bounds.right(), rect.right(), 0.75);
        EXPECT_NEAR(bounds.bottom(), rect.bottom(), 0.75);
        const auto g = surface.geometry(rect);
        // The body is inset by the arrow on that edge only; the arrow's base lies inside the outline.
        EXPECT_DOUBLE_EQ(g.body.width() * g.body.height(), c.edge == TooltipEdge::top || c.edge == TooltipEdge::bottom
                                                               ? 120 * 35
                                                               : 115 * 40);
        const QPointF nearTip = c.edge == TooltipEdge::top ? QPointF(20, 1.5)
            : c.edge == TooltipEdge::bottom               ? QPointF(20, 38.5)
            : c.edge == TooltipEdge::leading              ? QPointF(1.5, 20)
                                                          : QPointF(118.5, 20);
        EXPECT_TRUE(path.contains(nearTip));
        // Away from the arrow, the arrow's room stays empty.
        const QPointF awayFromTip = c.edge == TooltipEdge::top ? QPointF(80, 1.5)
            : c.edge == TooltipEdge::bottom                   ? QPointF(80, 38.5)
            : c.edge == TooltipEdge::leading                  ? QPointF(1.5, 35)
                                                              : QPointF(118.5, 35);
        EXPECT_FALSE(path.contains(awayFromTip));
    }
}

TEST(TooltipSurface, SharpArrowWithoutRounding)
{
    QPainterPath path;
    path.moveTo(0, 0);
    TooltipSurface::appendArrow(path, {10, 0}, {15, -5}, {20, 0}, {1, 0}, 0);
    EXPECT_EQ(path.currentPosition(), QPointF(20, 0));
    QPainterPath degenerate;
    degenerate.moveTo(0, 0);
    TooltipSurface::appendArrow(degenerate, {10, 0}, {10, 0}, {20, 0}, {1, 0}, 1.5);
    EXPECT_EQ(degenerate.elementCount(), 2); // a straight line to the end
    QPainterPath rounded;
    rounded.moveTo(0, 0);
    TooltipSurface::appendArrow(rounded, {10, 0}, {15, -5}, {20, 0}, {1, 0}, 1);
    EXPECT_NEAR(rounded.currentPosition().x(), 21, 1e-9); // the way out ends k past the base
}
