#include "base/AbandonableWorkers.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Written to by the canary's destructor in a child process.
int workersExitCanaryFd = -1;

// A static object made after the guard: exit() destroys it before any handler registered
// earlier, the way Qt's own statics made by a worker's first use of them go.
struct WorkersExitCanary {
    ~WorkersExitCanary()
    {
        [[maybe_unused]] const ssize_t written = ::write(workersExitCanaryFd, "D", 1);
        ::_exit(9);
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

// exit() on the guarded thread while a job runs ends the process at once with exit's status,
// before a static object is destroyed under the job; with no job running, the ending goes on.
TEST(AbandonableWorkers, AnExitWhileAJobRunsEndsBeforeTheStaticsGo)
{
    struct Case {
        bool jobRuns;
        int status;
        bool canaryDestroyed;
    };
    for (const Case c : {Case{true, 7, false}, Case{false, 9, true}}) {
        SCOPED_TRACE(c.jobRuns);
        int canary[2];
        ASSERT_EQ(::pipe2(canary, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(canary[0]);
            workersExitCanaryFd = canary[1];
            auto *workers = new AbandonableWorkers(1); // outlives the ending, like the shared ones
            workers->guardExit();
            static WorkersExitCanary made;
            if (c.jobRuns) {
                auto started = std::make_shared<std::promise<void>>();
                std::future<void> running = started->get_future();
                workers->start([started] {
                    started->set_value();
                    for (;;)
                        ::pause();
                });
                if (running.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
                    ::_exit(3);
            }
            std::exit(7);
        }
        ::close(canary[1]);
        int status = 0;
        const bool ended = test::waitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 60000);
        if (!ended) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
        ASSERT_TRUE(ended);
        char said = 0;
        const bool destroyed = ::read(canary[0], &said, 1) == 1 && said == 'D';
        ::close(canary[0]);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_EQ(destroyed, c.canaryDestroyed);
    }
}
