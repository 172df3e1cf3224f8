/*
 * Drives the hot key manager against a fake of the global hot key service that records calls, can
 * be told to fail and can simulate presses. The manager holds at most one live shortcut and
 * replaces it by releasing before registering. Its availability check tries the candidate under a
 * separate trial identifier and then takes the live shortcut back. Presses go the other way: the
 * service calls the manager, which hands them on to the callback in a later turn of the main event
 * loop, so the tests must drain that loop before they count.
 */
#include "core/Services/HotKeyManager.h"
#include "tests/support/Wait.h"
#include "tests/support/platform/hotkey/FakeGlobalHotKey.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace vanto;
using Call = FakeGlobalHotKey::Call;

namespace {

// Key codes 9 and 40 are the ones the key helper labels V and K. The masks combine its modifier
// bits: 0x1000 with 0x200 for control and shift, 0x1000 with 0x800 for control and option.
constexpr std::uint32_t V = 9;
constexpr std::uint32_t K = 40;
constexpr std::uint32_t controlShift = 0x1200;
constexpr std::uint32_t controlOption = 0x1800;

// The second pass gives a turn to work that was queued while the first one ran.
void drainMainQueue()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Members are destroyed in reverse order, so the service must stay declared first: the manager
// still calls it during teardown to release the shortcut and remove its press handler.
struct HotKeyManagerTest : ::testing::Test {
    FakeGlobalHotKey service;
    HotKeyManager manager{service};
};

// The identifier is compared too, because a trial and a live registration of the same combination
// differ in nothing else.
bool isRegistration(const Call &call, std::uint32_t keyCode, std::uint32_t modifiers,
                    GlobalHotKey::Identifier identifier)
{
    return call.kind == Call::Kind::registerHotKey && call.keyCode == keyCode && call.modifiers == modifiers
        && call.identifier == identifier;
}

} // namespace

TEST(HotKeyError, DescriptionsAndEquality)
{
    EXPECT_EQ(HotKeyError::registrationFailed(-50).errorDescription(), "Cannot register shortcut (Error code: -50).");
    EXPECT_EQ(HotKeyError::registrationFailed(10).errorDescription(), "Cannot register shortcut (Error code: 10).");
    EXPECT_EQ(HotKeyError::inUse().errorDescription(),
              "This shortcut is already in use by another application.");
    EXPECT_EQ(HotKeyError::missingModifier().errorDescription(),
              QStringLiteral("Please include at least one modifier key (Ctrl, Alt, Shift, or Super)."));
    // The status code takes part in equality, so two failed registrations are equal only when the
    // service gave the same code.
    EXPECT_EQ(HotKeyError::registrationFailed(3), HotKeyError::registrationFailed(3));
    EXPECT_NE(HotKeyError::registrationFailed(3), HotKeyError::registrationFailed(4));
    EXPECT_NE(HotKeyError::inUse(), HotKeyError::missingModifier());
}

TEST_F(HotKeyManagerTest, RegisterReplacesTheShortcutAndUnregisterReleasesIt)
{
    EXPECT_FALSE(manager.currentKeyCode());
    ASSERT_TRUE(manager.registerHotKey(V, controlShift));
    EXPECT_EQ(manager.currentKeyCode(), V);
    EXPECT_EQ(manager.currentModifiers(), controlShift);

    // The same shortcut again: released, then taken again.
    service.clearCalls();
    ASSERT_TRUE(manager.registerHotKey(V, controlShift));
    // Registering the held combination is not skipped as a no-op; it costs one release and one
    // registration.
    ASSERT_EQ(service.calls().size(), 2u);
    EXPECT_EQ(service.calls()[0].kind, Call::Kind::unregisterHotKey);
    EXPECT_TRUE(isRegistration(service.calls()[1], V, controlShift, HotKeyManager::liveIdentifier));

    ASSERT_TRUE(manager.registerHotKey(K, controlOption));
    ASSERT_EQ(service.active().size(), 1u);
    EXPECT_EQ(service.active()[0].keyCode, K);

    manager.unregister();
    EXPECT_TRUE(service.active().empty());
    EXPECT_FALSE(manager.currentKeyCode());
    EXPECT_FALSE(manager.currentModifiers());
    service.clearCalls();
    // With nothing held, a second release must not reach the service at all.
    manager.unregister();
    EXPECT_TRUE(service.calls().empty());
}

TEST_F(HotKeyManagerTest, FailedRegisterLeavesNothingRegistered)
{
    const struct {
        int status;
        HotKeyError error;
    } cases[] = {
        {GlobalHotKey::statusInUse, HotKeyError::inUse()},
        {-50, HotKeyError::registrationFailed(-50)},
        {10, HotKeyError::registrationFailed(10)},
    };
    for (const auto &c : cases) {
        // Every round has to take V again, because the failure in the round before left nothing
        // registered.
        ASSERT_TRUE(manager.registerHotKey(V, controlShift));
        // V has been released by the time K is refused, and the manager does not try to get it
        // back. A caller that wants the old shortcut after a failure must register it again
        // itself.
        service.failNextRegistrations({c.status});
        const HotKeyResult result = manager.registerHotKey(K, controlOption);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
        EXPECT_FALSE(manager.currentKeyCode());
        EXPECT_FALSE(manager.currentModifiers());
        EXPECT_FALSE(manager.isRegistered());
        EXPECT_TRUE(service.active().empty()) << "the old shortcut is not restored";
    }
    // A mask of 0 is passed on unchanged by register.
    EXPECT_TRUE(manager.registerHotKey(V, 0));
    EXPECT_EQ(manager.currentModifiers(), 0u);
}

TEST_F(HotKeyManagerTest, CanRegisterChecksModifiersThenTheCurrentShortcutWithoutServiceCalls)
{
    ASSERT_TRUE(manager.registerHotKey(V, controlShift));
    service.clearCalls();

    // The missing modifier is reported before anything else. Registering directly has no such
    // check, so a caller that wants a modifier enforced must ask here first.
    HotKeyResult result = manager.checkCanRegister(K, 0);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), HotKeyError::missingModifier());
    // Asking about the shortcut already held succeeds at once. A trial would release it for a
    // moment for no gain.
    result = manager.checkCanRegister(V, controlShift);
    EXPECT_TRUE(result);
    EXPECT_TRUE(service.calls().empty());
    EXPECT_EQ(manager.currentKeyCode(), V);
    EXPECT_TRUE(manager.isRegistered());
}

TEST_F(HotKeyManagerTest, CanRegisterTriesTheCandidateAndRestoresTheShortcut)
{
    ASSERT_TRUE(manager.registerHotKey(V, controlShift));
    // K with control and option now belongs to another client, so its trial fails, while key 12
    // with the same mask is free.
    service.takeByOther(K, controlOption);

    for (std::uint32_t key : {K, std::uint32_t(12)}) {
        service.clearCalls();
        const HotKeyResult result = manager.checkCanRegister(key, controlOption);
        if (key == K) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), HotKeyError::inUse());
        } else {
            EXPECT_TRUE(result);
        }
        // Release the live one, trial, (release the trial), take the live one again.
        const auto &calls = service.calls();
        // Stops the test before calls[1] is read from a list that is too short.
        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ(calls.front().kind, Call::Kind::unregisterHotKey);
        EXPECT_TRUE(isRegistration(calls[1], key, controlOption, HotKeyManager::trialIdentifier));
        EXPECT_TRUE(isRegistration(calls.back(), V, controlShift, HotKeyManager::liveIdentifier));
        // A refused trial leaves nothing to release, which gives three calls: release V, try K,
        // take V. A trial that succeeds adds its own release and makes four.
        EXPECT_EQ(calls.size(), key == K ? 3u : 4u);
        ASSERT_EQ(service.active().size(), 1u);
        EXPECT_EQ(service.active()[0].identifier, HotKeyManager::liveIdentifier);
        EXPECT_EQ(manager.currentKeyCode(), V);
        EXPECT_EQ(manager.currentModifiers(), controlShift);
    }

    // The single queued failure is used up by the trial, so taking V back afterwards succeeds and
    // the manager still reports it as registered.
    service.failNextRegistrations({-25});
    const HotKeyResult failed = manager.checkCanRegister(12, controlOption);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), HotKeyError::registrationFailed(-25));
    EXPECT_TRUE(manager.isRegistered());
}

TEST_F(HotKeyManagerTest, CanRegisterWithNothingRegisteredOnlyTries)
{
    const HotKeyResult result = manager.checkCanRegister(K, controlOption);
    EXPECT_TRUE(result);
    // With no live shortcut there is nothing to release before or restore after, which leaves the
    // trial and its release.
    ASSERT_EQ(service.calls().size(), 2u);
    EXPECT_TRUE(isRegistration(service.calls()[0], K, controlOption, HotKeyManager::trialIdentifier));
    EXPECT_EQ(service.calls()[1].kind, Call::Kind::unregisterHotKey);
    EXPECT_TRUE(service.active().empty());
    EXPECT_FALSE(manager.currentKeyCode());
}

TEST_F(HotKeyManagerTest, ShortcutLostDuringTheTrialIsNoLongerReported)
{
    ASSERT_TRUE(manager.registerHotKey(V, controlShift));
    // The trial succeeds, then another client has taken the old combination meanwhile.
    service.failNextRegistrations({GlobalHotKey::statusNoError, GlobalHotKey::statusInUse});
    EXPECT_TRUE(manager.checkCanRegister(K, controlOption));
    EXPECT_FALSE(manager.isRegistered());
    EXPECT_FALSE(manager.currentKeyCode());
    EXPECT_FALSE(manager.currentModifiers());
    EXPECT_TRUE(service.active().empty());

    // With nothing registered, asking for the old combination runs a real trial.
    service.clearCalls();
    // Had the manager kept V as its current shortcut, this would return early with success and
    // make no service call.
    manager.checkCanRegister(V, controlShift);
    EXPECT_FALSE(service.calls().empty());
}

TEST_F(HotKeyManagerTest, PressesReachTheCallbackOnALaterMainQueueTurn)
{
    ASSERT_TRUE(manager.registerHotKey(V, controlShift));
    int first = 0;
    int second = 0;

    // No callback: nothing happens.
    ASSERT_TRUE(service.press(V, controlShift));
    // Drained before a callback is set, because this press would otherwise be delivered to it and
    // spoil the count.
    drainMainQueue();

    manager.onHotKeyPressed = [&] { ++first; };
    ASSERT_TRUE(service.press(V, controlShift));
    EXPECT_EQ(first, 0) << "never inside the service's dispatch";
    drainMainQueue();
    EXPECT_EQ(first, 1);

    // The callback is read when the turn runs.
    ASSERT_TRUE(service.press(V, controlShift));
    // The press was made while the first callback was set but is delivered to the second, so
    // whoever swaps callbacks must expect presses from before the swap.
    manager.onHotKeyPressed = [&] { ++second; };
    drainMainQueue();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST(HotKeyManagerLifetime, TeardownReleasesTheShortcutAndDropsQueuedPresses)
{
    FakeGlobalHotKey service;
    int presses = 0;
    {
        HotKeyManager manager(service);
        EXPECT_TRUE(service.hasPressHandler());
        ASSERT_TRUE(manager.registerHotKey(V, controlShift));
        manager.onHotKeyPressed = [&] { ++presses; };
        // The press is queued but not yet delivered when the block ends and the manager is
        // destroyed.
        service.press(V, controlShift);
    }
    EXPECT_TRUE(service.active().empty());
    EXPECT_FALSE(service.hasPressHandler());
    // Runs the turn in which the queued press would arrive. The counter and the service outlive
    // the manager, so a late delivery would show as a count of 1.
    drainMainQueue();
    EXPECT_EQ(presses, 0);
}
