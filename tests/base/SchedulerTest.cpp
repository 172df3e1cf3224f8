/*
 * Checks delayed work on the real main queue and on a fake clock, then the one-shot work item and
 * the Result type. The main queue tests take real time and poll until the work has run, while the
 * FakeTime test moves time only through advance(), so its order and times are exact. The Result
 * test at the end uses none of the scheduling.
 */
#include "base/Scheduler.h"
#include "tests/support/FakeTime.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

using namespace vanto;
using namespace std::chrono_literals;

TEST(MainQueueScheduler, RunsAfterTheDelayUnlessCancelled)
{
    auto &scheduler = Scheduler::mainQueue();
    std::vector<int> ran;
    auto kept = scheduler.schedule(20ms, [&] { ran.push_back(1); });
    auto dropped = scheduler.schedule(10ms, [&] { ran.push_back(2); });
    // Cancelled before the wait below begins; its delay is the shorter one, so it would have run
    // ahead of the kept item.
    dropped->cancel();
    ASSERT_TRUE(test::waitUntil([&] { return kept->hasRun(); }));
    EXPECT_EQ(ran, std::vector<int>{1});
    EXPECT_FALSE(dropped->hasRun());
}

// Qt's default coarse timers fire up to 5% early from 2 s on: a toast meant for 2.0 s went
// after 1.9 s.
TEST(MainQueueScheduler, LongDelaysAreNeverCutShort)
{
    auto &scheduler = Scheduler::mainQueue();
    struct Timed {
        std::chrono::milliseconds delay;
        qint64 ranAfter = -1;
    };
    // At 5% early, the 2000 ms timer could fire at 1900 ms. The callbacks hold references to these
    // elements, so the vector must not grow once they are scheduled.
    std::vector<Timed> timers{{2000ms}, {2040ms}, {2130ms}, {2170ms}, {2260ms}, {2310ms}};
    QElapsedTimer clock;
    clock.start();
    for (Timed &timer : timers)
        scheduler.schedule(timer.delay, [&timer, &clock] { timer.ranAfter = clock.elapsed(); });
    ASSERT_TRUE(test::waitUntil(
        [&] { return std::all_of(timers.begin(), timers.end(), [](const Timed &t) { return t.ranAfter >= 0; }); },
        30000));
    // Only the lower bound is checked: a loaded machine may run a timer late, but none may run
    // early.
    for (const Timed &timer : timers)
        EXPECT_GE(timer.ranAfter, timer.delay.count()) << timer.delay.count();
}

TEST(FakeTime, RunsDueWorkInOrderAndAdvancesTheClock)
{
    test::FakeTime time;
    const QDateTime start = time.now();
    std::vector<int> ran;
    time.schedule(300ms, [&] { ran.push_back(3); });
    time.schedule(100ms, [&] {
        ran.push_back(1);
        EXPECT_EQ(start.msecsTo(time.now()), 100);
        // Scheduled while advance(250ms) is under way and counted from the clock's 100 ms, so it
        // still falls within that same advance.
        time.schedule(100ms, [&] { ran.push_back(2); }); // due at 200 ms
    });
    auto cancelled = time.schedule(150ms, [&] { ran.push_back(99); });
    cancelled->cancel();
    time.advance(250ms);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    // Only the 300 ms item is left; the cancelled one does not count as pending.
    EXPECT_EQ(time.pendingCount(), 1);
    // 250 + 50 reaches exactly 300 ms: work due at the very end of an advance runs.
    time.advance(50ms);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(start.msecsTo(time.now()), 300);
}

TEST(DelayedWorkItem, PerformsAtMostOnce)
{
    int count = 0;
    DelayedWorkItem item([&] { ++count; });
    item.perform();
    item.perform();
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(item.hasRun());
}

#include "base/Result.h"

#include <string>

TEST(Result, HoldsEitherAValueOrAnError)
{
    auto ok = Result<int, std::string>::success(4);
    auto bad = Result<int, std::string>::failure("nope");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok.value(), 4);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "nope");
    using VoidResult = Result<void, int>;
    EXPECT_TRUE(VoidResult::success());
    EXPECT_EQ(VoidResult::failure(3).error(), 3);
}
