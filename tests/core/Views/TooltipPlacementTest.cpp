/*
 * Checks the geometry of TooltipPlacement with plain rectangles, so no window is needed. A request
 * carries the anchor, bubble size, screens and configuration; resolve returns a frame and a side,
 * or nothing, and arrowOffset and attachmentEdge then tell where the arrow belongs. The y axis
 * points up in these numbers, so a bubble above its anchor has the larger y.
 */
#include "core/Views/TooltipPlacement.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vanto;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
const QRectF laptop(0, 0, 1440, 875);

// The frame includes contentInset on every side, so the visible bubble is 10 smaller all round
// than the size asked for. Scale 2 makes positions snap to half points.
TooltipPlacement::Request request(QRectF anchor, QSizeF size = {120, 40})
{
    TooltipPlacement::Request r;
    r.anchor = anchor;
    r.size = size;
    r.screens = {laptop};
    r.scale = 2;
    r.contentInset = 10;
    return r;
}

} // namespace

TEST(TooltipPlacement, ScreenChoice)
{
    const QList<QRectF> screens{laptop, QRectF(1440, 0, 1920, 1050)};
    struct Case {
        QRectF anchor;
        QRectF chosen;
    };
    const Case cases[] = {
        {QRectF(1400, 500, 100, 20), screens[1]}, // 40 × 20 on the first, 60 × 20 on the second
        {QRectF(1420, 500, 40, 20), screens[0]},  // equal overlap: the first
        {QRectF(-200, 500, 40, 20), screens[0]},  // off every screen: the nearest (180 away)
        {QRectF(3500, 1200, 10, 10), screens[1]},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TooltipPlacement::screenFor(c.anchor, screens), c.chosen) << c.anchor.x();
    // Distance has no limit: a lone screen is chosen however far away the anchor lies. Only an
    // empty list gives no result.
    EXPECT_EQ(TooltipPlacement::screenFor(QRectF(-5000, 0, 1, 1), {screens[1]}), screens[1]);
    EXPECT_FALSE(TooltipPlacement::screenFor(QRectF(0, 0, 1, 1), {}));
}

TEST(TooltipPlacement, WorkedExamples)
{
    struct Case {
        const char *name;
        TooltipPlacement::Request request;
        QRectF frame;
        TooltipSide side;
    };
    // Takes the request by value, so each case changes its own copy.
    auto with = [](TooltipPlacement::Request r, auto change) {
        change(r);
        return r;
    };
    // In the first case the anchor's top is 520; a gap of 8 less the inset of 10 puts the frame at
    // 518, and centring on x 120 gives 120 - 60 = 60. With the anchor's top at 860 the bubble
    // would pass the screen's 875, so it goes below: 840 - 8 + 10 - 40 = 802. For the one-point
    // bubble the inset shrinks to half its size, giving 520 + 8 - 0.5 = 527.5. An x of 60.25
    // becomes 60 in whole points and 60.5 in half points.
    const Case cases[] = {
        {"above", request(QRectF(100, 500, 40, 20)), QRectF(60, 518, 120, 40), TooltipSide::above},
        {"top edge goes below", request(QRectF(100, 840, 40, 20)), QRectF(60, 802, 120, 40), TooltipSide::below},
        {"tiny screen", with(request(QRectF(0, 0, 5, 5)), [](auto &r) { r.screens = {QRectF(0, 0, 20, 10)}; }),
         QRectF(4, 4, 12, 2), TooltipSide::trailing},
        {"zero size becomes one point", request(QRectF(100, 500, 40, 20), {0, 0}), QRectF(119.5, 527.5, 1, 1),
         TooltipSide::above},
        {"infinite inset counts as none", with(request(QRectF(100, 500, 40, 20)), [](auto &r) { r.contentInset = infinity; }),
         QRectF(60, 528, 120, 40), TooltipSide::above},
        {"scale 0 rounds to whole points",
         with(request(QRectF(100.25, 500, 40, 20)), [](auto &r) { r.scale = 0; }), QRectF(60, 518, 120, 40),
         TooltipSide::above},
        {"scale 2 rounds to half points", request(QRectF(100.25, 500, 40, 20)), QRectF(60.5, 518, 120, 40),
         TooltipSide::above},
        {"right-to-left leading side stands to the right",
         with(request(QRectF(100, 500, 40, 20)),
              [](auto &r) {
                  // The bubble stands on the right at 140 + 8 - 10 = 138, yet the reported side
                  // stays leading: mirroring changes the frame, not the name of the side.
                  r.configuration.preferredSide = TooltipSide::leading;
                  r.rightToLeft = true;
              }),
         QRectF(138, 490, 120, 40), TooltipSide::leading},
        {"left-to-right leading side stands to the left",
         with(request(QRectF(300, 500, 40, 20)),
              [](auto &r) { r.configuration.preferredSide = TooltipSide::leading; }),
         QRectF(182, 490, 120, 40), TooltipSide::leading},
        {"right-to-left leading alignment lines up the right edges",
         with(request(QRectF(300, 500, 40, 20)),
              [](auto &r) {
                  // Alignment uses the whole frame, inset included: the anchor's right edge 340
                  // less the width 120 gives 220.
                  r.configuration.alignment = TooltipAlignment::leading;
                  r.rightToLeft = true;
              }),
         QRectF(220, 518, 120, 40), TooltipSide::above},
        {"trailing alignment on a side levels the bottoms",
         with(request(QRectF(300, 500, 40, 20)),
              [](auto &r) {
                  // With y pointing up, the bottom is the smaller y, so frame and anchor both
                  // start at 500.
                  r.configuration.preferredSide = TooltipSide::trailing;
                  r.configuration.alignment = TooltipAlignment::trailing;
              }),
         QRectF(338, 500, 120, 40), TooltipSide::trailing},
        {"offset moves the bubble", with(request(QRectF(100, 500, 40, 20)),
                                         [](auto &r) { r.configuration.offset = QSizeF(5, -3); }),
         QRectF(65, 515, 120, 40), TooltipSide::above},
        {"nothing fits: the largest visible part, clamped inside",
         with(request(QRectF(10, 10, 1400, 840), {400, 100}), [](auto &r) { r.contentInset = 0; }),
         QRectF(510, 763, 400, 100), TooltipSide::above},
    };
    for (const Case &c : cases) {
        const auto placed = TooltipPlacement::resolve(c.request);
        // Stops here when there is no placement, since the checks below dereference the result.
        ASSERT_TRUE(placed) << c.name;
        EXPECT_EQ(placed->frame, c.frame) << c.name << " got " << placed->frame.x() << "," << placed->frame.y() << " "
                                          << placed->frame.width() << "×" << placed->frame.height();
        EXPECT_EQ(placed->side, c.side) << c.name;
    }
}

TEST(TooltipPlacement, PixelRoundingGoesAwayFromZero)
{
    // Without gap, insets or centring, the frame's x is the anchor's x after rounding and nothing
    // else.
    auto r = request(QRectF(0, 0, 1, 1), {1, 1});
    r.screens = {QRectF(-100, -100, 200, 200)};
    r.contentInset = 0;
    r.configuration.gap = 0;
    r.configuration.screenInset = 0;
    r.configuration.alignment = TooltipAlignment::leading;
    r.anchor = QRectF(10.25, 0, 1, 1);
    // 10.25 × 2 = 20.5 rounds to 21, which is 10.5 points. The negative twin must give -21, so
    // -10.5; rounding halves upwards would give -10.
    EXPECT_EQ(TooltipPlacement::resolve(r)->frame.x(), 10.5);
    r.anchor = QRectF(-10.25, 0, 1, 1);
    EXPECT_EQ(TooltipPlacement::resolve(r)->frame.x(), -10.5);
    r.scale = notANumber;
    // A NaN scale counts as 1, so -10.25 rounds to the whole point -10.
    EXPECT_EQ(TooltipPlacement::resolve(r)->frame.x(), -10);
}

TEST(TooltipPlacement, NoUsableScreenNoPlacement)
{
    auto r = request(QRectF(0, 0, 10, 10));
    r.screens = {};
    EXPECT_FALSE(TooltipPlacement::resolve(r));
    // A screen without width has no area to place anything in and counts as no screen.
    r.screens = {QRectF(0, 0, 0, 800)};
    EXPECT_FALSE(TooltipPlacement::resolve(r));
}

TEST(TooltipPlacement, ArrowOffsetAndAttachmentEdge)
{
    const QRectF anchor(100, 500, 40, 20);
    // The offset runs from the visible bubble's edge to the anchor's centre: 120 - 60 - 10 = 50
    // along x, and for a side 510 - 490 - 10 = 10 along y.
    EXPECT_EQ(TooltipPlacement::arrowOffset(TooltipSide::above, QRectF(60, 518, 120, 40), anchor, 10), 50);
    EXPECT_EQ(TooltipPlacement::arrowOffset(TooltipSide::leading, QRectF(-22, 490, 120, 40), anchor, 10), 10);
    // The arrow sits on the edge facing the anchor, opposite to the side the bubble stands on.
    EXPECT_EQ(attachmentEdge(TooltipSide::above), TooltipEdge::bottom);
    EXPECT_EQ(attachmentEdge(TooltipSide::below), TooltipEdge::top);
    EXPECT_EQ(attachmentEdge(TooltipSide::leading), TooltipEdge::trailing);
    EXPECT_EQ(attachmentEdge(TooltipSide::trailing), TooltipEdge::leading);
}
