/*
 * Checks how a control's tooltip is decided: which host and scope above it count, whose style and
 * configuration apply, and what text, feedback and area it offers. A test attaches content to a
 * control, then reads the anchor's payload directly or hovers, advances the clock and looks at the
 * coordinator's bubble. Attaching to the same control again is the way to change it, so new text,
 * a new identity and new feedback all arrive through a second attach. Without a host there is no
 * payload, and the control's own Qt tooltip takes over unless the attachment turns that off.
 */
#include "core/Views/TooltipDefaultView.h"
#include "tests/core/Views/TooltipTestWorld.h"

#include "tests/support/Wait.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>

#include <functional>

#include <limits>

using namespace vanto;
using namespace std::chrono_literals;

namespace {

class TooltipAnchorTest : public test::TooltipTestWorld {
protected:
    // Null when there is no panel yet or when its content is not the default view. Callers
    // dereference the result, so they first make sure that the bubble shows.
    const TooltipDefaultView *bubble() const
    {
        return coordinator.panel() ? qobject_cast<const TooltipDefaultView *>(coordinator.panel()->content()) : nullptr;
    }
};

} // namespace

TEST_F(TooltipAnchorTest, HostAndScopeResolveUpTheParentChain)
{
    // window (host) > off (scope off) > on (scope on) ; off > inner (host)
    auto *off = new QWidget(window.get());
    auto *on = new QWidget(off);
    auto *inner = new QWidget(off);
    TooltipHost::setScopeEnabled(off, false);
    TooltipHost::setScopeEnabled(on, true);
    TooltipStyle innerStyle;
    innerStyle.cornerRadius = 2;
    TooltipHost::install(inner, innerStyle, TooltipConfiguration());
    QWidget orphan;

    struct Case {
        const char *name;
        QWidget *container;
        bool hasHost;
        bool enabled;
    };
    // A disabled scope holds for everything below it until a nearer host: "on" stays off although
    // its own flag is true, while "inner" works because its host stands between its controls and
    // "off".
    const Case cases[] = {
        {"below the host", window.get(), true, true},
        {"below a disabled scope", off, true, false},
        {"an enabled scope cannot switch them on again", on, true, false},
        {"a second host switches them on again", inner, true, true},
        {"no host at all", &orphan, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *control = new QWidget(c.container);
        TooltipAnchor *anchor = attach(control, "Pin the item");
        const auto payload = anchor->payload();
        // Without a host there is no payload at all, which is not the same as a payload that is
        // disabled. The assertion stops the test before a wrong answer could be dereferenced.
        ASSERT_EQ(payload.has_value(), c.hasHost);
        if (payload) {
            EXPECT_EQ(payload->enabled, c.enabled);
        }
    }
    // The loop has put a control into "inner" by now. Its radius of 2 shows that the nearest host
    // supplies the style, not the window's.
    EXPECT_EQ(TooltipAnchor::find(inner->findChild<QWidget *>())->payload()->style.cornerRadius, 2);
}

TEST_F(TooltipAnchorTest, WithoutAHostTheControlsOwnTooltipSpeaks)
{
    QWidget orphan;
    auto *control = new QWidget(&orphan);
    TooltipAttachment attachment;
    attachment.tooltip = TooltipContent("Copy", QString("Clipboard"), std::nullopt, QString("Ctrl+C"));
    attachment.feedback = TooltipFeedback("Copied", 1.2);
    attach(control, attachment);
    // The parts are joined with full stops, the second argument ahead of the first: "Clipboard",
    // then "Copy", then the keys.
    EXPECT_EQ(control->toolTip(), "Clipboard. Copy. Ctrl+C");
    EXPECT_EQ(coordinator.anchor(), nullptr); // the feedback is not shown

    auto *plain = new QWidget(&orphan);
    plain->setToolTip("kept");
    // With the fallback off, attaching leaves the text alone that the control already had.
    attachment.nativeFallback = false;
    attach(plain, attachment);
    EXPECT_EQ(plain->toolTip(), "kept");

    // Under a host the engine speaks and the control's own tooltip stays empty.
    TooltipAnchor *hosted = attach(first, attachment);
    EXPECT_TRUE(first->toolTip().isEmpty());
    // The same joined sentence goes to assistive technology even though the control's own tooltip
    // is empty.
    EXPECT_EQ(first->accessibleDescription(), "Clipboard. Copy. Ctrl+C");
    EXPECT_TRUE(hosted->payload());
}

TEST_F(TooltipAnchorTest, AHostThatArrivesAboveAnAttachedControlTakesOverItsTooltip)
{
    // What a hover over the control makes Qt show of its own: the text, or nothing.
    const auto qtTooltipOnHover = [](QWidget *control) {
        const QPoint inside = control->rect().center();
        QHelpEvent event(QEvent::ToolTip, inside, control->mapToGlobal(inside));
        QCoreApplication::sendEvent(control, &event);
        // Qt ignores the event when the widget has no tooltip, so the text counts only for an
        // accepted event. Otherwise a text left over from an earlier hover could be taken for this
        // one.
        const QString shown = event.isAccepted() ? QToolTip::text() : QString();
        QToolTip::hideText();
        return shown.toStdString();
    };
    QWidget orphan;
    struct Case {
        const char *name;
        // What happens above the control's container after the attach.
        std::function<void(QWidget *container)> change;
        bool underHost; // afterwards
        bool atOnce;    // the control's own tooltip goes before any hover
    };
    const Case cases[] = {
        {"a host installed on an ancestor", [](QWidget *container) {
             TooltipHost::install(container->parentWidget(), TooltipStyle(), TooltipConfiguration());
         }, true, true},
        {"an ancestor moved into a host", [this](QWidget *container) {
             container->parentWidget()->setParent(window.get());
         }, true, false},
        {"an ancestor moved out of the host", [&orphan](QWidget *container) {
             container->parentWidget()->setParent(&orphan);
         }, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // underHost describes the state after the change, so the control starts on the opposite
        // side: under the orphan if it will gain a host, under the hosted window if it will lose
        // it.
        auto *outer = new QWidget(c.underHost ? &orphan : window.get());
        auto *container = new QWidget(outer);
        auto *control = new QWidget(container);
        control->resize(40, 20);
        TooltipAnchor *anchor = attach(control, "Pin the item");
        EXPECT_EQ(qtTooltipOnHover(control), c.underHost ? "Pin the item" : "");

        c.change(container);
        // Installing a host clears the control's own tooltip at once. For a moved ancestor the
        // table asks for nothing before the next hover, which is where the right tooltip has to
        // appear.
        if (c.atOnce) {
            EXPECT_TRUE(control->toolTip().isEmpty()); // before any hover
        }
        EXPECT_EQ(qtTooltipOnHover(control), c.underHost ? "" : "Pin the item");
        EXPECT_EQ(anchor->payload().has_value(), c.underHost);
    }
}

TEST_F(TooltipAnchorTest, EmptyContentShowsNothing)
{
    // A single space counts as empty.
    attach(first, " ");
    showTooltipOf(first);
    EXPECT_FALSE(bubbleShows());
    EXPECT_EQ(coordinator.anchor(), nullptr);
}

TEST_F(TooltipAnchorTest, AControlsOwnConfigurationAndStyleReplaceTheHostsWhole)
{
    TooltipConfiguration hostConfiguration;
    hostConfiguration.maxWidth = 100;
    hostConfiguration.gap = 2;
    TooltipStyle hostStyle;
    hostStyle.borderWidth = 3;
    hostStyle.showsArrow = true;
    TooltipHost::install(window.get(), hostStyle, hostConfiguration);

    // Only the delay, the gap and the corner radius are set here. The other values must come from
    // the defaults and not from the host, because the two are never merged field by field.
    TooltipAttachment own;
    own.tooltip = TooltipContent("Own");
    own.configuration = TooltipConfiguration();
    own.configuration->delay = 0.5;
    own.configuration->gap = -4; // normalised to 0
    own.style = TooltipStyle();
    own.style->cornerRadius = 3;
    const auto payload = attach(first, own)->payload();
    EXPECT_EQ(payload->configuration.delay, 0.5);
    EXPECT_EQ(payload->configuration.gap, 0);
    // The default width, not the host's 100. The border of 1 and the missing arrow below show the
    // same for the style.
    EXPECT_EQ(payload->configuration.maxWidth, 320);
    EXPECT_EQ(payload->style.cornerRadius, 3);
    EXPECT_EQ(payload->style.borderWidth, 1);
    EXPECT_FALSE(payload->style.showsArrow);

    const auto inherited = attach(second, "Inherited")->payload();
    EXPECT_EQ(inherited->configuration.maxWidth, 100);
    EXPECT_EQ(inherited->style.borderWidth, 3);

    // The control's own delay is the one that counts.
    showTooltipOf(first);
    // showTooltipOf waits long enough for the default 300 ms but not for this control's 500 ms;
    // the further 200 ms complete the delay.
    EXPECT_FALSE(bubbleShows());
    time.advance(200ms);
    EXPECT_TRUE(bubbleShows());
}

TEST_F(TooltipAnchorTest, AnIdentityChangeHidesUntilTheMouseEntersAgain)
{
    TooltipAttachment attachment;
    attachment.tooltip = TooltipContent("Row 1");
    attachment.identity = 1;
    attach(first, attachment);
    showTooltipOf(first);
    ASSERT_TRUE(bubbleShows());

    // A new identity means that the control now stands for something else, as when a row is
    // reused, so its open bubble would describe the wrong item.
    attachment.identity = 2;
    attach(first, attachment);
    EXPECT_FALSE(bubbleShows());
    // One second is well past the delay: the mouse resting on the control does not start a new
    // one.
    time.advance(1s);
    EXPECT_FALSE(bubbleShows());

    // Only leaving and entering again counts as a new hover, and it waits the full 300 ms.
    leave(first);
    hover(first);
    time.advance(299ms);
    EXPECT_FALSE(bubbleShows());
    time.advance(1ms);
    EXPECT_TRUE(bubbleShows());
}

TEST_F(TooltipAnchorTest, ChangedTextUpdatesAVisibleBubbleInPlace)
{
    attach(first, "Before");
    showTooltipOf(first);
    // The first fade has to be over before the text changes; otherwise an opacity below 1
    // afterwards could not be told from a new fade.
    ASSERT_TRUE(test::waitUntil([&] { return coordinator.panel()->windowOpacity() == 1.0; }));
    attach(first, "After");
    ASSERT_TRUE(bubbleShows());
    EXPECT_EQ(bubble()->context().content.message, "After");
    EXPECT_EQ(coordinator.panel()->windowOpacity(), 1.0); // no fade
}

TEST_F(TooltipAnchorTest, FeedbackShowsAtOnceForItsDurationAndOutlivesTheMouse)
{
    attach(second, "Second");
    TooltipAttachment attachment;
    attachment.tooltip = TooltipContent("Copy");
    attachment.feedback = TooltipFeedback("Copied", 1.2);
    attach(first, attachment);
    // The bubble is up without any hover or delay: attaching the feedback is enough, and its text
    // takes the place of the tooltip's.
    ASSERT_TRUE(bubbleShows());
    EXPECT_EQ(bubble()->context().content.message, "Copied");
    EXPECT_EQ(coordinator.panel()->accessibleName(), "Copied");

    leave(first);
    // 1 ms short of the 1.2 s, with the mouse already gone.
    time.advance(1199ms);
    EXPECT_TRUE(bubbleShows());

    // A second feedback replaces the first and runs its own duration from now.
    attachment.feedback = TooltipFeedback("Copied again", 1.2);
    attach(first, attachment);
    EXPECT_EQ(bubble()->context().content.message, "Copied again");
    // The first feedback would have ended 1 ms after the replacement. A bubble still standing 1 s
    // later shows that only the second duration counts, and the next 200 ms complete it.
    time.advance(1s);
    EXPECT_TRUE(bubbleShows());
    time.advance(200ms);
    EXPECT_FALSE(bubbleShows());

    // The same feedback passed again is not shown again; clearing a showing one hides it.
    attach(first, attachment);
    EXPECT_FALSE(bubbleShows());
    // With 5 s to run and the clock not advanced, the bubble can only go because the feedback is
    // cleared.
    attachment.feedback = TooltipFeedback("Once more", 5);
    attach(first, attachment);
    ASSERT_TRUE(bubbleShows());
    attachment.feedback.reset();
    attach(first, attachment);
    EXPECT_FALSE(bubbleShows());
}

TEST_F(TooltipAnchorTest, FeedbackWithoutAUsableDurationShowsNothing)
{
    // Zero and negative values have already ended, infinity would never end, and NaN fails every
    // comparison, so each has to be turned down before a timer is set.
    for (double duration : {0.0, -1.0, std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(duration);
        TooltipAttachment attachment;
        attachment.tooltip = TooltipContent("Copy");
        attachment.feedback = TooltipFeedback("Copied", duration);
        attach(first, attachment);
        EXPECT_FALSE(bubbleShows());
        EXPECT_EQ(coordinator.anchor(), nullptr);
    }
    // Nor on a control whose window is hidden.
    window->hide();
    TooltipAttachment attachment;
    attachment.tooltip = TooltipContent("Copy");
    attachment.feedback = TooltipFeedback("Copied", 1);
    attach(first, attachment);
    EXPECT_FALSE(bubbleShows());
}

TEST_F(TooltipAnchorTest, AControlScrolledPartlyOutAnchorsToItsVisiblePart)
{
    auto *area = new QScrollArea(window.get());
    area->setGeometry(0, 0, 100, 50);
    // Without a frame and scroll bars the whole 100 by 50 area is viewport, which keeps the
    // visible heights below exact.
    area->setFrameShape(QFrame::NoFrame);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setFixedSize(100, 200);
    auto *control = new QWidget(content);
    // The control reaches from y 30 to 70 and the viewport ends at 50, so 20 of its 40 points are
    // visible.
    control->setGeometry(0, 30, 100, 40);
    area->setWidget(content);
    area->show();
    TooltipAnchor *anchor = attach(control, "Half");
    ASSERT_TRUE(anchor->screenAnchor());
    EXPECT_EQ(anchor->screenAnchor()->height(), 20);

    showTooltipOf(control);
    ASSERT_TRUE(bubbleShows());
    // 150 is the end of the range, 200 - 50. The control then lies from -120 to -80, wholly above
    // the viewport, and has no anchor left.
    area->verticalScrollBar()->setValue(150);
    EXPECT_FALSE(anchor->screenAnchor());
    attach(control, "Scrolled away"); // an update while it shows hides it
    EXPECT_FALSE(bubbleShows());
}
