/*
 * Tests how a paste request travels from the permission and gate checks through hiding and
 * activation to the key press, or ends early with a reason. The fixture joins the helper to a fake
 * window layer and a manual clock; tests set who is in front, what the layer answers and whether
 * the gate is open, call paste, then advance the clock to let the waiting checks run. Results,
 * counters and recorded calls build up in the fixture, so a test with several pastes restores
 * whatever state the next one depends on.
 */
#include "app/Services/paste/PasteHelper.h"

#include "core/Services/PermissionRecoveryController.h"
#include "tests/support/platform/windows/FakeApplicationWindows.h"

#include "tests/support/FakeTime.h"
#include "tests/support/Wait.h"

#include <QCoreApplication>
#include <QThread>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

#include <thread>

using namespace vanto;
using namespace std::chrono_literals;

namespace {

RunningApplication application(const QString &bundle, qint64 pid)
{
    RunningApplication app;
    app.bundleIdentifier = bundle;
    app.localizedName = bundle;
    app.processIdentifier = pid;
    // Derived from the process id so that different ids get different windows: 4242 gives 67872.
    // Id 0 gives window 0, which the cases without a process id build on.
    app.windowId = quint64(pid) * 16;
    return app;
}

} // namespace

class PasteHelperTest : public ::testing::Test {
public:
    PasteHelperTest()
    {
        // Here the name means the member application with process id 1, which hides the namespace;
        // members are initialised before this body runs, though declared further down.
        windows.active = vanto;
        auto recovery = std::make_unique<PermissionRecoveryController>(
            [this] {
                // Counts the reads made through the recovery controller, so a test can tell that a
                // paste asked again and did not reuse an old answer.
                ++permissionReads;
                return windows.permission;
            },
            time);
        // The helper's time is seconds since the fixture began, read from the same clock that runs
        // the scheduled checks, so deadlines and checks move together.
        helper = std::make_unique<PasteHelper>(
            PasteHelper::Environment{&windows, &time, [this] { return start.msecsTo(time.now()) / 1000.0; }},
            std::move(recovery), true);
    }

    // Pastes into `target` with direct paste; the result, once there is one.
    void paste(std::optional<RunningApplication> target, bool directPaste = true, bool hideApp = true,
               bool focusedIsTerminal = false)
    {
        // Both callbacks may run inside this call or later, when the clock is advanced. The old
        // result stays until then, so a test that expects a pending paste resets it first.
        helper->paste(
            target, directPaste, hideApp,
            [this] {
                ++gateChecks;
                return gateOpen;
            },
            [this](PasteResult r) {
                ++completions;
                result = r;
                completedAt = start.msecsTo(time.now());
            },
            focusedIsTerminal);
    }

    // The helper is given pointers to the clock and the window layer, so it is declared after both
    // and destroyed before them.
    test::FakeTime time;
    QDateTime start = time.now();
    FakeApplicationWindows windows;
    int permissionReads = 0;
    std::unique_ptr<PasteHelper> helper;

    const RunningApplication vanto = application(QStringLiteral("com.nimbra.vanto"), 1);
    const RunningApplication editor = application(QStringLiteral("org.example.Editor"), 4242);
    const RunningApplication terminal = application(QStringLiteral("org.example.Terminal"), 4343);

    bool gateOpen = true;
    int gateChecks = 0;
    int completions = 0;
    std::optional<PasteResult> result;
    qint64 completedAt = -1;
};

TEST_F(PasteHelperTest, WithoutThePermissionNothingIsHiddenOrActivated)
{
    windows.permission = false;
    const int readsBefore = permissionReads;
    paste(editor);
    EXPECT_EQ(result, PasteResult::permissionDenied);
    EXPECT_EQ(windows.hides, 0);
    EXPECT_TRUE(windows.activations.isEmpty());
    EXPECT_TRUE(windows.keystrokes.isEmpty());
    // The published permission was read again.
    EXPECT_GT(permissionReads, readsBefore);
    EXPECT_FALSE(helper->hasPermission());

    // Without direct paste no permission is needed.
    result.reset();
    paste(editor, false, true);
    EXPECT_EQ(result, PasteResult::completed);
    EXPECT_EQ(windows.activations.size(), 1);
}

TEST_F(PasteHelperTest, WithoutDirectPasteTheItemStaysOnTheClipboard)
{
    paste(editor, false, false);
    EXPECT_EQ(result, PasteResult::completed);
    EXPECT_EQ(windows.hides, 0);
    EXPECT_TRUE(windows.activations.isEmpty());

    // Closing the panel hands the keyboard back, even without a target.
    paste(editor, false, true);
    EXPECT_EQ(windows.hides, 1);
    ASSERT_EQ(windows.activations.size(), 1);
    EXPECT_EQ(windows.activations[0], editor);
    EXPECT_EQ(result, PasteResult::completed);
    // The paste before activated the editor; this puts the program back in front for the case
    // without a target.
    windows.active = vanto;
    paste(std::nullopt, false, true);
    EXPECT_EQ(result, PasteResult::completed);
    EXPECT_EQ(windows.hides, 2);
    EXPECT_TRUE(windows.keystrokes.isEmpty());
    EXPECT_EQ(completions, 3);
}

TEST_F(PasteHelperTest, AGateClosedAtTheStartCancelsEverything)
{
    gateOpen = false;
    paste(editor);
    EXPECT_EQ(result, PasteResult::cancelled);
    EXPECT_EQ(windows.hides, 0);
    EXPECT_TRUE(windows.activations.isEmpty());
}

TEST_F(PasteHelperTest, ATargetAlreadyInFrontGetsTheKeyPressAtOnce)
{
    windows.active = editor;
    paste(editor, true, false);
    EXPECT_EQ(result, PasteResult::completed);
    EXPECT_TRUE(windows.activations.isEmpty());
    ASSERT_EQ(windows.keystrokes.size(), 1);
    EXPECT_EQ(windows.keystrokes[0], editor);
    // The key press went out inside paste, so no check is left scheduled.
    EXPECT_EQ(time.pendingCount(), 0);
}

TEST_F(PasteHelperTest, ActivatesAndPastesOnceTheTargetComesForward)
{
    windows.activationBringsToFront = false;
    paste(editor);
    EXPECT_EQ(windows.hides, 1);
    ASSERT_EQ(windows.activations.size(), 1);
    EXPECT_FALSE(result.has_value());
    // Checks fall at 0, 25, 50 and 75 ms. Coming forward at 60, the target is missed by the third
    // and found by the fourth.
    time.schedule(60ms, [this] { windows.active = editor; });
    time.advance(1s);
    EXPECT_EQ(result, PasteResult::completed);
    EXPECT_EQ(completedAt, 75); // the first check after it came forward
    EXPECT_EQ(windows.keystrokes.size(), 1);
    EXPECT_EQ(completions, 1);
    // The gate was asked at the start, at each of the four checks and before the key press.
    EXPECT_EQ(gateChecks, 1 + 4 + 1);
}

TEST_F(PasteHelperTest, EachTargetGetsItsOwnPasteKeyAndOneWithoutAnyGetsNone)
{
    windows.pasteKeys.insert(*terminal.bundleIdentifier, ApplicationWindows::PasteKey::controlShiftV);
    const RunningApplication xterm = application(QStringLiteral("debian-xterm"), 4444);
    windows.pasteKeys.insert(*xterm.bundleIdentifier, ApplicationWindows::PasteKey::none);

    // The editor has no entry in the map and gets Ctrl+V, as postedKeys shows below.
    paste(editor);
    EXPECT_EQ(result, PasteResult::completed);
    windows.active = vanto;
    paste(terminal);
    EXPECT_EQ(result, PasteResult::completed);
    EXPECT_EQ(windows.keystrokes, (QList<RunningApplication>{editor, terminal}));
    EXPECT_EQ(windows.postedKeys,
              (QList<ApplicationWindows::PasteKey>{ApplicationWindows::PasteKey::controlV,
                                                   ApplicationWindows::PasteKey::controlShiftV}));

    // It still comes back to the front, with the item on the clipboard and no key typed.
    windows.active = vanto;
    paste(xterm);
    EXPECT_EQ(result, PasteResult::noPasteKey);
    EXPECT_EQ(windows.activations.last(), xterm);
    EXPECT_EQ(windows.keystrokes.size(), 2);
}

TEST_F(PasteHelperTest, AWindowWhoseFocusedElementIsATerminalGetsNoCtrlV)
{
    // A window of a class nobody knows, whose focused element has the terminal role: no key is
    // known for it, so none is typed. A known terminal keeps its key.
    const RunningApplication tool = application(QStringLiteral("org.example.Tool"), 4545);
    windows.pasteKeys.insert(*terminal.bundleIdentifier, ApplicationWindows::PasteKey::controlShiftV);
    // The tool has no entry in the map, so it would get Ctrl+V as the editor does; the last
    // argument, focusedIsTerminal, changes that to no key.
    paste(tool, true, true, true);
    EXPECT_EQ(result, PasteResult::noPasteKey);
    EXPECT_EQ(windows.activations.last(), tool);
    EXPECT_TRUE(windows.keystrokes.isEmpty());
    windows.active = vanto;
    paste(terminal, true, true, true);
    EXPECT_EQ(result, PasteResult::completed);
    EXPECT_EQ(windows.postedKeys, QList<ApplicationWindows::PasteKey>{ApplicationWindows::PasteKey::controlShiftV});
    // The lookup spoke of the target only: when it quit, the application in front instead
    // gets its own key.
    windows.active = editor;
    windows.terminated.insert(tool.processIdentifier);
    paste(tool, true, true, true);
    EXPECT_EQ(result, PasteResult::completed);
    EXPECT_EQ(windows.keystrokes.last(), editor);
    EXPECT_EQ(windows.postedKeys.last(), ApplicationWindows::PasteKey::controlV);
}

TEST_F(PasteHelperTest, ATargetThatNeverComesForwardIsUnavailableAfterTwoSeconds)
{
    windows.activationBringsToFront = false;
    paste(editor);
    // Stopping one millisecond short of the limit catches a wait that ends early; completedAt then
    // shows that it ended at 2000, not at 2999 where the clock stops.
    time.advance(1999ms);
    EXPECT_FALSE(result.has_value());
    time.advance(1s);
    EXPECT_EQ(result, PasteResult::targetUnavailable);
    EXPECT_EQ(completedAt, 2000);
    EXPECT_TRUE(windows.keystrokes.isEmpty());
    EXPECT_EQ(time.pendingCount(), 0);
}

TEST_F(PasteHelperTest, WaitingEndsOnAClosedGateALostPermissionOrAQuitTarget)
{
    struct Case {
        const char *name;
        std::function<void(PasteHelperTest &)> change;
        PasteResult expected;
    };
    const Case cases[] = {
        {"another copy", [](PasteHelperTest &t) { t.gateOpen = false; }, PasteResult::cancelled},
        {"permission lost", [](PasteHelperTest &t) { t.windows.permission = false; }, PasteResult::permissionDenied},
        {"target quit", [](PasteHelperTest &t) { t.windows.terminated.insert(t.editor.processIdentifier); },
         PasteResult::targetUnavailable},
    };
    for (const Case &c : cases) {
        // Undoes what the previous case changed: a gate left closed would cancel the next paste at
        // its start, before any waiting.
        gateOpen = true;
        windows.permission = true;
        windows.terminated.clear();
        windows.activationBringsToFront = false;
        windows.active = vanto;
        result.reset();
        paste(editor);
        // Runs the checks at 25 and 50 ms, after the one inside paste; the change then lands
        // before the check at 75.
        time.advance(50ms);
        EXPECT_FALSE(result.has_value()) << c.name;
        c.change(*this);
        windows.active = editor; // too late: the check sees the change first
        time.advance(25ms);
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_TRUE(windows.keystrokes.isEmpty()) << c.name;
    }
}

TEST_F(PasteHelperTest, OnlyTheTargetsOwnWindowCountsAsInFront)
{
    // Takes the editor's process id and so also the window id derived from it, 67872. Only the
    // names differ, and that alone must keep it from counting as the target.
    RunningApplication neighbour = application(QStringLiteral("org.example.Chat"), editor.processIdentifier);
    RunningApplication otherWindow = editor;
    // Same names and process, but window 67873 in place of 67872.
    otherWindow.windowId = editor.windowId + 1;
    const std::pair<const char *, RunningApplication> fronts[] = {
        {"a neighbour in the sandbox, with the same process id", neighbour},
        {"another window of the target", otherWindow},
    };
    for (const auto &[name, front] : fronts) {
        SCOPED_TRACE(name);
        windows.active = front;
        windows.activationBringsToFront = false;
        windows.activations.clear();
        result.reset();
        paste(editor);
        EXPECT_EQ(windows.activations, QList<RunningApplication>{editor});
        time.advance(2s);
        EXPECT_EQ(result, PasteResult::targetUnavailable);
        EXPECT_TRUE(windows.keystrokes.isEmpty());
    }
}

TEST_F(PasteHelperTest, AHeldModifierHoldsTheKeyPressBackUntilItsReleaseOrTheEndOfTheWait)
{
    // Held past the wait, even with the target in front from the start: it goes with the paste.
    windows.active = editor;
    windows.modifierKeyDown = true;
    // The target is in front, so only the held key delays the paste. At the deadline it goes
    // through, whereas a target that is not in front by then gives targetUnavailable.
    paste(editor, true, false);
    time.advance(1999ms);
    EXPECT_FALSE(result.has_value());
    EXPECT_TRUE(windows.keystrokes.isEmpty());
    time.advance(1s);
    EXPECT_EQ(result, PasteResult::completed);
    EXPECT_EQ(completedAt, 2000);
    EXPECT_EQ(windows.keystrokes.size(), 1);

    // Released within the wait: the key press comes at the next check.
    windows.active = vanto;
    result.reset();
    // Starts at 2999 ms on the clock with a full wait of its own, so 500 ms in it is still
    // pending.
    paste(editor);
    time.advance(500ms);
    EXPECT_FALSE(result.has_value());
    windows.modifierKeyDown = false;
    time.advance(25ms);
    EXPECT_EQ(result, PasteResult::completed);
    EXPECT_EQ(windows.keystrokes.size(), 2);
    // The first paste found the editor in front and activated nothing; this one entry comes from
    // the second.
    EXPECT_EQ(windows.activations, QList<RunningApplication>{editor});
}

TEST_F(PasteHelperTest, TheApplicationInFrontStandsInForAMissingOrOwnTarget)
{
    windows.active = terminal;
    paste(vanto);
    EXPECT_EQ(result, PasteResult::completed);
    ASSERT_EQ(windows.keystrokes.size(), 1);
    EXPECT_EQ(windows.keystrokes[0], terminal);

    paste(std::nullopt);
    ASSERT_EQ(windows.keystrokes.size(), 2);
    EXPECT_EQ(windows.keystrokes[1], terminal);

    // With only this application in front there is nobody to paste into.
    windows.active = vanto;
    paste(std::nullopt);
    EXPECT_EQ(result, PasteResult::targetUnavailable);
    // A process of ours that calls itself something else is still us.
    RunningApplication disguised = vanto;
    disguised.bundleIdentifier = QStringLiteral("org.example.Other");
    paste(disguised);
    EXPECT_EQ(result, PasteResult::targetUnavailable);
    // A quit target: the one in front is used.
    windows.active = terminal;
    windows.terminated.insert(editor.processIdentifier);
    paste(editor);
    EXPECT_EQ(windows.keystrokes.last(), terminal);
    // Wherever another application stood in, it was already in front and needed no activation; the
    // other pastes ended before that step.
    EXPECT_TRUE(windows.activations.isEmpty());
}

TEST_F(PasteHelperTest, KeyPressFailuresAreReported)
{
    windows.active = editor;
    windows.keyPressResult = ApplicationWindows::KeyPress::focusMoved;
    paste(editor);
    EXPECT_EQ(result, PasteResult::cancelled);
    // Same target and state as above, so the different result comes from the layer's answer alone.
    windows.keyPressResult = ApplicationWindows::KeyPress::eventCreationFailed;
    paste(editor);
    EXPECT_EQ(result, PasteResult::eventCreationFailed);

    // A window that names no process (Tk, some Java and Wine windows) is pasted into by its window.
    windows.keyPressResult = ApplicationWindows::KeyPress::posted;
    // Process id 0 also yields window 0, so the window is set by hand to leave one way to reach
    // it.
    RunningApplication windowOnly = application(QStringLiteral("org.example.Tk"), 0);
    windowOnly.windowId = 0x500;
    windows.active = windowOnly;
    paste(windowOnly);
    EXPECT_EQ(result, PasteResult::completed);
    ASSERT_FALSE(windows.keystrokes.isEmpty());
    EXPECT_EQ(windows.keystrokes.last(), windowOnly);

    // With neither a window nor a process id nothing is even attempted.
    RunningApplication unknownProcess = application(QStringLiteral("org.example.Remote"), 0);
    windows.active = unknownProcess;
    // Earlier pastes left entries here, so the count is compared instead of testing for an empty
    // list.
    const qsizetype attempts = windows.keystrokes.size();
    paste(unknownProcess);
    EXPECT_EQ(result, PasteResult::eventCreationFailed);
    EXPECT_EQ(windows.keystrokes.size(), attempts);

    // A refused activation is reported at once: the clock is not advanced, so the two-second wait
    // plays no part.
    windows.acceptsActivation = false;
    windows.active = vanto;
    paste(editor);
    EXPECT_EQ(result, PasteResult::targetUnavailable);
}

TEST_F(PasteHelperTest, APasteFromAnotherThreadCompletesOnTheMainThread)
{
    windows.active = editor;
    QThread *completionThread = nullptr;
    std::thread worker([&] {
        helper->paste(editor, true, false, [] { return true; },
                      [&](PasteResult r) {
                          result = r;
                          completionThread = QThread::currentThread();
                      });
    });
    // The main thread serves no events while it joins, so paste must return without waiting for
    // it. The completion arrives once the wait below serves events.
    worker.join();
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, PasteResult::completed);
    EXPECT_EQ(completionThread, QCoreApplication::instance()->thread());
}

TEST_F(PasteHelperTest, MirrorsTheRecoveryAndChecksAgainWhenThisApplicationBecomesActive)
{
    windows.permission = false;
    helper->refresh();
    EXPECT_FALSE(helper->hasPermission());
    helper->openSystemSettings();
    EXPECT_EQ(windows.settingsOpenings, 1);
    EXPECT_EQ(helper->permissionRecoveryState(), PermissionRecoveryState::waitingForSettingsReturn);

    // Goes inactive first because Qt announces only a change of state. Synchronous delivery has
    // the change handled before the call returns, so the recovery state can be read right after.
    QWindowSystemInterface::handleApplicationStateChanged<QWindowSystemInterface::SynchronousDelivery>(
        Qt::ApplicationInactive);
    QWindowSystemInterface::handleApplicationStateChanged<QWindowSystemInterface::SynchronousDelivery>(
        Qt::ApplicationActive);
    EXPECT_EQ(helper->permissionRecoveryState(), PermissionRecoveryState::checking);
    // With the permission still denied, 750 ms on the clock are enough to move from checking to
    // offering a restart.
    time.advance(750ms);
    EXPECT_EQ(helper->permissionRecoveryState(), PermissionRecoveryState::restartAvailable);

    // Granted while the restart is on offer: the next activation clears the recovery state without
    // any time passing.
    windows.permission = true;
    QWindowSystemInterface::handleApplicationStateChanged<QWindowSystemInterface::SynchronousDelivery>(
        Qt::ApplicationInactive);
    QWindowSystemInterface::handleApplicationStateChanged<QWindowSystemInterface::SynchronousDelivery>(
        Qt::ApplicationActive);
    EXPECT_EQ(helper->permissionRecoveryState(), PermissionRecoveryState::notRequested);
    EXPECT_TRUE(helper->hasPermission());
}
