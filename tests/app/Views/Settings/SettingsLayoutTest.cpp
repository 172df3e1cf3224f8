/*
 * Pins the settings window's width arithmetic at four text size offsets. Each tab's width is taken
 * apart into its title and fixed parts, then the tabs are summed again to give the window's width,
 * so the two functions cannot drift apart unnoticed.
 */
#include "app/Views/Settings/SettingsLayout.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>

using namespace vanto;

namespace {

const double offsets[] = {-1, 0, 2, 4};

TEST(SettingsLayoutTest, WindowWidthIsWholeAndGrowsWithTheTextSize)
{
    // Starting from zero makes the first offset prove a positive width; each later one must beat
    // its predecessor.
    double previous = 0;
    for (double offset : offsets) {
        const double width = SettingsLayout::windowWidth(offset);
        EXPECT_EQ(width, std::floor(width)) << offset;
        EXPECT_GT(width, previous) << offset;
        previous = width;
    }
}

TEST(SettingsLayoutTest, TabsAreTheirWholeTitleWidthPlusIconPaddingAndGap)
{
    for (double offset : offsets) {
        double sum = 0;
        for (SettingsCategory category : allSettingsCategories()) {
            const double tab = SettingsLayout::tabWidth(category, offset);
            // A tab is its title plus the offset plus 49, so at offset 2 a tab of 120 leaves a
            // title of 69.
            const double title = tab - offset - 49;
            // The title's measured width, rounded up once; longer titles make wider tabs.
            EXPECT_EQ(title, std::floor(title)) << rawValue(category).toStdString();
            EXPECT_GT(title, 10) << rawValue(category).toStdString();
            sum += tab;
        }
        EXPECT_EQ(SettingsLayout::windowWidth(offset), std::ceil(sum + 24 + 16 + 60)) << offset;
        EXPECT_GT(SettingsLayout::tabWidth(SettingsCategory::privacy, offset),
                  SettingsLayout::tabWidth(SettingsCategory::about, offset));
    }
}

TEST(SettingsLayoutTest, TitlesAreMeasuredSemibold)
{
    const QFont font = SettingsLayout::tabTitleFont(2);
    EXPECT_EQ(font.weight(), QFont::DemiBold);
    EXPECT_GT(SettingsLayout::tabTitleFont(2).pointSizeF(), SettingsLayout::tabTitleFont(0).pointSizeF());
}

} // namespace
