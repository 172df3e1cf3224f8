/*
 * Drives the paste waiter with a manual clock and scripted answers, and checks when it stops and
 * what it reports. Each run passes callbacks that log their question and take the answer from a
 * function of the check number; later checks are queued on the clock, so nothing after the first
 * happens until a test advances it.
 */
#include "app/Services/paste/PasteActivationWaiter.h"

#include "tests/support/FakeTime.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace vanto;

namespace {

// One waiter over a manual clock that records what it asked, in order.
struct WaiterRun {
    test::FakeTime time;
    QDateTime start = time.now();
    std::vector<std::string> asked;
    int checks = 0;
    // These take the number of the current check, starting at 1. It is raised when termination is
    // asked about, which comes first in a check; asking that later would hand the other answers an
    // old number.
    std::function<bool(int)> terminatedAt = [](int) { return false; };
    std::function<bool(int)> canPasteAt = [](int) { return true; };
    std::function<bool(int)> readyAt = [](int) { return false; };
    int pastes = 0;
    double pastedAt = -1;
    std::optional<bool> result;
    int completions = 0;

    double now() const { return start.msecsTo(time.now()) / 1000.0; }

    void run(double deadline = 2.0, double interval = 0.025)
    {
        PasteActivationWaiter::run(
            deadline, interval, [this] { asked.push_back("now"); return now(); },
            [this] { ++checks; asked.push_back("terminated"); return terminatedAt(checks); },
            [this] { asked.push_back("ready"); return readyAt(checks); },
            [this] { asked.push_back("canPaste"); return canPasteAt(checks); },
            [this](double delay, PasteActivationWaiter::Work work) {
                // The waiter counts in seconds and the clock in milliseconds; rounding keeps 0.025
                // s at 25 ms even if the product falls just below.
                time.schedule(std::chrono::milliseconds(qRound64(delay * 1000)), std::move(work));
            },
            [this] {
                ++pastes;
                pastedAt = now();
            },
            [this](bool pasted) {
                ++completions;
                result = pasted;
            });
    }
    // Runs every check there will be.
    void finish() { time.advance(std::chrono::seconds(10)); }
};

} // namespace

TEST(PasteActivationWaiterTest, ChecksInOrderAndTheFirstCheckRunsInsideTheCall)
{
    WaiterRun r;
    r.readyAt = [](int check) { return check == 3; };
    r.run();
    EXPECT_EQ(r.checks, 1);
    EXPECT_EQ(r.asked, (std::vector<std::string>{"terminated", "now", "canPaste", "ready"}));
    r.finish();
    EXPECT_EQ(r.checks, 3);
    EXPECT_EQ(r.pastes, 1);
    EXPECT_EQ(r.completions, 1);
    EXPECT_EQ(r.result, true);
    EXPECT_DOUBLE_EQ(r.pastedAt, 0.05); // two intervals after the start
    EXPECT_EQ(r.time.pendingCount(), 0);
}

TEST(PasteActivationWaiterTest, ATerminatedTargetEndsTheWaitWithoutAskingAnythingElse)
{
    WaiterRun r;
    r.terminatedAt = [](int) { return true; };
    r.run();
    EXPECT_EQ(r.asked, (std::vector<std::string>{"terminated"}));
    EXPECT_EQ(r.result, false);
    EXPECT_EQ(r.time.pendingCount(), 0);
}

TEST(PasteActivationWaiterTest, AGateThatTurnsFalseEndsTheWaitEvenWhileTheTargetComesForward)
{
    WaiterRun r;
    // At check 3 the gate closes just as the target becomes ready. The gate is asked first, so it
    // wins.
    r.canPasteAt = [](int check) { return check < 3; };
    r.readyAt = [](int check) { return check >= 3; };
    r.run();
    r.finish();
    EXPECT_EQ(r.checks, 3);
    EXPECT_EQ(r.pastes, 0);
    EXPECT_EQ(r.completions, 1);
    EXPECT_EQ(r.result, false);
}

TEST(PasteActivationWaiterTest, ATargetReadyOnlyAtTheDeadlineIsNeverPastedInto)
{
    // 2.0 s in 25 ms steps: checks at 0, 0.025, ..., 1.975; the one at 2.0 is not before the
    // deadline.
    WaiterRun r;
    r.readyAt = [&r](int) { return r.now() >= 2.0; };
    r.run();
    r.finish();
    EXPECT_EQ(r.pastes, 0);
    EXPECT_EQ(r.result, false);
    // 2.0 / 0.025 gives 80 checks before the deadline; the 81st, at 2.0 s, only finds that time is
    // up.
    EXPECT_EQ(r.checks, 81);
    EXPECT_DOUBLE_EQ(r.now(), 10.0);

    WaiterRun justInTime;
    justInTime.readyAt = [&justInTime](int) { return justInTime.now() >= 1.975; };
    justInTime.run();
    justInTime.finish();
    EXPECT_EQ(justInTime.pastes, 1);
    // 1.975 s is 79 intervals after the check at 0, so this is the 80th and the last that can
    // paste.
    EXPECT_EQ(justInTime.checks, 80);
    EXPECT_EQ(justInTime.result, true);
}
