#include "base/AbandonableWorkers.h"
#include "base/ThreadStarter.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>
#include <vector>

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

// What a queued job may own: a queue whose destructor joins its thread once what it holds is
// done, here until the test lets it.
struct HeldTeardown {
    std::shared_future<void> released;
    std::atomic<int> *done;
    ~HeldTeardown()
    {
        released.wait();
        ++*done;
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

// A job given while the idle threads have not yet woken for the jobs before it gets a thread of
// its own while the limit allows: a short job never queues behind long ones given just before.
TEST(AbandonableWorkers, AJobGivenInABurstToIdleThreadsStartsBesideTheJobsBeforeIt)
{
    for (const int idle : {1, 2, 3}) {
        SCOPED_TRACE(idle);
        AbandonableWorkers workers(4);
        {
            std::vector<std::unique_ptr<HeldJob>> first;
            for (int i = 0; i < idle; ++i) {
                first.push_back(std::make_unique<HeldJob>());
                workers.start(first.back()->job());
                ASSERT_TRUE(test::waitUntil([&] { return first.back()->started.load(); }));
            }
            for (auto &job : first)
                job->release.set_value();
            // No job running: every thread waits for work.
            ASSERT_TRUE(test::waitUntil([&] { return !workers.isBusy(); }));
        }

        std::vector<std::unique_ptr<HeldJob>> longJobs;
        for (int i = 0; i < idle; ++i) {
            longJobs.push_back(std::make_unique<HeldJob>());
            workers.start(longJobs.back()->job());
        }
        std::atomic<bool> shortRan{false};
        workers.start([&] { shortRan = true; });
        EXPECT_TRUE(test::waitUntil([&] { return shortRan.load(); }, 30000));
        for (auto &job : longJobs) {
            EXPECT_TRUE(test::waitUntil([&] { return job->started.load(); }));
            EXPECT_FALSE(job->ended.load());
            job->release.set_value();
        }
        ASSERT_TRUE(test::waitUntil([&] { return !workers.isBusy(); }, 30000));
    }
}

// Dropping a job destroys what it owns, which may wait: neither stop() nor a start() refused
// after it waits for that on its caller's thread, nor does isBusy(). The teardown counts as work
// under way until it is done.
TEST(AbandonableWorkers, ATeardownThatWaitsHoldsNeitherStopNorARefusedStart)
{
    for (const bool queuedBeforeStop : {true, false}) {
        SCOPED_TRACE(queuedBeforeStop ? "queued when stop() drops it" : "given to start() after the stop");
        AbandonableWorkers workers(1);
        std::promise<void> releaseTeardown;
        std::atomic<int> teardownDone{0};
        std::shared_ptr<HeldTeardown> owned(new HeldTeardown{releaseTeardown.get_future().share(), &teardownDone});
        std::function<void()> teardown = [owned = std::move(owned)] {};

        HeldJob running;
        if (queuedBeforeStop) {
            workers.start(running.job());
            ASSERT_TRUE(test::waitUntil([&] { return running.started.load(); }));
            workers.start(std::move(teardown)); // behind the running job
        } else {
            running.release.set_value();
            workers.stop();
        }

        std::atomic<bool> returned{false};
        std::atomic<bool> busy{false};
        std::thread caller([&] {
            if (queuedBeforeStop)
                workers.stop();
            else
                workers.start(std::move(teardown));
            busy = workers.isBusy();
            returned = true;
        });
        const bool returnedWhileHeld = test::waitUntil([&] { return returned.load(); }, 30000);
        releaseTeardown.set_value();
        caller.join();
        if (queuedBeforeStop)
            running.release.set_value();

        EXPECT_TRUE(returnedWhileHeld) << "the caller waited for the teardown";
        EXPECT_TRUE(busy.load());
        EXPECT_TRUE(test::waitUntil([&] { return !workers.isBusy(); }, 30000));
        EXPECT_EQ(teardownDone.load(), 1);
    }
}

// exit() on the guarded thread while a job runs ends the process at once with exit's status,
// before a static object is destroyed under the job; with no job running, the ending goes on.
// Makes every thread start fail while it lives, as under an address-space limit.
struct NoThreadsToGive {
    NoThreadsToGive() { ThreadStarter::setFailureForTesting([] { return true; }); }
    ~NoThreadsToGive() { ThreadStarter::setFailureForTesting({}); }
};

TEST(AbandonableWorkers, AJobNoThreadCanStartForIsRefusedOrRunsLater)
{
    AbandonableWorkers workers(2);
    std::atomic<bool> ran{false};
    {
        // No thread at all: refused, what it owns destroyed, nothing thrown.
        NoThreadsToGive none;
        auto owned = std::make_shared<int>(0);
        const std::weak_ptr<int> watched = owned;
        bool started = true;
        EXPECT_NO_THROW(started = workers.start([&ran, owned] { ran = true; }));
        owned.reset();
        EXPECT_FALSE(started);
        EXPECT_TRUE(watched.expired());
        EXPECT_FALSE(workers.isBusy());
    }
    HeldJob first;
    EXPECT_TRUE(workers.start(first.job()));
    ASSERT_TRUE(test::waitUntil([&] { return first.started.load(); }));
    HeldJob later;
    {
        // A thread runs: the job waits for it.
        NoThreadsToGive none;
        EXPECT_TRUE(workers.start(later.job()));
    }
    EXPECT_FALSE(later.started);
    first.release.set_value();
    EXPECT_TRUE(test::waitUntil([&] { return later.started.load(); }));
    later.release.set_value();
    // The count of threads stayed right: two jobs run side by side.
    HeldJob a, b;
    EXPECT_TRUE(workers.start(a.job()));
    EXPECT_TRUE(workers.start(b.job()));
    EXPECT_TRUE(test::waitUntil([&] { return a.started && b.started; }));
    a.release.set_value();
    b.release.set_value();
    EXPECT_TRUE(test::waitUntil([&] { return !workers.isBusy(); }));
    EXPECT_FALSE(ran);
}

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
