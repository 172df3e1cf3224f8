/*
 * Checks when the tooltip bubble appears, where it stands, how it is drawn and what hides it. A
 * test attaches text to the controls "first" and "second", hovers on the fake clock, then reads
 * the coordinator's panel and the context its content was drawn with. Geometry is compared through
 * the panel, which is 10 points larger on each side than the visible bubble. The hide triggers
 * form a table run by one parameterised test, and the final test turns the compositor off and on
 * under a showing bubble.
 */
#include "core/AppKit/ScreenGeometry.h"
#include "core/Views/TooltipDefaultView.h"
#include "tests/core/Views/TooltipTestWorld.h"
#include "core/Views/ViewAppearance.h"
#include "tests/support/Wait.h"
#include "tests/support/platform/compositor/FakeCompositorWatch.h"

#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QWheelEvent>

using namespace vanto;
using namespace std::chrono_literals;

namespace {

class TooltipCoordinatorTest : public test::TooltipTestWorld {
protected:
    const TooltipDefaultView *bubble() const
    {
        // The cast gives null for content other than the default view, so tests that use a
        // renderer look at the contexts it received instead.
        return coordinator.panel() ? qobject_cast<const TooltipDefaultView *>(coordinator.panel()->content()) : nullptr;
    }
};

} // namespace

TEST_F(TooltipCoordinatorTest, HoverShowsAfterTheDelayWithAFadeAndMovingOnStartsAfresh)
{
    attach(first, "First");
    attach(second, "Second");
    hover(first);
    time.advance(299ms);
    EXPECT_FALSE(bubbleShows());
    time.advance(1ms);
    ASSERT_TRUE(bubbleShows());
    // The bubble counts as shown from the first moment of its fade, while it is still fully clear.
    EXPECT_EQ(coordinator.panel()->windowOpacity(), 0.0);
    ASSERT_TRUE(test::waitUntil([&] { return coordinator.panel()->windowOpacity() == 1.0; }));

    // The same control again keeps the bubble as it is.
    hover(first);
    EXPECT_TRUE(bubbleShows());
    EXPECT_EQ(coordinator.panel()->windowOpacity(), 1.0);

    hover(second);
    // The old bubble goes at once, and the second control waits its own full 300 ms instead of
    // taking over the open bubble.
    EXPECT_FALSE(bubbleShows());
    time.advance(300ms);
    ASSERT_TRUE(bubbleShows());
    EXPECT_EQ(bubble()->context().content.message, "Second");
}

TEST_F(TooltipCoordinatorTest, ReducedMotionOrNoFadeShowsAtFullOpacityAtOnce)
{
    attach(first, "First");
    preferences.setReduceMotion(true);
    showTooltipOf(first);
    ASSERT_TRUE(bubbleShows());
    // Read straight after showing, with no wait for a fade.
    EXPECT_EQ(coordinator.panel()->windowOpacity(), 1.0);
    EXPECT_TRUE(bubble()->context().reduceMotion);
    // Clears the first bubble so that the second case starts from nothing.
    coordinator.cancel();

    // Motion is allowed again, which leaves the fade duration of 0 as the only reason for full
    // opacity below.
    preferences.setReduceMotion(false);
    TooltipAttachment attachment;
    attachment.tooltip = TooltipContent("No fade");
    attachment.configuration = TooltipConfiguration();
    attachment.configuration->fadeDuration = 0;
    attach(second, attachment);
    showTooltipOf(second);
    ASSERT_TRUE(bubbleShows());
    EXPECT_EQ(coordinator.panel()->windowOpacity(), 1.0);
}

TEST_F(TooltipCoordinatorTest, PlacesTheBubbleAboveTheControlOrBelowAtTheTopOfTheScreen)
{
    attach(first, "First");
    TooltipStyle arrowStyle;
    arrowStyle.showsArrow = true;
    TooltipHost::install(window.get(), arrowStyle, TooltipConfiguration());
    showTooltipOf(first);
    ASSERT_TRUE(bubbleShows());
    const QRect control(first->mapToGlobal(QPoint(0, 0)), first->size());
    // QRect::bottom() is the last row inside, so 1 is added to get the edge, and 10 is taken off
    // for the panel's margin. With the control's top at 200, the visible bubble ends at 192 and
    // the panel at 202.
    const QRect panel = coordinator.panel()->geometry();
    // Qt's y grows downwards: above means a smaller y. The visible bubble keeps the 8-point gap.
    EXPECT_EQ(panel.bottom() + 1 - 10, control.top() - 8);
    // The attachment edge is the bubble's side that faces the control: the bottom when it stands
    // above, the top when it stands below.
    EXPECT_EQ(bubble()->context().attachmentEdge, TooltipEdge::bottom);
    // The arrow is measured from the visible bubble's left side, so the panel's margin of 10 comes
    // off as well. The tolerance of 1 allows for rounding.
    EXPECT_NEAR(bubble()->context().arrowOffset, control.center().x() - panel.left() - 10, 1.0);

    coordinator.cancel();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // At the very top of the available area there is no room above the control, which forces the
    // bubble below it.
    window->move(available.left() + 100, available.top());
    showTooltipOf(first);
    ASSERT_TRUE(bubbleShows());
    const QRect movedControl(first->mapToGlobal(QPoint(0, 0)), first->size());
    // The same sum mirrored: the margin is added to the panel's top, and the control's inclusive
    // bottom needs the 1 before the gap of 8.
    EXPECT_EQ(coordinator.panel()->geometry().top() + 10, movedControl.bottom() + 1 + 8);
    EXPECT_EQ(bubble()->context().attachmentEdge, TooltipEdge::top);
}

TEST_F(TooltipCoordinatorTest, TheBubbleFollowsTheDarkFlagAndContrastOfTheControl)
{
    attach(first, "First");
    preferences.setIncreasedContrast(true);
    // The flag is set on the window, not on the control. The bubble lives in a panel of its own,
    // so it has to be given the darkness found at the control.
    ViewAppearance::set(window.get(), true);
    showTooltipOf(first);
    ASSERT_TRUE(bubbleShows());
    EXPECT_TRUE(ViewAppearance::isDark(bubble()));
    EXPECT_TRUE(bubble()->context().increasedContrast);
    EXPECT_EQ(bubble()->fillColor(), TooltipStyle().background.color.dark);
}

TEST_F(TooltipCoordinatorTest, ARendererIsMeasuredOnEveryEdgeThenDrawnOnThePlacedOne)
{
    std::vector<TooltipRenderContext> rendered;
    TooltipAttachment attachment;
    attachment.tooltip = TooltipContent("Custom");
    attachment.style = TooltipStyle();
    // Each call records its context and builds a new widget, so the list shows how often and for
    // which edges the renderer was asked. It is captured by reference and must outlive the
    // bubble's drawing.
    attachment.style->renderer = [&](const TooltipRenderContext &context) {
        rendered.push_back(context);
        auto *view = new QWidget;
        view->setMinimumSize(60, 20);
        return view;
    };
    attach(first, attachment);
    showTooltipOf(first);
    ASSERT_TRUE(bubbleShows());
    // Four edges for the width, four for the height, then the final view.
    ASSERT_EQ(rendered.size(), 9u);
    const TooltipEdge order[] = {TooltipEdge::bottom, TooltipEdge::top, TooltipEdge::leading, TooltipEdge::trailing};
    // Entries 0 to 3 are the pass for the width and 4 to 7 the pass for the height, both in the
    // same order of edges.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rendered[i].attachmentEdge, order[i]);
        EXPECT_EQ(rendered[i + 4].attachmentEdge, order[i]);
    }
    // The last call uses the edge that was chosen: bottom, because the bubble stands above the
    // control.
    EXPECT_EQ(rendered[8].attachmentEdge, TooltipEdge::bottom);
    EXPECT_EQ(rendered[8].content.message, "Custom");
    // The window is the view's size with the shadow margin around it.
    EXPECT_EQ(coordinator.panel()->size(), QSize(80, 40));
}

// Every way the bubble is hidden; events that cause it still reach their target.
struct HideTrigger {
    // Also becomes the last part of the test's name, so it must be unique and made of letters and
    // digits only.
    const char *name;
    // Causes the trigger; returns whether the event that caused it was delivered (true when none).
    std::function<bool(test::TooltipTestWorld &, QWidget &window, QWidget &other)> cause;
};

// Counts the events of one chosen type that arrive and then handles them as usual, to show that
// hiding the bubble does not swallow the input that caused it.
class CountingWidget : public QWidget {
public:
    int received = 0;
    // Stays at None until deliver sets it, so the events of showing the widget are not counted.
    QEvent::Type counted = QEvent::None;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == counted)
            ++received;
        return QWidget::event(event);
    }
};

// Joins the tooltip fixture with the parameter, so that a trigger can be handed the running
// fixture itself.
class TooltipHideTriggerTest : public test::TooltipTestWorld, public ::testing::WithParamInterface<HideTrigger> {};

bool deliver(QWidget &target, QEvent &&event)
{
    // The target must be a CountingWidget, as the cast is not checked; the test below passes one
    // as "other". Event filters see the event before the widget does, so a count of exactly 1
    // means that none of them stopped it.
    auto &counting = static_cast<CountingWidget &>(target);
    counting.counted = event.type();
    QCoreApplication::sendEvent(&target, &event);
    return counting.received == 1;
}

TEST_P(TooltipHideTriggerTest, HidesTheBubble)
{
    auto *other = new CountingWidget;
    // The window owns the widget from here on. It has no tooltip, so input sent to it shows that
    // the bubble hides for events on other controls too.
    other->setParent(window.get());
    other->show();
    attach(first, "First");
    showTooltipOf(first);
    ASSERT_TRUE(bubbleShows());
    EXPECT_TRUE(GetParam().cause(*this, *window, *other));
    EXPECT_FALSE(bubbleShows());
    // The anchor and the timing must be cleared along with the panel, so that no remembered hover
    // is left once the bubble is gone.
    EXPECT_EQ(coordinator.anchor(), nullptr);
    EXPECT_FALSE(coordinator.timing().isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, TooltipHideTriggerTest,
    ::testing::Values(
        HideTrigger{"OwnerMoved",
                    [](auto &, QWidget &w, QWidget &) {
                        // The position has to really differ, since Qt sends no move event for an
                        // unchanged one. The resize below follows the same rule.
                        w.move(w.pos() + QPoint(5, 5));
                        return true;
                    }},
        HideTrigger{"OwnerResized",
                    [](auto &, QWidget &w, QWidget &) {
                        w.resize(w.size() + QSize(5, 5));
                        return true;
                    }},
        HideTrigger{"OwnerHidden",
                    [](auto &, QWidget &w, QWidget &) {
                        w.hide();
                        return true;
                    }},
        HideTrigger{"OwnerClosed",
                    [](auto &, QWidget &w, QWidget &) {
                        w.close();
                        return true;
                    }},
        HideTrigger{"OwnerDeactivated",
                    [](auto &, QWidget &w, QWidget &) {
                        // The event is sent by hand, so the case does not depend on a window
                        // manager taking the focus away.
                        QEvent event(QEvent::WindowDeactivate);
                        QCoreApplication::sendEvent(&w, &event);
                        return true;
                    }},
        HideTrigger{"OwnerMinimised",
                    [](auto &, QWidget &w, QWidget &) {
                        w.showMinimized();
                        return true;
                    }},
        HideTrigger{"MenuShown",
                    [](auto &, QWidget &w, QWidget &) {
                        QMenu menu(&w);
                        menu.addAction("Item");
                        // popup returns at once, unlike exec, which would wait for a choice. The
                        // menu is destroyed when the function ends, so the bubble must also stay
                        // hidden after it has gone.
                        menu.popup(w.mapToGlobal(QPoint(10, 10)));
                        return menu.isVisible();
                    }},
        HideTrigger{"ModalWindowShown",
                    [](auto &, QWidget &w, QWidget &) {
                        QDialog dialog(&w);
                        dialog.setModal(true);
                        // show does not block even for a modal dialog, which must be made modal
                        // beforehand.
                        dialog.show();
                        return dialog.isVisible();
                    }},
        HideTrigger{"ScreensChanged",
                    [](auto &, QWidget &, QWidget &) {
                        QScreen *screen = QGuiApplication::primaryScreen();
                        // The signal is emitted directly with the geometry unchanged: the notice
                        // itself hides the bubble, whether or not the area differs.
                        emit screen->availableGeometryChanged(screen->availableGeometry());
                        return true;
                    }},
        HideTrigger{"ApplicationInactive",
                    [](auto &, QWidget &, QWidget &) {
                        // Only the signal is sent; the application's real state stays as it is.
                        emit qApp->applicationStateChanged(Qt::ApplicationInactive);
                        return true;
                    }},
        HideTrigger{"MousePress",
                    [](auto &, QWidget &, QWidget &other) {
                        // The press goes to the other widget, which has to receive it although the
                        // same press closes the bubble.
                        return deliver(other, QMouseEvent(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1),
                                                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
                    }},
        HideTrigger{"KeyPress",
                    [](auto &, QWidget &, QWidget &other) {
                        return deliver(other, QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
                    }},
        HideTrigger{"WheelTurn",
                    [](auto &, QWidget &, QWidget &other) {
                        return deliver(other, QWheelEvent(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120),
                                                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
                    }}),
    [](const ::testing::TestParamInfo<HideTrigger> &info) { return std::string(info.param.name); });

// Without a compositor a clear pixel shows black: the bubble fills opaque, its window is cut to
// the bubble's outline and paints no shadow; the compositor starting or stopping hides a bubble.
TEST_F(TooltipCoordinatorTest, WithoutACompositorTheBubbleIsOpaqueInAWindowShapedToIt)
{
    TooltipStyle style;
    // The material has an alpha of 150 and the fallback is fully opaque, so the fill colour read
    // later tells which of the two was used.
    const DynamicColor material(QColor(30, 30, 30, 150), QColor(255, 255, 255, 150));
    const DynamicColor fallback(QColor(40, 40, 40), QColor(250, 250, 250));
    style.background = TooltipBackground::translucent(material, fallback);
    TooltipHost::install(window.get(), style, TooltipConfiguration());
    attach(first, "First");
    attach(second, "Second");
    FakeCompositorWatch compositor(false);
    coordinator.setCompositor(&compositor);

    showTooltipOf(first);
    ASSERT_TRUE(bubbleShows());
    // The pointer is used again after both compositor changes, so the test relies on the
    // coordinator keeping this one panel.
    TooltipPanel *panel = coordinator.panel();
    EXPECT_TRUE(panel->isShaped());
    EXPECT_TRUE(bubble()->context().opaque);
    EXPECT_EQ(bubble()->fillColor(), fallback.bright);
    const QRect content = panel->content()->geometry();
    // The mask and the content's geometry both use the panel's coordinates, so they can be
    // compared directly.
    const QRegion shape = panel->mask();
    EXPECT_FALSE(shape.isEmpty());
    EXPECT_TRUE(content.contains(shape.boundingRect())) << "the shadow's margin is cut away";
    EXPECT_TRUE(shape.contains(content.center()));
    // The rounded corner is cut too.
    EXPECT_FALSE(shape.contains(content.topLeft()));

    // The change hides the open bubble instead of redrawing it; the next one to show takes up the
    // new mode.
    compositor.setCompositing(true);
    EXPECT_FALSE(bubbleShows());
    showTooltipOf(second);
    ASSERT_TRUE(bubbleShows());
    EXPECT_FALSE(panel->isShaped());
    // An empty mask means that the window is not cut at all, which leaves room for the shadow
    // again.
    EXPECT_TRUE(panel->mask().isEmpty());
    EXPECT_FALSE(bubble()->context().opaque);
    EXPECT_EQ(bubble()->fillColor(), material.bright);

    compositor.setCompositing(false);
    EXPECT_FALSE(bubbleShows());
    showTooltipOf(first);
    ASSERT_TRUE(bubbleShows());
    EXPECT_TRUE(panel->isShaped());
    // The fake is local to this test while the coordinator belongs to the fixture and lives
    // longer, so the pointer is withdrawn before the fake is destroyed.
    coordinator.setCompositor(nullptr);
}
