// The panel's paint with the program as its own process on a private desktop, read back by
// pixels: the settings page, its category bar, the panel's corners and a tooltip, under a
// compositing manager (xcompmgr) and after it stops. Without one, a pixel left clear shows black.
#include "platform/defaults/JsonUserDefaults.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/VantoProcess.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace vanto;

namespace {

// The light variants of the panel's background and of its surface at 0.4 over it (the bar).
const QColor pagePaint(247, 248, 250);
const QColor barPaint(250, 251, 252);
const QColor desktopPaint(0x30, 0x80, 0xc0);

bool isBlack(const QColor &c)
{
    return c.red() == 0 && c.green() == 0 && c.blue() == 0;
}

bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
}

QImage screen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

// What the screen shows of the panel at `frame`; empty when it holds.
struct PanelLook {
    QString fault;

    static PanelLook of(const QImage &shot, const QRect &frame)
    {
        PanelLook look;
        const QColor desktop = shot.pixelColor(frame.left() - 2, frame.center().y());
        // Down a column inside the insets of the bar and the page: never black, never the
        // desktop, and the bar shows with the page below it.
        const int x = frame.left() + 6;
        std::optional<int> barRow;
        bool page = false;
        for (int y = frame.top() + 14; y < frame.bottom() - 14; ++y) {
            const QColor c = shot.pixelColor(x, y);
            if (isBlack(c) || near(c, desktop)) {
                return {QStringLiteral("%1 at %2,%3 of the panel")
                            .arg(isBlack(c) ? QStringLiteral("black") : QStringLiteral("the desktop"))
                            .arg(x - frame.left())
                            .arg(y - frame.top())};
            }
            if (!barRow && near(c, barPaint))
                barRow = y;
            page = page || (barRow && near(c, pagePaint));
        }
        if (!barRow || !page)
            return {QStringLiteral("no bar, or no page below it, down the panel's leading edge")};
        // The bar reaches the trailing edge.
        const QColor trailing = shot.pixelColor(frame.right() - 6, *barRow);
        if (!near(trailing, barPaint))
            return {QStringLiteral("the bar ends short: %1 at its trailing end").arg(trailing.name())};
        // The corners show what lies beside the panel.
        const struct {
            QPoint corner;
            QPoint beside;
        } corners[] = {
            {frame.topLeft(), frame.topLeft() + QPoint(-2, 0)},
            {frame.topRight(), frame.topRight() + QPoint(2, 0)},
            {frame.bottomLeft(), frame.bottomLeft() + QPoint(-2, 0)},
            {frame.bottomRight(), frame.bottomRight() + QPoint(2, 0)},
        };
        for (const auto &c : corners) {
            const QColor corner = shot.pixelColor(c.corner);
            const QColor beside = shot.pixelColor(c.beside);
            if (isBlack(corner) || !near(corner, beside))
                return {QStringLiteral("corner %1,%2 is %3 beside %4")
                            .arg(c.corner.x())
                            .arg(c.corner.y())
                            .arg(corner.name(), beside.name())};
        }
        return look;
    }
};

class PanelPaintRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        display = test::testDisplay();
        ASSERT_NE(display, nullptr);
        ASSERT_EQ(display->run(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), desktopPaint.name()}), 0);
    }

    // Waits until the look holds, reading the panel's frame afresh each time (it may still be
    // moving to its settings width); the last fault otherwise.
    QString waitForLook(qint64 pid, QRect *frame)
    {
        QString fault;
        test::waitUntil(
            [&] {
                const std::optional<QRect> now = display->visibleWindowOf(pid);
                if (!now) {
                    fault = QStringLiteral("no panel");
                    return false;
                }
                *frame = *now;
                fault = PanelLook::of(screen(), *frame).fault;
                return fault.isEmpty();
            },
            20000);
        return fault;
    }

    // Hovers Back until its bubble shows above the panel, then the band above the panel holds
    // no black (the bubble's clear margin).
    QString tooltipFault(const QRect &frame)
    {
        const QRect above(frame.left() - 20, frame.top() - 60, 220, 60);
        const QPoint back = frame.topLeft() + QPoint(50, 51);
        const auto bubbleShows = [&] {
            const QImage shot = screen().copy(above);
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    if (near(shot.pixelColor(x, y), QColor(Qt::white)))
                        return true;
            return false;
        };
        const bool shown = test::waitUntil(
            [&] {
                display->run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(back.x() + 30),
                                                         QString::number(back.y() + 200)});
                display->run(QStringLiteral("xdotool"),
                             {QStringLiteral("mousemove"), QString::number(back.x()), QString::number(back.y())});
                return test::waitUntil(bubbleShows, 2000);
            },
            20000);
        if (!shown)
            return QStringLiteral("no bubble above Back");
        const QImage shot = screen().copy(above);
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (isBlack(shot.pixelColor(x, y)))
                    return QStringLiteral("black at %1,%2 above the panel").arg(x + above.left()).arg(y + above.top());
        // Away again, so that the next look sees the panel alone.
        display->run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("5"), QStringLiteral("5")});
        return {};
    }

    test::XvfbServer *display = nullptr;
};

} // namespace

TEST_F(PanelPaintRoad, TheSettingsPaintOpaqueWithAndWithoutACompositor)
{
    auto manager = display->startClient(QStringLiteral("xcompmgr"), {});
    ASSERT_TRUE(manager);

    test::VantoProcess vanto;
    JsonUserDefaults defaults(vanto.defaultsFile());
    defaults.setString(QStringLiteral("themeAppearance"), QStringLiteral("light"));
    vanto.start(display->environment(), {QStringLiteral("--show")});
    ASSERT_TRUE(test::waitUntil([&] { return vanto.said("started") == 1; }, 20000)) << vanto.errors().constData();
    std::optional<QRect> list;
    ASSERT_TRUE(test::waitUntil([&] { return (list = display->visibleWindowOf(vanto.processId())).has_value(); }, 20000));
    ASSERT_TRUE(test::waitUntil([&] {
        QByteArray active;
        display->run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow"), QStringLiteral("getwindowpid")}, {},
                     &active);
        return active.trimmed().toLongLong() == vanto.processId();
    }, 20000));
    // The settings: the panel widens to the bar's width.
    ASSERT_EQ(display->run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+comma")}), 0);
    std::optional<QRect> widened;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            widened = display->visibleWindowOf(vanto.processId());
            return widened && widened->width() > list->width() + 100;
        },
        20000));

    QRect frame;
    const QString composited = waitForLook(vanto.processId(), &frame);
    EXPECT_TRUE(composited.isEmpty()) << "with a compositor: " << qPrintable(composited);
    const QString compositedBubble = tooltipFault(frame);
    EXPECT_TRUE(compositedBubble.isEmpty()) << "with a compositor: " << qPrintable(compositedBubble);

    // The manager stops: the panel shapes its corners and the bubble paints opaque.
    manager->kill();
    ASSERT_TRUE(test::waitForExit(*manager));
    const QString plain = waitForLook(vanto.processId(), &frame);
    EXPECT_TRUE(plain.isEmpty()) << "without a compositor: " << qPrintable(plain);
    const QString plainBubble = tooltipFault(frame);
    EXPECT_TRUE(plainBubble.isEmpty()) << "without a compositor: " << qPrintable(plainBubble);
}
