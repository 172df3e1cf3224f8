// The panel's native window on a real X server: an alpha channel only while a compositor shows
// it, since without one every clear pixel is black anyway and the 32-bit visual costs the window
// manager a colormap at every mapping. A change waits for the panel to hide. Its rounded corners,
// read back by pixels, before, under and after a real compositing manager.
#include "platform/compositor/X11CompositorWatch.h"
#include "tests/app/AppKit/HistoryPanelTestSupport.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>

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

const QColor desktopPaint(0x30, 0x80, 0xc0);
// The card's bright ground.
const QColor cardPaint(247, 248, 250);

// A pixel at the rounded corners shows the card, the desktop beside the panel (a compositor may
// paint its own) or a blend of the two, the outline darkening it a little; a channel well below
// both is the black of a clear pixel showing through.
QString cornerFault(const QRect &frame)
{
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    if (!QRect(QPoint(2, 2), shot.size() - QSize(4, 4)).contains(frame))
        return QStringLiteral("the panel at %1,%2 %3x%4 is not wholly on the screen")
            .arg(frame.x())
            .arg(frame.y())
            .arg(frame.width())
            .arg(frame.height());
    const int side = 8;
    const struct {
        QPoint square;
        QPoint beside;
    } corners[] = {
        {frame.topLeft(), frame.topLeft() - QPoint(2, 0)},
        {frame.topRight() - QPoint(side - 1, 0), frame.topRight() + QPoint(2, 0)},
        {frame.bottomLeft() - QPoint(0, side - 1), frame.bottomLeft() - QPoint(2, 0)},
        {frame.bottomRight() - QPoint(side - 1, side - 1), frame.bottomRight() + QPoint(2, 0)},
    };
    for (const auto &corner : corners) {
        const QColor desktop = shot.pixelColor(corner.beside);
        for (int y = corner.square.y(); y < corner.square.y() + side; ++y) {
            for (int x = corner.square.x(); x < corner.square.x() + side; ++x) {
                const QColor c = shot.pixelColor(x, y);
                const bool dark = c.red() < 0.8 * std::min(desktop.red(), cardPaint.red())
                    || c.green() < 0.8 * std::min(desktop.green(), cardPaint.green())
                    || c.blue() < 0.8 * std::min(desktop.blue(), cardPaint.blue());
                if (dark)
                    return QStringLiteral("%1 at %2,%3 of the panel, beside %4")
                        .arg(c.name())
                        .arg(x - frame.x())
                        .arg(y - frame.y())
                        .arg(desktop.name());
            }
        }
    }
    return {};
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

// The card's soft corners over the desktop, with no compositing manager yet, under xcompmgr and
// after it stops, each in the window the panel showed in and in the one it opens in next: never a
// black or dark-grey fringe.
TEST(HistoryPanelVisualX11Test, TheCornersShowNoDarkFringeBeforeUnderOrAfterACompositor)
{
    XvfbServer *display = testDisplay();
    ASSERT_NE(display, nullptr);
    ASSERT_EQ(display->run(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), desktopPaint.name()}), 0);
    X11CompositorWatch watch(display->display().toLocal8Bit());
    ASSERT_TRUE(watch.isValid());
    ASSERT_FALSE(watch.isCompositing());
    PanelWorld world(false, PanelContent::views);
    // The private server's screen, the panel well inside it.
    world.screenFrame = QRectF(0, 0, 1280, 800);
    world.visibleFrame = QRectF(0, 0, 1280, 775);
    world.mouse = QPointF(400, 300);
    HistoryPanel &panel = *world.panel;
    world.compositor.setCompositing(false);
    const auto expectNoFringe = [&](const char *when) {
        QString fault;
        const bool clean = waitUntil([&] {
            QApplication::processEvents();
            fault = panel.isVisible() ? cornerFault(panel.frameGeometry()) : QStringLiteral("no panel");
            return fault.isEmpty();
        }, 20000);
        EXPECT_TRUE(clean) << when << ": " << qPrintable(fault);
    };
    const auto reopen = [&] {
        panel.closePanel(true);
        world.open();
    };

    world.open();
    expectNoFringe("before any compositor");

    auto manager = display->startClient(QStringLiteral("xcompmgr"), {});
    ASSERT_TRUE(manager);
    ASSERT_TRUE(waitUntil([&] { return watch.isCompositing(); }, 10000));
    world.compositor.setCompositing(true);
    expectNoFringe("under a compositor, in the window made before it");
    reopen();
    expectNoFringe("under a compositor");

    manager->kill();
    ASSERT_TRUE(waitForExit(*manager));
    ASSERT_TRUE(waitUntil([&] { return !watch.isCompositing(); }, 10000));
    world.compositor.setCompositing(false);
    expectNoFringe("after the compositor stopped, in the window made under it");
    reopen();
    expectNoFringe("after the compositor stopped, reopened");
}
