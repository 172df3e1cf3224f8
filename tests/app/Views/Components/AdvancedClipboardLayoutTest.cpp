/*
 * Checks the clipboard panel's sizes against a table of expected numbers, one row per font offset.
 * A single parameterised test compares each row with the layout functions and with the row view's
 * static functions, so both must give the same row heights. A second test pins the fixed spacings
 * and paddings. No widget is created.
 */
#include "app/Views/CompactClipboardRowView.h"
#include "app/Views/Components/AdvancedClipboardLayout.h"

#include <gtest/gtest.h>

#include <limits>

namespace vanto {
namespace {

// Filled by position, so the field order is part of the table. The sizes hang together: at offset
// 0, ten rows of 52, nine gaps of 2 and padding of 6 at both ends give the list height, 520 + 18 +
// 12 = 550.
struct MetricsCase {
    double offset;
    int step;
    double advancedRow;
    double listHeight;
    double inspectorWidth;
    double simpleRow;
    double searchArea;
    double footer;
    double panelHeight;
};

class AdvancedClipboardLayoutTest : public testing::TestWithParam<MetricsCase> {};

TEST_P(AdvancedClipboardLayoutTest, EverySizeFollowsTheOffset)
{
    const MetricsCase c = GetParam();
    namespace L = AdvancedClipboardLayout;
    EXPECT_EQ(L::fontOffsetStep(c.offset), c.step);
    EXPECT_DOUBLE_EQ(CompactClipboardRowView::rowHeight(c.offset), c.advancedRow);
    EXPECT_DOUBLE_EQ(L::listHeight(c.offset), c.listHeight);
    EXPECT_DOUBLE_EQ(L::inspectorWidth(c.offset), c.inspectorWidth);
    EXPECT_DOUBLE_EQ(L::simpleRowHeight(c.offset), c.simpleRow);
    EXPECT_DOUBLE_EQ(CompactClipboardRowView::height(true, c.offset), c.simpleRow);
    EXPECT_DOUBLE_EQ(CompactClipboardRowView::height(false, c.offset), c.advancedRow);
    EXPECT_DOUBLE_EQ(L::searchAreaHeight(c.offset), c.searchArea);
    EXPECT_DOUBLE_EQ(L::footerHeight(c.offset), c.footer);
    // List, search area and footer plus 41, of which 38 is the title bar: at offset 0, 550 + 44 +
    // 38 + 41 = 673.
    EXPECT_DOUBLE_EQ(L::panelHeight(c.offset), c.panelHeight);
}

const double notANumber = std::numeric_limits<double>::quiet_NaN();

// The simple row gains 4 and the search area 2 per unit of offset, but neither shrinks below
// offset 0: 1.5 gives 56 + 6 = 62 and 44 + 3 = 47. The footer does shrink, to 37 at -1.
INSTANTIATE_TEST_SUITE_P(Offsets, AdvancedClipboardLayoutTest,
                         testing::Values(
                             // Small
                             MetricsCase{-1, 1, 50, 530, 280, 56, 44, 37, 652},
                             MetricsCase{-0.5, 1, 50, 530, 280, 56, 44, 37.5, 652.5},
                             // Normal; 1 is still step 2
                             MetricsCase{0, 2, 52, 550, 290, 56, 44, 38, 673},
                             MetricsCase{1, 2, 52, 550, 290, 60, 46, 39, 676},
                             MetricsCase{1.5, 3, 56, 590, 310, 62, 47, 39.5, 717.5},
                             // Large; the footer stops growing at 2
                             MetricsCase{2, 3, 56, 590, 310, 64, 48, 40, 719},
                             MetricsCase{3, 3, 56, 590, 310, 68, 50, 40, 721},
                             // Huge
                             MetricsCase{4, 4, 62, 650, 330, 72, 52, 40, 783},
                             // Not a number: step 4 for the tables, the bases for the lines
                             MetricsCase{notANumber, 4, 62, 650, 330, 56, 44, 40, 775}));

TEST(AdvancedClipboardLayoutConstants, AreTheDesignedOnes)
{
    EXPECT_EQ(AdvancedClipboardLayout::rowSpacing, 2);
    EXPECT_EQ(AdvancedClipboardLayout::listVerticalPadding, 6);
    EXPECT_EQ(AdvancedClipboardLayout::titleBarHeight, 38);
    EXPECT_EQ(AdvancedClipboardLayout::dividerHeight, 1);
    EXPECT_EQ(CompactClipboardRowView::rowGap(true), 4);
    EXPECT_EQ(CompactClipboardRowView::rowGap(false), 2);
    EXPECT_EQ(CompactClipboardRowView::horizontalPadding(true), 8);
    EXPECT_EQ(CompactClipboardRowView::horizontalPadding(false), 10);
}

} // namespace
} // namespace vanto
