/*
 * Checks that choosing dark, light or the system's appearance replaces the application's palette,
 * for widgets that exist as well as for new ones. The palette is shared by the whole process, so
 * the first test notes what it started with and takes both a dark and a bright start into account.
 */
#include "platform/appearance/QtApplicationAppearance.h"

#include "tests/support/platform/appearance/FakeSystemAppearance.h"

#include <QGuiApplication>
#include <QWidget>

#include <gtest/gtest.h>

using namespace vanto;

TEST(QtApplicationAppearance, ForcedAndFollowedAppearancesSetThePalette)
{
    const QPalette original = QGuiApplication::palette();
    const bool startedDark = QtApplicationAppearance::isDarkPalette(original);
    FakeSystemAppearance system;
    QtApplicationAppearance appearance(system);
    ASSERT_TRUE(appearance.applicationExists());

    appearance.setAppearance(Appearance::dark);
    EXPECT_TRUE(QtApplicationAppearance::isDarkPalette(QGuiApplication::palette()));
    // Widgets created afterwards draw with it.
    QWidget widget;
    EXPECT_TRUE(QtApplicationAppearance::isDarkPalette(widget.palette()));

    appearance.setAppearance(Appearance::light);
    // Gives palette change events still waiting a chance to reach the existing widget before it is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(QtApplicationAppearance::isDarkPalette(QGuiApplication::palette()));
    EXPECT_FALSE(QtApplicationAppearance::isDarkPalette(widget.palette()));
    // The palette the application started with serves the appearance it matches.
    EXPECT_EQ(QGuiApplication::palette() == original, !startedDark);

    // With no forced appearance the fake system decides. The value is set before each call, so the
    // call itself has to pick it up.
    system.setDark(true);
    appearance.setAppearance(std::nullopt);
    EXPECT_TRUE(QtApplicationAppearance::isDarkPalette(QGuiApplication::palette()));
    system.setDark(false);
    appearance.setAppearance(std::nullopt);
    EXPECT_FALSE(QtApplicationAppearance::isDarkPalette(QGuiApplication::palette()));
}

TEST(QtApplicationAppearance, BuiltInPalettesAreReadable)
{
    for (const QPalette &palette : {QtApplicationAppearance::lightPalette(), QtApplicationAppearance::darkPalette()}) {
        const int window = palette.color(QPalette::Window).lightness();
        const int text = palette.color(QPalette::WindowText).lightness();
        // Lightness runs from 0 to 255, so text and background must lie more than half the range
        // apart: 255 against 100 passes, 200 against 100 does not.
        EXPECT_GT(std::abs(window - text), 128);
        EXPECT_GT(std::abs(palette.color(QPalette::Base).lightness() - palette.color(QPalette::Text).lightness()), 128);
    }
    EXPECT_TRUE(QtApplicationAppearance::isDarkPalette(QtApplicationAppearance::darkPalette()));
    EXPECT_FALSE(QtApplicationAppearance::isDarkPalette(QtApplicationAppearance::lightPalette()));
}
