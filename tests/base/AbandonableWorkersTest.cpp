#include "base/AbandonableWorkers.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

using namespace vanto;

namespace {

// A job that runs until the test lets it end.
struct HeldJob {
    std::promise<void> release;
    std::shared_future<void> released{release.get_future().share()};
    std::atomic<bool> started{false};
    std::atomic<bool> ended{false};

    std::function<void()> job()
    {
        return [this] {
            started = true;
            released.wait();
            ended = true;
        };
    }
};

} // namespace

TEST(AbandonableWorkers, NoJobStartsOnceCancelledOrStoppedWhileARunningOneGoesOn)
{
    AbandonableWorkers workers(1);
    HeldJob running;
    workers.start(running.job());
    ASSERT_TRUE(test::waitUntil([&] { return running.started.load(); }));
    EXPECT_TRUE(workers.isBusy());

    std::atomic<int> ran{0};
    CancellationFlag gone;
    workers.start([&] { ++ran; }, gone);
    gone.cancel();
    workers.start([&] { ++ran; });
    workers.stop();
    workers.start([&] { ++ran; }); // after the stop

    // The running job is not cut short and nothing waits for it; the queued ones never start.
    EXPECT_TRUE(workers.isBusy());
    EXPECT_FALSE(running.ended.load());
    running.release.set_value();
    ASSERT_TRUE(test::waitUntil([&] { return !workers.isBusy(); }));
    EXPECT_TRUE(running.ended.load());
    EXPECT_EQ(ran.load(), 0);
}

TEST(AbandonableWorkers, RunsJobsBesideOneThatHoldsItsThread)
{
    AbandonableWorkers workers(2);
    HeldJob held;
    workers.start(held.job());
    std::atomic<int> ran{0};
    for (int i = 0; i < 10; ++i)
        workers.start([&] { ++ran; });
    EXPECT_TRUE(test::waitUntil([&] { return ran.load() == 10; }));
    held.release.set_value();
    EXPECT_TRUE(test::waitUntil([&] { return held.ended.load(); }));
}
