// The panel's native window on a real X server: an alpha channel only while a compositor shows
// it, since without one every clear pixel is black anyway and the 32-bit visual costs the window
// manager a colormap at every mapping. A change waits for the panel to hide.
#include "tests/app/AppKit/HistoryPanelTestSupport.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <optional>

using namespace vanto;
using namespace vanto::test;

namespace {

// The window's depth as the X server reports it to another client.
std::optional<int> serverDepth(const XvfbServer &display, WId window)
{
    QByteArray out;
    if (display.run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)}, {}, &out) != 0)
        return std::nullopt;
    static const QRegularExpression depth(QStringLiteral("Depth:\\s*(\\d+)"));
    const QRegularExpressionMatch match = depth.match(QString::fromUtf8(out));
    return match.hasMatch() ? std::optional<int>(match.captured(1).toInt()) : std::nullopt;
}

} // namespace

TEST(HistoryPanelVisualX11Test, TheWindowHasAnAlphaChannelOnlyUnderACompositor)
{
    XvfbServer *display = testDisplay();
    ASSERT_NE(display, nullptr);
    PanelWorld world;
    HistoryPanel &panel = *world.panel;
    const auto showsAt = [&](int depth) {
        return waitUntil([&] {
            QApplication::processEvents();
            return panel.isVisible() && serverDepth(*display, panel.winId()) == depth;
        }, 20000);
    };

    world.compositor.setCompositing(false);
    world.open();
    EXPECT_TRUE(showsAt(24));
    EXPECT_FALSE(panel.mask().isEmpty());

    // A compositor starts while the panel shows: it keeps its window, corners cut, until it hides.
    const WId plain = panel.winId();
    world.compositor.setCompositing(true);
    EXPECT_EQ(panel.winId(), plain);
    EXPECT_FALSE(panel.mask().isEmpty());
    panel.closePanel(true);
    world.open();
    EXPECT_TRUE(showsAt(32));
    EXPECT_TRUE(panel.mask().isEmpty());

    // It stops while the panel shows, and again once the panel is hidden: plain at the next showing.
    const WId translucent = panel.winId();
    world.compositor.setCompositing(false);
    EXPECT_EQ(panel.winId(), translucent);
    EXPECT_FALSE(panel.mask().isEmpty());
    panel.closePanel(true);
    world.open();
    EXPECT_TRUE(showsAt(24));
    panel.closePanel(true);
    world.compositor.setCompositing(true);
    world.open();
    EXPECT_TRUE(showsAt(32));
    EXPECT_TRUE(panel.mask().isEmpty());
}
