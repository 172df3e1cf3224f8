/*
 * Follows a missing permission from the request, through the visit to the system settings, to
 * either success or the offer of a restart. The controller learns the permission only by calling a
 * reader function, and delays its verdict through a scheduler that the tests replace with a fake
 * clock. A grant found at any read ends the recovery, while a return without it starts a check
 * that is decided 750 ms later. Reads may happen on another thread, but changes are applied on the
 * main one.
 */
#include "core/Services/PermissionRecoveryController.h"

#include "tests/support/FakeTime.h"
#include "tests/support/Wait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vanto;
using namespace std::chrono_literals;
using State = PermissionRecoveryState;

class PermissionRecoveryControllerTest : public ::testing::Test {
protected:
    // Atomic because one test calls refresh from a worker thread, which runs the reader there.
    std::atomic<bool> granted{false};
    std::atomic<int> reads{0};
    test::FakeTime time;
    // Must stay below the flags and the clock: the constructor already calls the reader, which
    // touches both atomics, and members are initialised in the order of their declaration.
    PermissionRecoveryController controller{[this] {
                                                ++reads;
                                                return granted.load();
                                            },
                                            time};
    int openings = 0;
    std::function<void()> openSettings = [this] { ++openings; };
};

TEST_F(PermissionRecoveryControllerTest, ReadsOnceAtCreationAndPublishesOnlyChanges)
{
    EXPECT_EQ(reads, 1);
    EXPECT_FALSE(controller.hasPermission());
    QSignalSpy changes(&controller, &PermissionRecoveryController::hasPermissionChanged);
    // The return value is the fresh reading, not a sign of change; only the signal tells that the
    // value differs from the last one.
    EXPECT_FALSE(controller.refresh());
    EXPECT_EQ(changes.count(), 0);
    granted = true;
    EXPECT_TRUE(controller.refresh());
    EXPECT_TRUE(controller.refresh());
    ASSERT_EQ(changes.count(), 1);
    EXPECT_TRUE(changes.at(0).at(0).toBool());
}

TEST_F(PermissionRecoveryControllerTest, RequestOpensTheSettingsGrantedOrNot)
{
    // Granted after the controller's first read, so the state can stay notRequested only if the
    // request reads the permission again.
    granted = true;
    controller.requestPermission(openSettings);
    EXPECT_EQ(openings, 1);
    EXPECT_EQ(controller.state(), State::notRequested);

    granted = false;
    controller.requestPermission(openSettings);
    EXPECT_EQ(openings, 2);
    EXPECT_EQ(controller.state(), State::waitingForSettingsReturn);
    EXPECT_FALSE(controller.hasPermission());
}

TEST_F(PermissionRecoveryControllerTest, ReturnWithThePermissionEndsTheRecoveryAtOnce)
{
    controller.requestPermission(openSettings);
    granted = true;
    controller.checkAfterSettingsReturn();
    EXPECT_EQ(controller.state(), State::notRequested);
    EXPECT_TRUE(controller.hasPermission());
    // No check was scheduled, since a return that finds the permission has nothing left to wait
    // for.
    EXPECT_EQ(time.pendingCount(), 0);
}

TEST_F(PermissionRecoveryControllerTest, ReturnWithoutThePermissionOffersARestartAfterTheCheck)
{
    controller.requestPermission(openSettings);
    // Attached after the request, so the move to waitingForSettingsReturn is not counted. The two
    // signals are checking and restartAvailable.
    QSignalSpy states(&controller, &PermissionRecoveryController::stateChanged);
    controller.checkAfterSettingsReturn();
    EXPECT_EQ(controller.state(), State::checking);
    // One millisecond short of the 750 ms delay, to pin the boundary from both sides.
    time.advance(749ms);
    EXPECT_EQ(controller.state(), State::checking);
    time.advance(1ms);
    EXPECT_EQ(controller.state(), State::restartAvailable);
    EXPECT_EQ(states.count(), 2);

    // Every later return checks again and ends in the same offer while nothing changed.
    controller.checkAfterSettingsReturn();
    EXPECT_EQ(controller.state(), State::checking);
    time.advance(750ms);
    EXPECT_EQ(controller.state(), State::restartAvailable);
}

TEST_F(PermissionRecoveryControllerTest, OnlyTheLatestOfTwoQuickReturnsDecides)
{
    controller.requestPermission(openSettings);
    controller.checkAfterSettingsReturn();
    time.advance(500ms);
    controller.checkAfterSettingsReturn();
    // A newer return does not take the older check out of the scheduler; the old one stays pending
    // and must recognise for itself, when due, that it was superseded. The checks fall due at 750
    // ms and 1250 ms, and the steps below stop at 750, 1249 and 1250.
    EXPECT_EQ(time.pendingCount(), 2);
    time.advance(250ms); // the first return's check is due: it drops out
    EXPECT_EQ(controller.state(), State::checking);
    time.advance(499ms);
    EXPECT_EQ(controller.state(), State::checking);
    time.advance(1ms);
    EXPECT_EQ(controller.state(), State::restartAvailable);
}

TEST_F(PermissionRecoveryControllerTest, AGrantWhileCheckingCancelsThePendingCheck)
{
    controller.requestPermission(openSettings);
    controller.checkAfterSettingsReturn();
    granted = true;
    controller.refresh();
    EXPECT_EQ(controller.state(), State::notRequested);
    // Lost again before the check is due: the stale check still must not offer a restart.
    granted = false;
    // By now the permission is missing again, so reading it when the check falls due would not be
    // enough to stop the offer. The grant itself has to invalidate the check.
    controller.refresh();
    time.advance(1s);
    EXPECT_EQ(controller.state(), State::notRequested);
}

TEST_F(PermissionRecoveryControllerTest, AnOrdinaryActivationWithoutRecoveryChangesNothing)
{
    QSignalSpy states(&controller, &PermissionRecoveryController::stateChanged);
    controller.checkAfterSettingsReturn();
    EXPECT_EQ(controller.state(), State::notRequested);
    EXPECT_EQ(time.pendingCount(), 0);
    EXPECT_EQ(states.count(), 0);
}

TEST_F(PermissionRecoveryControllerTest, ARefreshOffTheMainThreadPublishesOnTheMainThread)
{
    controller.requestPermission(openSettings);
    granted = true;
    bool read = false;
    std::thread worker([&] { read = controller.refresh(); });
    // Joining does not run the main event loop, so the worker has finished while its result is
    // still queued.
    worker.join();
    EXPECT_TRUE(read);
    // Nothing changed yet: the apply waits for the main thread's event loop.
    EXPECT_FALSE(controller.hasPermission());
    EXPECT_EQ(controller.state(), State::waitingForSettingsReturn);
    EXPECT_TRUE(test::waitUntil([&] { return controller.hasPermission(); }));
    // The queued apply does more than set the flag: it also ends the recovery, just as a refresh
    // on the main thread would.
    EXPECT_EQ(controller.state(), State::notRequested);
}
