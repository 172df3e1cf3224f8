/*
 * Tests delayed work on the real main queue, on the fake clock that other tests rely on, and as a
 * single work item, followed by the small value-or-error type. Scheduling returns a handle through
 * which the work can be cancelled or asked whether it has run.
 */
#include "core/Services/Scheduler.h"
#include "tests/support/FakeTime.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vanto;
using namespace std::chrono_literals;

TEST(MainQueueScheduler, RunsAfterTheDelayUnlessCancelled)
{
    auto &scheduler = Scheduler::mainQueue();
    std::vector<int> ran;
    auto kept = scheduler.schedule(20ms, [&] { ran.push_back(1); });
    auto dropped = scheduler.schedule(10ms, [&] { ran.push_back(2); });
    dropped->cancel();
    ASSERT_TRUE(test::waitUntil([&] { return kept->hasRun(); }));
    // The dropped work was due 10 ms earlier than the kept one, so it would have had its turn by
    // now.
    EXPECT_EQ(ran, std::vector<int>{1});
    EXPECT_FALSE(dropped->hasRun());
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
        // Scheduled from inside running work, yet due within the same 250 ms advance, so the clock
        // must pick up new work while it moves.
        time.schedule(100ms, [&] { ran.push_back(2); }); // due at 200 ms
    });
    auto cancelled = time.schedule(150ms, [&] { ran.push_back(99); });
    cancelled->cancel();
    time.advance(250ms);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    // Only the work due at 300 ms is left.
    EXPECT_EQ(time.pendingCount(), 1);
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

#include "core/Services/Result.h"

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
