/*
 * Checks the geometry that puts the panel beside a focused input or under a menu bar item, the
 * choice of a screen, and the decision whether a captured input rectangle may still be used. The y
 * axis points up here: a rectangle's y() is its lower edge, and a larger y is higher on the
 * screen. Where the panel fits, the expected frames keep 10 points from the edges of the visible
 * area.
 */
#include "app/AppKit/PanelInputSnapshot.h"
#include "app/AppKit/PanelPlacement.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vanto;

namespace {

// Ends 25 points below the top of screenA, so the highest y for a 480-point panel is 875 - 10 -
// 480 = 385.
const QRectF visible(0, 0, 1440, 875);
const QSizeF panel(360, 480);
const QRectF screenA(0, 0, 1440, 900);
const QRectF screenB(1440, 0, 1920, 1080);

// Compares each component exactly, where QRectF's own == allows a small difference, and a failure
// names the one that is off.
void expectRect(const QRectF &actual, const QRectF &expected)
{
    EXPECT_EQ(actual.x(), expected.x());
    EXPECT_EQ(actual.y(), expected.y());
    EXPECT_EQ(actual.width(), expected.width());
    EXPECT_EQ(actual.height(), expected.height());
}

} // namespace

// The panel is centred on the input: for 600 to 800 the middle is 700, and 700 - 180 gives x =
// 520. Above is preferred, at 100 + 20 + 10 = 130. For the input at y = 800 that would pass the
// upper limit of 865, so the panel goes below, at 800 - 10 - 480 = 310. At y = 400 it would reach
// 910 above or start at -90 below, so it is held at 385.
TEST(PanelPlacement, FrameBesideTheFocusedInput)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *name;
        std::optional<QRectF> input;
        QRectF expected;
    } cases[] = {
        {"no input: bottom-right corner", std::nullopt, {1070, 10, 360, 480}},
        {"fits neither way: above, clamped", QRectF(100, 400, 300, 20), {70, 385, 360, 480}},
        {"no room above: below", QRectF(500, 800, 200, 20), {420, 310, 360, 480}},
        {"room above", QRectF(600, 100, 200, 20), {520, 130, 360, 480}},
        {"left edge: clamped in", QRectF(0, 300, 40, 20), {10, 330, 360, 480}},
        {"zero width counts as no input", QRectF(600, 100, 0, 20), {1070, 10, 360, 480}},
        {"zero height counts as no input", QRectF(600, 100, 200, 0), {1070, 10, 360, 480}},
        {"infinite coordinate counts as no input", QRectF(inf, 100, 200, 20), {1070, 10, 360, 480}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        expectRect(PanelPlacement::frame(panel, c.input, visible), c.expected);
    }
}

TEST(PanelPlacement, FrameBelowTheMenuBarItem)
{
    // The x comes from the item's middle: 1215 - 180 = 1035. For the second item 1430 - 180 = 1250
    // passes the limit of 1440 - 10 - 360, so 1070 is used.
    expectRect(PanelPlacement::frameBelow(panel, QRectF(1200, 875, 30, 22), visible), {1035, 385, 360, 480});
    expectRect(PanelPlacement::frameBelow(panel, QRectF(1420, 875, 20, 22), visible), {1070, 385, 360, 480});
    // Wider than the visible frame: 10 points in from the left.
    expectRect(PanelPlacement::frameBelow(QSizeF(1600, 480), QRectF(1200, 875, 30, 22), visible),
               {10, 385, 1600, 480});
    EXPECT_EQ(PanelPlacement::frame(QSizeF(1600, 480), QRectF(600, 100, 200, 20), visible).x(), 10);
}

TEST(PanelPlacement, ScreenChoice)
{
    const QList<QRectF> frames{screenA, screenB};
    const QPointF farAway(-500, -500);
    // The mouse is asked for only where the rectangle chooses no screen.
    struct Case {
        const char *name;
        std::optional<QRectF> rect;
        QPointF mouse;
        std::optional<qsizetype> expected;
        int mouseQuestions;
    } cases[] = {
        {"more area on B", QRectF(1437, 100, 8, 10), farAway, 1, 0},   // 30 on A, 50 on B
        {"equal areas: lower index", QRectF(1435, 100, 10, 10), farAway, 0, 0},
        {"on neither: mouse screen", QRectF(-100, -100, 10, 10), QPointF(2000, 500), 1, 1},
        {"no rectangle: mouse screen", std::nullopt, QPointF(100, 100), 0, 1},
        {"mouse on the shared edge: B", std::nullopt, QPointF(1440, 500), 1, 1},
        {"mouse on no screen", std::nullopt, farAway, std::nullopt, 1},
        {"invalid rectangle: mouse screen", QRectF(100, 100, 0, 10), QPointF(2000, 10), 1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both overloads must agree; the second takes the mouse as a callback, so the count shows
        // whether it was asked at all.
        EXPECT_EQ(PanelPlacement::screenIndex(c.rect, c.mouse, frames), c.expected);
        int questions = 0;
        const std::function<QPointF()> mouse = [&] {
            ++questions;
            return c.mouse;
        };
        EXPECT_EQ(PanelPlacement::screenIndex(c.rect, mouse, frames), c.expected);
        EXPECT_EQ(questions, c.mouseQuestions);
    }
}

TEST(PanelInputSnapshot, KeepsTheRectangleOnlyOnAnUnchangedLayout)
{
    const QRectF input(100, 100, 200, 20);
    const FocusedInputDesktop captured{screenA, {screenA, screenB}};
    struct Case {
        const char *name;
        std::optional<QRectF> rect;
        std::optional<FocusedInputDesktop> current;
        bool kept;
    } cases[] = {
        {"same layout", input, captured, true},
        {"same frames in another order", input, FocusedInputDesktop{screenA, {screenB, screenA}}, true},
        {"a screen moved by one point", input,
         FocusedInputDesktop{screenA, {screenA, screenB.translated(1, 0)}}, false},
        {"primary frame changed", input, FocusedInputDesktop{screenB, {screenA, screenB}}, false},
        {"a screen removed", input, FocusedInputDesktop{screenA, {screenA}}, false},
        {"no current layout", input, std::nullopt, false},
        {"rectangle on no screen", QRectF(-500, -500, 10, 10), captured, false},
        {"invalid rectangle", QRectF(100, 100, 0, 20), captured, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PanelInputSnapshot::usableBounds(c.rect, captured, c.current).has_value(), c.kept);
    }
    // Without a captured layout there is nothing to compare. With two empty screen lists the
    // layouts match, but no screen holds the rectangle.
    EXPECT_FALSE(PanelInputSnapshot::usableBounds(input, std::nullopt, captured));
    EXPECT_FALSE(PanelInputSnapshot::usableBounds(input, FocusedInputDesktop{screenA, {}}, FocusedInputDesktop{screenA, {}}));
}

TEST(PanelInputSnapshot, SameScreenFramesMatchesDuplicatesInNumber)
{
    EXPECT_TRUE(PanelInputSnapshot::sameScreenFrames({}, {}));
    EXPECT_TRUE(PanelInputSnapshot::sameScreenFrames({screenA, screenA, screenB}, {screenB, screenA, screenA}));
    // Equal length and the same distinct frames, but screenA appears twice on one side and once on
    // the other, so a check of membership alone would not tell them apart.
    EXPECT_FALSE(PanelInputSnapshot::sameScreenFrames({screenA, screenA, screenB}, {screenA, screenB, screenB}));
    EXPECT_FALSE(PanelInputSnapshot::sameScreenFrames({screenA}, {screenA, screenB}));
}
