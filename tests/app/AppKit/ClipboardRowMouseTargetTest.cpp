/*
 * Checks how presses and releases on history rows become a paste: mouseDown records a row and its
 * click count, and mouseUp uses that record up, returning the row only if it is the pressed one
 * and the count was exactly 2.
 */
#include "app/AppKit/ClipboardRowMouseTarget.h"

#include <gtest/gtest.h>

namespace vanto {
namespace {

const QUuid rowA = QUuid::createUuid();
const QUuid rowB = QUuid::createUuid();

TEST(ClipboardRowMouseTargetTest, OnlyAReleaseEndingASecondClickInsideTheSameRowPastes)
{
    ClipboardRowMouseTarget target;
    // A single click.
    target.mouseDown(rowA, 1);
    EXPECT_EQ(target.pressedClickCount(), 1);
    EXPECT_EQ(target.mouseUp(rowA), std::nullopt);
    EXPECT_EQ(target.pressedClickCount(), std::nullopt);
    // Its second click.
    target.mouseDown(rowA, 2);
    EXPECT_EQ(target.mouseUp(rowA), rowA);
    // A third click pastes nothing more.
    target.mouseDown(rowA, 3);
    EXPECT_EQ(target.mouseUp(rowA), std::nullopt);
}

TEST(ClipboardRowMouseTargetTest, ReleasesElsewhereOrWithoutAPressPasteNothing)
{
    ClipboardRowMouseTarget target;
    EXPECT_EQ(target.mouseUp(rowA), std::nullopt);
    // Each case presses again with a count of 2, which would paste on rowA, so only the release
    // position or the cancel can prevent it.
    target.mouseDown(rowA, 2);
    EXPECT_EQ(target.mouseUp(std::nullopt), std::nullopt);
    target.mouseDown(rowA, 2);
    EXPECT_EQ(target.mouseUp(rowB), std::nullopt);
    target.mouseDown(rowA, 2);
    target.cancel();
    EXPECT_EQ(target.mouseUp(rowA), std::nullopt);
}

} // namespace
} // namespace vanto
