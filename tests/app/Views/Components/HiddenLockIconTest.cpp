#include "app/Views/Components/HiddenLockIcon.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vanto {
namespace {

TEST(HiddenLockIconTest, StrokeAndKeyholeHaveFloors)
{
    struct Case {
        double size, lineWidth, keyhole;
    };
    for (const Case c : {Case{24, 1.75, 1.1}, Case{48, 3.5, 2.2}, Case{12, 1.1, 0.9}, Case{15, 1.1, 0.9},
                         Case{16, 1.75 * 16 / 24, 0.9}, Case{20, 1.75 * 20 / 24, 1.1 * 20 / 24}}) {
        SCOPED_TRACE(c.size);
        EXPECT_DOUBLE_EQ(HiddenLockIcon::lineWidth(c.size), c.lineWidth);
        EXPECT_DOUBLE_EQ(HiddenLockIcon::keyholeRadius(c.size), c.keyhole);
    }
}

TEST(HiddenLockIconTest, BodyAndKeyholeSitOnTheGrid)
{
    EXPECT_EQ(HiddenLockIcon::bodyRect(24), QRectF(5, 10, 14, 12));
    EXPECT_EQ(HiddenLockIcon::bodyRect(12), QRectF(2.5, 5, 7, 6));
    EXPECT_DOUBLE_EQ(HiddenLockIcon::bodyCornerRadius(24), 2.3);
    EXPECT_EQ(HiddenLockIcon::keyholeCentre(48), QPointF(24, 32));
}

TEST(HiddenLockIconTest, ClosedShackleJoinsTheBodyAndOpenOneStopsShort)
{
    const QPainterPath closed = HiddenLockIcon::shacklePath(24, true);
    EXPECT_EQ(closed.elementAt(0), QPointF(8, 10));
    EXPECT_NEAR(closed.currentPosition().x(), 16, 1e-9);
    EXPECT_NEAR(closed.currentPosition().y(), 10, 1e-9);
    EXPECT_NEAR(closed.boundingRect().top(), 3, 1e-6);
    EXPECT_NEAR(closed.boundingRect().right(), 16, 1e-6);

    const QPainterPath open = HiddenLockIcon::shacklePath(24, false);
    const double end = 325 * std::numbers::pi / 180;
    // Qt draws arcs as curves: their ends are exact to a thousandth of a unit.
    EXPECT_NEAR(open.currentPosition().x(), 12 + 4 * std::cos(end), 1e-3);
    EXPECT_NEAR(open.currentPosition().y(), 7 + 4 * std::sin(end), 1e-3);
    EXPECT_NEAR(open.boundingRect().top(), 3, 1e-6);
    // No right leg: nothing reaches the body's right edge or below the arc there.
    EXPECT_LT(open.boundingRect().right(), 16);
    EXPECT_NEAR(open.boundingRect().bottom(), 10, 1e-9);
}

TEST(HiddenLockIconTest, DrawsOnlyItsStrokes)
{
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        HiddenLockIcon::paint(painter, QRectF(0, 0, 48, 48), true, Qt::red);
    }
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(24, 28)), 0);  // inside the body, between keyhole and outline
    EXPECT_GT(qAlpha(image.pixel(24, 32)), 0);  // the keyhole
    EXPECT_GT(qAlpha(image.pixel(10, 30)), 0);  // the body's left side
    EXPECT_GT(qAlpha(image.pixel(32, 17)), 0);  // the closed shackle's right leg
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        HiddenLockIcon::paint(painter, QRectF(0, 0, 48, 48), false, Qt::red);
    }
    EXPECT_EQ(qAlpha(image.pixel(32, 17)), 0);  // left off when open
    EXPECT_GT(qAlpha(image.pixel(16, 17)), 0);
}

} // namespace
} // namespace vanto
