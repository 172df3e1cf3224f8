#include "core/AppKit/ScreenGeometry.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace vanto;

TEST(ScreenGeometry, FlipsBetweenTopLeftAndBottomLeftOrigins)
{
    // A 1440 × 900 primary screen: a 20-point bar at Qt's top is the top 20 y-up points.
    EXPECT_EQ(ScreenGeometry::flipped(QRectF(0, 0, 1440, 20), 900), QRectF(0, 880, 1440, 20));
    EXPECT_EQ(ScreenGeometry::flipped(QRectF(100, 500, 40, 20), 900), QRectF(100, 380, 40, 20));
    // A screen above the primary one has y beyond the primary's height in y-up points.
    EXPECT_EQ(ScreenGeometry::flipped(QRectF(0, -1050, 1920, 1050), 900), QRectF(0, 900, 1920, 1050));
    const QRectF any(12.5, -7, 3, 9);
    EXPECT_EQ(ScreenGeometry::flipped(ScreenGeometry::flipped(any, 900), 900), any);

    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_FALSE(ScreenGeometry::visibleFrames().isEmpty());
    EXPECT_EQ(ScreenGeometry::screenWithVisibleFrame(ScreenGeometry::visibleFrames().constFirst()),
              QGuiApplication::primaryScreen());
    EXPECT_EQ(ScreenGeometry::toQt(ScreenGeometry::toDesign(QRectF(available))), QRectF(available));
}
