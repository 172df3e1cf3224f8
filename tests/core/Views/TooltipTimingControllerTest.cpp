/*
 * Checks when a tooltip controller shows and hides, without waiting in real time. The fixture
 * hands the controller a scheduler over a fake clock, so a delay runs out only when a test
 * advances the clock, and a recorder turns the callbacks into strings whose order the tests
 * compare. Two tests build a controller of their own: one over a scheduler whose cancels do
 * nothing, the other to see what destruction leaves pending.
 */
#include "core/Views/TooltipTimingController.h"

#include "tests/support/FakeTime.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace vanto;
using namespace std::chrono_literals;

namespace {

// Records the callbacks in order: "show:<n>" for the nth owner and "hide".
struct Recorder {
    // The callbacks keep their own copy of the ids but point back at this object, so a recorder
    // must stay where it was built while its controller can still call it.
    explicit Recorder(TooltipTimingController &controller, const std::vector<QUuid> &ids)
    {
        controller.onShow = [this, ids](const QUuid &id) {
            // An id outside the list gives the list's size, "show:2" for two owners, so a stray
            // owner fails the comparison.
            const auto at = std::find(ids.begin(), ids.end(), id);
            events.push_back("show:" + std::to_string(at - ids.begin()));
        };
        controller.onHide = [this] { events.push_back("hide"); };
    }
    std::vector<std::string> events;
};

// A scheduler that never cancels: the work runs whenever the test says so.
struct StubbornScheduler {
    std::vector<std::function<void()>> work;
    TooltipScheduler scheduler()
    {
        return [this](double, std::function<void()> w) -> TooltipCancel {
            work.push_back(std::move(w));
            return [] {};
        };
    }
};

class TooltipTimingTest : public ::testing::Test {
protected:
    // Members are built in this order: the clock before the scheduler made from it, and both ids
    // before the recorder that copies them.
    test::FakeTime time;
    TooltipTimingController controller{makeTooltipScheduler(time)};
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    Recorder recorder{controller, {a, b}};
};

} // namespace

TEST_F(TooltipTimingTest, SecondEntryOfTheSameOwnerKeepsTheFirstDelay)
{
    controller.enter(a, 0.3);
    time.advance(200ms);
    controller.enter(a, 0.3);
    time.advance(100ms);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"show:0"});
    // A delay restarted by the second entry would end at 500 ms and show again within this second.
    time.advance(1s);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"show:0"});
    EXPECT_TRUE(controller.isVisible());
}

TEST_F(TooltipTimingTest, MovingOnHidesAVisibleTooltipAtOnceAndStartsAFreshDelay)
{
    controller.enter(a, 0.3);
    time.advance(300ms);
    controller.enter(b, 0.3);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"show:0", "hide"}));
    EXPECT_FALSE(controller.isVisible());
    // The second owner's delay counts from its own entry at 300 ms, so it is still 1 ms short
    // here, at 599 ms.
    time.advance(299ms);
    EXPECT_EQ(recorder.events.size(), 2u);
    time.advance(1ms);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"show:0", "hide", "show:1"}));
}

TEST_F(TooltipTimingTest, DismissCallsHideOnlyForAVisibleTooltip)
{
    const qint64 start = controller.generation();
    controller.dismiss();
    controller.enter(a, 0.3);
    controller.dismiss();
    time.advance(1s);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(controller.generation(), start + 3); // enter dismisses too
    EXPECT_EQ(time.pendingCount(), 0);

    controller.showImmediately(a);
    // Unlike a repeated enter, this hides and shows again even for the same owner.
    controller.showImmediately(a);
    controller.dismiss();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"show:0", "hide", "show:0", "hide"}));
    EXPECT_FALSE(controller.owner());
}

TEST_F(TooltipTimingTest, ShowImmediatelyReplacesAPendingShow)
{
    controller.enter(a, 0.3);
    controller.showImmediately(a);
    time.advance(1s);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"show:0"});
    EXPECT_EQ(controller.owner(), a);
}

TEST(TooltipTiming, TheTokenWinsOverASchedulerThatIgnoresCancels)
{
    StubbornScheduler stubborn;
    TooltipTimingController controller(stubborn.scheduler());
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    Recorder recorder(controller, {a, b});
    controller.enter(a, 0.3);
    controller.enter(b, 0.3);
    ASSERT_EQ(stubborn.work.size(), 2u);
    stubborn.work[0](); // a's delay ran although it was cancelled
    EXPECT_TRUE(recorder.events.empty());
    stubborn.work[1]();
    EXPECT_EQ(recorder.events, std::vector<std::string>{"show:1"});

    // Work that outlives its controller does nothing, though its token and owner still match.
    StubbornScheduler inner;
    // Held by pointer so that the test can destroy it while the scheduler still keeps its work.
    auto shortLived = std::make_unique<TooltipTimingController>(inner.scheduler());
    bool shown = false;
    shortLived->onShow = [&](const QUuid &) { shown = true; };
    shortLived->enter(a, 0.3);
    ASSERT_EQ(inner.work.size(), 1u);
    shortLived.reset();
    inner.work[0]();
    EXPECT_FALSE(shown);
}

TEST(TooltipTiming, DestroyingTheControllerCancelsItsPendingShow)
{
    // The clock outlives the inner scope, so its pending work can be counted after the controller
    // is gone.
    test::FakeTime time;
    {
        TooltipTimingController controller(makeTooltipScheduler(time));
        controller.enter(QUuid::createUuid(), 0.3);
        EXPECT_EQ(time.pendingCount(), 1);
    }
    EXPECT_EQ(time.pendingCount(), 0);
}
