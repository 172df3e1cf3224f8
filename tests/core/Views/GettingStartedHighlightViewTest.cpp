/*
 * Checks the pulsing ring laid over a control: its opacity over time, its redraw timer, the pixels
 * it paints and the clicks it lets through. The pulse works out opacities from a clock and the
 * reduced-motion preference, and the view draws with them. Both sources are fakes here, so a test
 * picks a phase by setting the clock and counts timers as the clock's pending entries. The window
 * starts hidden, and a test that needs the ring on screen has to show it first.
 */
#include "core/Views/GettingStartedHighlightView.h"

#include "core/Views/GettingStartedHighlightPulse.h"
#include "tests/support/FakeTime.h"
#include "tests/support/platform/preferences/FakeDesktopPreferences.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace vanto {
namespace {

using namespace std::chrono_literals;

// The pulse is at the start of a cycle at this instant, so the tests give phases as offsets from
// it.
const QDateTime referenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

TEST(GettingStartedHighlightPulseTest, RingsAreFaintestAtWholeCyclesAndStrongestHalfWay)
{
    test::FakeTime time;
    FakeDesktopPreferences preferences;
    GettingStartedHighlightPulse pulse(time, &preferences);
    // One cycle lasts 2800 ms. A quarter of the way, at 700 ms, each ring is midway between its
    // extremes: (0.03 + 0.60) / 2 = 0.315 and (0.2 + 1.0) / 2 = 0.6. The far case lies 3,600,000
    // whole cycles on, more milliseconds than 32 bits can hold, hence the LL.
    const struct {
        qint64 msSinceReference;
        bool reduceMotion;
        double outer, inner;
    } cases[] = {
        {0, false, 0.03, 0.2},
        {1400, false, 0.60, 1.0},
        {2800, false, 0.03, 0.2},
        {2800LL * 1000 * 3600 + 1400, false, 0.60, 1.0}, // far from the reference, same phase
        {700, false, 0.315, 0.6},
        {0, true, 0.60, 1.0},
        {700, true, 0.60, 1.0},
    };
    // One pulse serves all the cases, so opacities() has to follow the clock and the preference as
    // they stand at each call.
    for (const auto &c : cases) {
        time.setNow(referenceDate.addMSecs(c.msSinceReference));
        preferences.setReduceMotion(c.reduceMotion);
        const auto rings = pulse.opacities();
        EXPECT_NEAR(rings.outer, c.outer, 1e-6) << c.msSinceReference << " ms";
        EXPECT_NEAR(rings.inner, c.inner, 1e-6) << c.msSinceReference << " ms";
    }
}

struct HighlightWindow {
    HighlightWindow()
        : pulse(time, &preferences)
    {
        auto *layout = new QVBoxLayout(&window);
        control = new QPushButton(QStringLiteral("Search"));
        // The fixed size gives the drawing and click tests known points: the left edge half-way
        // down is at y 20 and the middle at (60, 20).
        control->setFixedSize(120, 40);
        control->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(control);
        QObject::connect(control, &QPushButton::clicked, [this] { ++clicks; });
        highlight = new GettingStartedHighlightView(control, &pulse, &time);
        highlight->setColor(QColor(35, 102, 232));
        highlight->setCornerRadius(8);
    }
    // Leaves out the window background, so on the transparent image a pixel has alpha only where
    // the ring painted it.
    QImage render() const
    {
        QImage image(highlight->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        highlight->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    // The order matters: the pulse is built from the clock and the preferences, so they come
    // first. Members are destroyed in reverse, so the window and its widgets go before the pulse
    // and clock they use.
    test::FakeTime time{referenceDate};
    FakeDesktopPreferences preferences;
    GettingStartedHighlightPulse pulse;
    QWidget window;
    QPushButton *control = nullptr;
    GettingStartedHighlightView *highlight = nullptr;
    int clicks = 0;
};

TEST(GettingStartedHighlightViewTest, OneTimerOnlyWhileHighlightedOnScreenWithMotion)
{
    HighlightWindow ui;
    // Switched on before the window is shown: the state is kept, and the timer starts only with
    // show().
    ui.highlight->setHighlighted(true);
    EXPECT_TRUE(ui.highlight->isHighlighted());
    EXPECT_EQ(ui.time.pendingCount(), 0) << "in no shown window: no timer";

    ui.window.show();
    EXPECT_TRUE(ui.highlight->isVisible());
    EXPECT_EQ(ui.time.pendingCount(), 1);
    ui.highlight->setHighlighted(true);
    ui.highlight->setHighlighted(true);
    EXPECT_EQ(ui.time.pendingCount(), 1) << "switching it on again adds no timer";
    // Each redraw that falls due has to leave one new timer behind. A count of 0 would mean the
    // pulse had stopped, 2 that timers pile up.
    ui.time.advance(1s);
    EXPECT_EQ(ui.time.pendingCount(), 1) << "30 redraws a second, one at a time";
    EXPECT_EQ(ui.control->size(), ui.highlight->size());

    // The view has to react to the preference itself, as nothing else happens between the change
    // and the count.
    ui.preferences.setReduceMotion(true);
    EXPECT_EQ(ui.time.pendingCount(), 0) << "steady under reduced motion";
    ui.preferences.setReduceMotion(false);
    EXPECT_EQ(ui.time.pendingCount(), 1);

    ui.window.hide();
    EXPECT_EQ(ui.time.pendingCount(), 0) << "left the screen";
    // Showing the window again resumes the pulse without another setHighlighted() call.
    ui.window.show();
    EXPECT_EQ(ui.time.pendingCount(), 1);

    ui.highlight->setHighlighted(false);
    EXPECT_FALSE(ui.highlight->isVisible());
    EXPECT_EQ(ui.time.pendingCount(), 0);
}

TEST(GettingStartedHighlightViewTest, DrawsTheRingsInsideTheControlsOutline)
{
    HighlightWindow ui;
    ui.window.show();
    ui.highlight->setHighlighted(true);
    const QPoint innerRing(1, 20);  // on the inner ring at the leading edge
    const QPoint inside(60, 20);    // the control's middle stays clear
    const QPoint corner(0, 0);      // outside the 8-point rounded corner

    ui.time.setNow(referenceDate.addMSecs(1400));
    const QImage strongest = ui.render();
    // 28 s is ten whole cycles of 2800 ms, so the rings are at their faintest.
    ui.time.setNow(referenceDate.addSecs(28));
    const QImage faintest = ui.render();
    EXPECT_GT(strongest.pixelColor(innerRing).alpha(), 200);
    EXPECT_LT(faintest.pixelColor(innerRing).alpha(), strongest.pixelColor(innerRing).alpha() / 2);
    EXPECT_EQ(strongest.pixelColor(inside).alpha(), 0);
    EXPECT_EQ(strongest.pixelColor(corner).alpha(), 0) << "clipped to the rounded outline, blur included";

    // The clock still stands at the faintest phase, so a match with the strongest image can only
    // come from reduced motion.
    ui.preferences.setReduceMotion(true);
    EXPECT_EQ(ui.render().pixelColor(innerRing), strongest.pixelColor(innerRing)) << "steady at full strength";

    ui.highlight->setHighlighted(false);
    ui.highlight->show(); // even when shown by someone else, an inactive ring draws nothing
    EXPECT_EQ(ui.render().pixelColor(innerRing).alpha(), 0);
}

TEST(GettingStartedHighlightViewTest, NothingIsDrawnBelowSixBySix)
{
    // One side below 6 is enough to suppress the ring, and 6 by 6 is the smallest size that still
    // draws.
    for (const QSize size : {QSize(5, 40), QSize(40, 5), QSize(6, 6)}) {
        HighlightWindow ui;
        ui.control->setFixedSize(size);
        ui.window.show();
        ui.highlight->setHighlighted(true);
        // The strongest phase, so an empty image can't be put down to faint rings.
        ui.time.setNow(referenceDate.addMSecs(1400));
        const QImage image = ui.render();
        bool anything = false;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                anything = anything || image.pixelColor(x, y).alpha() > 0;
        EXPECT_EQ(anything, size == QSize(6, 6)) << size.width() << "x" << size.height();
    }
}

TEST(GettingStartedHighlightViewTest, ClicksReachTheHighlightedControl)
{
    HighlightWindow ui;
    ui.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ui.window));
    ui.highlight->setHighlighted(true);
    const QPoint onRing = ui.control->mapTo(&ui.window, QPoint(2, 20));
    // Sent to the native window so that Qt picks the widget under the point itself. A click sent
    // straight to the button would pass even if the ring blocked the mouse.
    QTest::mouseClick(ui.window.windowHandle(), Qt::LeftButton, {}, onRing);
    EXPECT_EQ(ui.clicks, 1);
}

TEST(GettingStartedHighlightViewTest, TheAttachCallLaysOneRingAndSwitchesIt)
{
    test::FakeTime time;
    GettingStartedHighlightPulse pulse(time, nullptr);
    QWidget control;
    control.resize(50, 30);
    EXPECT_EQ(gettingStartedHighlight(&control, false, 6, QColor(Qt::blue), &pulse, &time), nullptr)
        << "nothing laid while off";
    GettingStartedHighlightView *view = gettingStartedHighlight(&control, true, 6, QColor(Qt::blue), &pulse, &time);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(GettingStartedHighlightView::find(&control), view);
    EXPECT_TRUE(view->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Switching off needs neither pulse nor clock: the ring already laid is found, turned off and
    // returned, not deleted.
    EXPECT_EQ(gettingStartedHighlight(&control, false, 6, QColor(Qt::blue)), view);
    EXPECT_FALSE(view->isHighlighted());
    EXPECT_EQ(control.findChildren<GettingStartedHighlightView *>().size(), 1);
}

} // namespace
} // namespace vanto
