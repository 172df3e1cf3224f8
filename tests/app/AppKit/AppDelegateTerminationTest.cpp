/*
 * Quitting is played through on an AppDelegate over the fakes of AppShellTestWorld, from the first
 * request to the journal line "exit". A pending restart lets a request pass at once, unsaved
 * preview edits come next, and the quit question is asked last. terminate() may return undecided
 * and go on only when the preview window calls back. The cleanup empties the history and releases
 * the hot key before the exit. Tests arrange the world after launch, make the request, then read
 * the counters, the store and the journal.
 */
#include "tests/app/AppKit/AppShellTestWorld.h"

#include <gtest/gtest.h>

using namespace vanto;
using namespace std::chrono_literals;
using test::AppShellTestWorld;
using Reply = AppDelegate::TerminateReply;
using Decision = QuitConfirmationController::Decision;

namespace {

// A launched world whose quit question is answered by the test and counted.
struct QuitWorld : AppShellTestWorld {
    // The world is complete when the constructor returns: launched, filled with the given number
    // of items, and with the question replaced.
    explicit QuitWorld(int items = 0)
    {
        // Launching has to come before addItem(), which uses the manager; the manager is only
        // built once the delegate asks its services for it.
        createDelegate().applicationDidFinishLaunching();
        for (int i = 0; i < items; ++i)
            addItem(QStringLiteral("item %1").arg(i));
        // Replaces the real alert, so no test blocks on a dialog. The count goes up before the
        // answer runs, so a question asked from within an answer would be counted too.
        delegate->quitConfirmation().presentConfirmation = [this] {
            ++questions;
            return answer ? answer() : Decision{};
        };
    }

    int questions = 0;
    // May stay empty: the question then returns a default Decision but is still counted, so a
    // question nobody expected shows up in the counter.
    std::function<Decision()> answer;
};

// Reads the key straight from the defaults rather than through AppSettings, to show what was
// really stored. A missing key counts as on.
bool storedConfirmSetting(const MemoryUserDefaults &defaults)
{
    return defaults.storedBool(QStringLiteral("vanto.confirmBeforeQuitting")).value_or(true);
}

} // namespace

// Each row gets its own world, so no setting or history carries over. The rows with several
// conditions at once fix the order: with items, the setting on and a busy preview window, a
// pending restart still gives Reply::now, while without the restart the same state gives
// Reply::cancel and no question.
TEST(AppDelegateTerminationTest, DecidesInTheDesignedOrder)
{
    const struct {
        const char *name;
        int items;
        bool confirmSetting;
        bool restartPending;
        bool busyPreviewWithEdits;
        std::optional<Decision> answer; // none: no question expected
        Reply expected;
        // Only Quit together with "don't ask again" turns the setting off. Cancel with the same
        // box ticked leaves it on.
        bool settingAfter;
    } cases[] = {
        {"empty history, setting on", 0, true, false, false, std::nullopt, Reply::now, true},
        {"items, setting off", 2, false, false, false, std::nullopt, Reply::now, false},
        {"items, answered Cancel with don't ask again", 2, true, false, false, Decision{false, true}, Reply::cancel,
         true},
        {"items, answered Quit", 2, true, false, false, Decision{true, false}, Reply::now, true},
        {"items, answered Quit with don't ask again", 2, true, false, false, Decision{true, true}, Reply::now, false},
        {"restart pending beats everything", 2, true, true, true, std::nullopt, Reply::now, true},
        {"busy preview window with edits refuses", 2, true, false, true, std::nullopt, Reply::cancel, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QuitWorld world(c.items);
        // Set after launch and after the items were added, so the decision has to use the value as
        // it is at the time of the request.
        world.settings->setConfirmBeforeQuitting(c.confirmSetting);
        world.restartPending = c.restartPending;
        if (c.busyPreviewWithEdits) {
            world.withPreviewWindow = true;
            // The owner is needed for the edits to count; unexported edits without one do not hold
            // up a quit.
            world.preview.owner = QUuid::createUuid();
            world.preview.unexported = true;
            world.preview.busy = true;
        }
        if (c.answer)
            world.answer = [answer = *c.answer] { return answer; };

        EXPECT_EQ(world.delegate->applicationShouldTerminate(), c.expected);
        EXPECT_EQ(world.questions, c.answer ? 1 : 0);
        // Even the busy window with edits gets no close request: the quit is refused outright
        // instead of waiting for it.
        EXPECT_EQ(world.preview.closeRequests, 0);
        EXPECT_EQ(world.settings->confirmBeforeQuitting(), c.settingAfter);
        // The setting is checked twice, in the live object and in the defaults, so a change that
        // reached only one of them fails.
        EXPECT_EQ(storedConfirmSetting(world.defaults), c.settingAfter);
        EXPECT_FALSE(world.delegate->quitConfirmation().isPresenting());
        // Deciding alone never cleans up.
        EXPECT_EQ(world.store->snapshot().totalCount, c.items);
    }
}

// A modal question can let a second quit request in before it is answered. Here the answer itself
// makes that request: the inner call gets Reply::cancel without a question of its own, and the
// outer one still ends with Reply::now.
TEST(AppDelegateTerminationTest, ASecondRequestWhileTheQuestionIsUpIsRefused)
{
    QuitWorld world(1);
    std::optional<Reply> nested;
    world.answer = [&] {
        nested = world.delegate->applicationShouldTerminate();
        return Decision{true, false};
    };
    EXPECT_EQ(world.delegate->applicationShouldTerminate(), Reply::now);
    EXPECT_EQ(nested, std::optional<Reply>(Reply::cancel));
    EXPECT_EQ(world.questions, 1);
}

// Two rounds in one world. The first ends in Cancel and must leave the delegate able to take a new
// request; the second goes through the preview window's question, then the quit question, to the
// exit.
TEST(AppDelegateTerminationTest, UnsavedPreviewEditsAreSettledBeforeTheQuestion)
{
    QuitWorld world(1);
    world.withPreviewWindow = true;
    world.preview.owner = QUuid::createUuid();
    world.preview.unexported = true;
    world.answer = [] { return Decision{true, false}; };

    // Cancel in the preview window's question keeps the program running.
    world.delegate->terminate();
    // terminate() has returned without a verdict; the quit now depends on which of the two stored
    // callbacks the preview window runs.
    EXPECT_EQ(world.preview.closeRequests, 1);
    EXPECT_TRUE(world.delegate->isAwaitingTerminationReply());
    EXPECT_EQ(world.questions, 0);
    // Asked again while its question shows: refused, no second question.
    EXPECT_EQ(world.delegate->applicationShouldTerminate(), Reply::cancel);
    world.preview.answerCancel();
    // The waiting state has to end here, or the next terminate() would be refused like the request
    // above.
    EXPECT_FALSE(world.delegate->isAwaitingTerminationReply());
    EXPECT_FALSE(world.journal.contains(QStringLiteral("exit")));
    EXPECT_EQ(world.questions, 0);

    // Save or Discard goes on to the quit question, then quits.
    world.delegate->terminate();
    // Cancel left the edits in place, so the window is asked once more and the count goes from 1
    // to 2.
    EXPECT_EQ(world.preview.closeRequests, 2);
    world.preview.answerSaveOrDiscard();
    EXPECT_EQ(world.questions, 1);
    EXPECT_TRUE(world.delegate->hasTerminated());
    EXPECT_EQ(world.journal.count(QStringLiteral("exit")), 1);
}

// Edits hold up a quit only if the window also has an owner. The first pass has edits but no
// owner, the second an owner but no edits. The history is empty, so the quit question cannot
// affect the result.
TEST(AppDelegateTerminationTest, APreviewWindowWithoutEditsOrItemDoesNotStopTheQuit)
{
    for (const bool hasOwner : {false, true}) {
        SCOPED_TRACE(hasOwner);
        QuitWorld world(0);
        world.withPreviewWindow = true;
        world.preview.owner = hasOwner ? std::optional<QUuid>(QUuid::createUuid()) : std::nullopt;
        world.preview.unexported = !hasOwner;
        EXPECT_EQ(world.delegate->applicationShouldTerminate(), Reply::now);
        EXPECT_EQ(world.preview.closeRequests, 0);
    }
}

// The journal is compared as a whole, so a missing, additional or misplaced step fails. Slots and
// the panel hook write their lines at the moment of the event, which shows the state of the
// monitor and the store at that step.
TEST(AppDelegateTerminationTest, CleansUpInOrderAndNothingIsPublishedAfterwards)
{
    QuitWorld world(2);
    ClipboardManager &manager = *world.manager;
    // Leaves the list on purpose: the return to it during cleanup is then a real change of mode
    // that gets reported. It is done before the slot is connected, so this change is not
    // journaled.
    world.navigation->setMode(MainViewMode::settings(SettingsCategory::shortcuts));
    world.panel.onOrderOut = [&] {
        // The two leading spaces mark a line written while orderOut() is running. It must say that
        // capture has stopped, so that nothing new is recorded during the rest of the cleanup.
        world.journal << (world.monitor->isStarted() ? QStringLiteral("  capture running")
                                                     : QStringLiteral("  capture stopped"));
    };
    QObject::connect(world.navigation.get(), &AppNavigationState::modeChanged, [&] {
        world.journal << (world.navigation->mode() == MainViewMode::clipboard() ? QStringLiteral("mode: list")
                                                                                : QStringLiteral("mode: settings"));
    });
    QObject::connect(&manager, &ClipboardManager::itemsChanged, [&](const QList<ClipboardItem> &items) {
        // The store is read while the signal is being delivered. "items: 0 (store 0)" therefore
        // shows that the store was emptied before the empty list was published.
        world.journal << QStringLiteral("items: %1 (store %2)").arg(items.size()).arg(world.store->snapshot().totalCount);
    });
    QObject::connect(&manager, &ClipboardManager::totalItemCountChanged,
                     [&](qint64 count) { world.journal << QStringLiteral("total: %1").arg(count); });
    QObject::connect(&manager, &ClipboardManager::historyEstimatedBytesChanged,
                     [&](qint64 bytes) { world.journal << QStringLiteral("bytes: %1").arg(bytes); });
    // Both checks guard the expected lines: without bytes in the history or a registered hot key,
    // the cleanup would have nothing to reset and the comparison would prove little.
    ASSERT_GT(manager.historyEstimatedBytes(), 0);
    ASSERT_EQ(world.hotKeyService.active().size(), 1u);

    world.journal.clear();
    // A reload on its way when the program ends must not bring the list back.
    manager.reloadItems();
    world.settings->setConfirmBeforeQuitting(false);
    world.menuBar.quitApp();

    const QStringList expected{QStringLiteral("panel.clearPendingPasteRequest"),
                               QStringLiteral("panel.orderOut"),
                               QStringLiteral("  capture stopped"),
                               QStringLiteral("mode: list"),
                               QStringLiteral("items: 0 (store 0)"),
                               QStringLiteral("total: 0"),
                               QStringLiteral("bytes: 0"),
                               QStringLiteral("unregisterHotKey"),
                               QStringLiteral("exit")};
    EXPECT_EQ(world.journal, expected);
    // Waits for a change that must not come; false means the journal stayed the same for the whole
    // wait. Advancing the test clock afterwards gives timers set on it their chance too.
    EXPECT_FALSE(test::waitUntil([&] { return world.journal != expected; }, 300));
    world.advance(1s);
    EXPECT_EQ(world.journal, expected);
    EXPECT_TRUE(manager.items().isEmpty());
    EXPECT_TRUE(world.hotKeyService.active().empty());

    // Once only, whatever else asks.
    world.delegate->applicationWillTerminate();
    // By now the program counts as ended, so neither the normal path nor a signal may run the
    // cleanup or write "exit" a second time.
    world.delegate->terminate();
    world.delegate->terminateFromSignal(15);
    EXPECT_EQ(world.journal, expected);
}

// Quitting stops the monitor but must not end the pause itself, which has to be found again in the
// defaults.
TEST(AppDelegateTerminationTest, ATimedPauseSurvivesTheQuit)
{
    QuitWorld world(0);
    world.manager->capturePauseController().pause(300);
    world.advance(10s);
    world.delegate->terminate();
    ASSERT_TRUE(world.delegate->hasTerminated());
    EXPECT_FALSE(world.monitor->isStarted());

    // A second controller over the same defaults and clock plays the next launch. The pause of 300
    // seconds has used up 10, so 290 remain.
    CapturePauseController nextLaunch(world.defaults, [] {}, [] {}, world.time, world.time);
    nextLaunch.restoreAtLaunch();
    EXPECT_TRUE(nextLaunch.isPaused());
    EXPECT_EQ(nextLaunch.remainingSeconds(), std::optional<qint64>(290));
}

// Signal 15 is SIGTERM. The prepared answer would refuse the quit, so the test would also fail if
// the question were asked and obeyed.
TEST(AppDelegateTerminationTest, ASignalCleansUpWithoutAsking)
{
    QuitWorld world(2);
    world.answer = [] { return Decision{false, false}; };
    world.delegate->terminateFromSignal(15);
    EXPECT_EQ(world.questions, 0);
    EXPECT_TRUE(world.delegate->hasTerminated());
    EXPECT_EQ(world.store->snapshot().totalCount, 0);
    EXPECT_EQ(world.journal.last(), QStringLiteral("exit"));
}

// Goes in through the menu instead of the delegate. The empty journal shows that no cleanup step
// was started before the question was answered.
TEST(AppDelegateTerminationTest, RefusedQuitsChangeNothing)
{
    QuitWorld world(2);
    world.answer = [] { return Decision{false, true}; };
    world.menuBar.quitApp();
    EXPECT_EQ(world.questions, 1);
    EXPECT_FALSE(world.delegate->hasTerminated());
    EXPECT_EQ(world.store->snapshot().totalCount, 2);
    EXPECT_TRUE(world.monitor->isStarted());
    EXPECT_EQ(world.hotKeyService.active().size(), 1u);
    EXPECT_TRUE(world.journal.isEmpty()) << world.journal.join(", ").toStdString();
}

// The restart has its own question, so the quit must not add another. Once requestRestart() has
// been confirmed and prepared, isRestartPending in the world's services reports true, and the
// delegate passes over both the two items and the unsaved preview edits.
TEST(AppDelegateTerminationTest, ARestartAsksItsOwnQuestionAndThenQuitsAtOnce)
{
    QuitWorld world(2);
    int restartQuestions = 0;
    int relaunches = 0;
    world.restart.confirmRestart = [&] {
        ++restartQuestions;
        return true;
    };
    world.restart.prepareCurrentRelaunch = [&] {
        ++relaunches;
        return Result<void, RelaunchError>::success();
    };
    world.withPreviewWindow = true;
    world.preview.owner = QUuid::createUuid();
    world.preview.unexported = true;

    EXPECT_TRUE(world.restart.requestRestart());
    EXPECT_EQ(restartQuestions, 1);
    EXPECT_EQ(relaunches, 1);
    // Neither the quit question nor the preview window's.
    EXPECT_EQ(world.questions, 0);
    EXPECT_EQ(world.preview.closeRequests, 0);
    EXPECT_TRUE(world.delegate->hasTerminated());
    EXPECT_EQ(world.store->snapshot().totalCount, 0);
}

// The restart used to set its pending flag while the quit waited for the preview window's
// answer: the request was dropped, the program kept running and every later restart was refused.
TEST(AppDelegateTerminationTest, ARestartWhileAQuitAwaitsThePreviewWindowEndsTheProgram)
{
    QuitWorld world(1);
    world.restart.confirmRestart = [] { return true; };
    world.restart.prepareCurrentRelaunch = [] { return Result<void, RelaunchError>::success(); };
    world.withPreviewWindow = true;
    world.preview.owner = QUuid::createUuid();
    world.preview.unexported = true;

    world.delegate->terminate();
    ASSERT_TRUE(world.delegate->isAwaitingTerminationReply());
    // The restart overtakes the waiting quit: it ends the program itself and clears the waiting
    // state, without an answer from the preview window.
    EXPECT_TRUE(world.restart.requestRestart());
    EXPECT_TRUE(world.delegate->hasTerminated());
    EXPECT_FALSE(world.delegate->isAwaitingTerminationReply());
    EXPECT_EQ(world.journal.count(QStringLiteral("exit")), 1);
    EXPECT_EQ(world.questions, 0);

    // The preview window's late answer changes nothing.
    world.preview.answerSaveOrDiscard();
    // The window still holds the callback of the abandoned quit and runs it now. Still one "exit"
    // means the delegate ignored it.
    EXPECT_EQ(world.journal.count(QStringLiteral("exit")), 1);
}
