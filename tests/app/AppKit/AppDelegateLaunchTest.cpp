/*
 * Launches the application delegate on fakes and checks what the launch connects: capture, tray
 * icon, hot key, saved pauses, show requests, screen lock and paste permission. A test sets up the
 * world first, since settings, arguments, saved state and an absent panel must be in place before
 * the delegate is created or launched. Calls to the panel, the update check and the website land
 * as names in one shared journal, so a test can compare the exact calls and their order. The clock
 * moves only when told to, while waitUntil lets work that comes through the event loop arrive.
 */
#include "tests/app/AppKit/AppShellTestWorld.h"

#include "app/Services/history/ClipboardCoordinator.h"
#include "app/Views/DesignTokens.h"
#include "core/Services/KeyHelper.h"
#include "core/Views/FocusRing.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

using namespace vanto;
using namespace std::chrono_literals;
using test::AppShellTestWorld;

namespace {

// Lists the texts in the store's order; an item without text counts as an empty string, so it
// still shows up in a comparison.
QStringList storedTexts(const InMemoryClipboardStore &store)
{
    QStringList texts;
    for (const ClipboardItem &item : store.snapshot().items)
        texts << item.textContent().value_or(QString());
    return texts;
}

// A timed pause of `seconds` saved by an earlier run of the program, started at the clock's now.
void saveTimedPause(AppShellTestWorld &world, double seconds)
{
    // Shares only the defaults and the clock with the world and is gone when the function returns.
    // The launch can therefore learn of the pause only from what was saved.
    CapturePauseController earlier(world.defaults, [] {}, [] {}, world.time, world.time);
    earlier.restoreAtLaunch();
    earlier.pause(seconds);
}

} // namespace

TEST(AppDelegateLaunchTest, BringsTheFeaturesUpInOrderAndCaptureStartsAfterTheTrayItem)
{
    AppShellTestWorld world;
    struct Seen {
        // The starting values are the opposite of what is expected at the menu bar step, so a step
        // that is never reached fails. The three values checked at the hot key step equal their
        // start, and there the list of reached services shows that the step took place.
        bool monitorStarted = true;
        bool transitionsConnected = false;
        bool trayShown = true;
        bool captureFlashConnected = true;
    } atMenuBar, atHotKeys;
    // Called in the middle of the launch with the name of the service just reached, which allows a
    // look at the state between two steps.
    world.onReached = [&](const QString &name) {
        Seen *seen = name == QStringLiteral("menuBar") ? &atMenuBar
            : name == QStringLiteral("hotKeys")        ? &atHotKeys
                                                       : nullptr;
        if (!seen)
            return;
        // Only the two chosen steps get this far. Both come after the clipboard manager in the
        // launch order, so monitor and manager can be read.
        seen->monitorStarted = world.monitor->isStarted();
        seen->transitionsConnected = bool(world.manager->capturePauseController().onTransition);
        seen->trayShown = world.statusItem.shown;
        seen->captureFlashConnected = bool(world.manager->coordinator().onClipboardCaptured);
    };

    world.createDelegate().applicationDidFinishLaunching();

    // The exact order matters, not only the set: the checks below depend on the menu bar coming
    // before the hot keys.
    EXPECT_EQ(world.reachedServices,
              (QStringList{"settings", "focusTracker", "clipboardManager", "notifier", "menuBar", "updateChecker",
                           "historyPanel", "hotKeys", "pastePermission", "showRequests", "sessionBoundaries"}));
    // The tray item is set up with the pause callbacks in place, before the poll starts.
    EXPECT_TRUE(atMenuBar.transitionsConnected);
    // The tray icon must be ready to show a capture or a pause before the first one can happen.
    EXPECT_FALSE(atMenuBar.monitorStarted);
    EXPECT_FALSE(atMenuBar.trayShown);
    // Capture runs, the tray shows, and copies flash it, before the hot key is bound.
    EXPECT_TRUE(atHotKeys.monitorStarted);
    EXPECT_TRUE(atHotKeys.trayShown);
    EXPECT_TRUE(atHotKeys.captureFlashConnected);

    EXPECT_TRUE(world.statusItem.shown);
    EXPECT_EQ(world.menuBar.capturePauseController(), &world.manager->capturePauseController());
    // Fatal, as the next lines read the first binding; it also rules out a second one.
    ASSERT_EQ(world.hotKeyService.active().size(), 1u);
    EXPECT_EQ(world.hotKeyService.active()[0].keyCode, KeyHelper::defaultHotKeyKeyCode);
    EXPECT_EQ(world.hotKeyService.active()[0].modifiers, KeyHelper::defaultHotKeyModifiers);
    EXPECT_TRUE(world.sessions.started);
    // The keyboard focus is ringed in every window, in the accent colour.
    ASSERT_NE(FocusRing::installed(), nullptr);
    EXPECT_EQ(FocusRing::installed()->color(), DesignTokens::hudAccent());
    // With default settings a launch alone opens nothing; on failure the journal's entries are
    // printed.
    EXPECT_TRUE(world.journal.isEmpty()) << world.journal.join(", ").toStdString();
}

TEST(AppDelegateLaunchTest, CapturesCopiesMadeAfterLaunchAndFlashesTheTrayIcon)
{
    AppShellTestWorld world;
    // Creates the manager ahead of the launch, so the copy on the next line is made while it
    // exists but capture has not started.
    world.createManager();
    world.pasteboard.simulateCopy(QStringLiteral("already there"));
    world.createDelegate().applicationDidFinishLaunching();

    world.pasteboard.simulateCopy(QStringLiteral("copied after launch"));
    // Long enough for the poll to notice the copy. Storing it finishes through the event loop,
    // hence the wait that follows.
    world.advance(300ms);
    ASSERT_TRUE(test::waitUntil([&] { return world.manager->items().size() == 1; }));
    // Only the later copy is stored: what lay on the pasteboard at launch is not taken into the
    // history.
    EXPECT_EQ(storedTexts(*world.store), QStringList{QStringLiteral("copied after launch")});

    // Moves the clock by nothing, just to let work that is already due run before the icon is
    // read.
    world.advance(0ms);
    EXPECT_TRUE(world.menuBar.isFlashing());
    world.advance(400ms);
    EXPECT_FALSE(world.menuBar.isFlashing());
}

// The flash setting governs ordinary copies only. Both callbacks are called directly, so the test
// needs no real copy and no rule that blocks one.
TEST(AppDelegateLaunchTest, BlockedCopiesFlashRedEvenWithTheFlashSettingOff)
{
    AppShellTestWorld world;
    world.createDelegate().applicationDidFinishLaunching();
    world.settings->setFlashMenuBarIconOnCopy(false);
    ClipboardCoordinator &coordinator = world.manager->coordinator();

    // With the setting off this one must leave the icon still, which also shows that the later
    // flash comes from the block alone.
    coordinator.onClipboardCaptured();
    world.advance(0ms);
    EXPECT_FALSE(world.menuBar.isFlashing());

    coordinator.onClipboardBlocked();
    world.advance(0ms);
    EXPECT_TRUE(world.menuBar.isFlashing());
    world.advance(400ms);
    EXPECT_FALSE(world.menuBar.isFlashing());
}

// Follows one pause through its whole way: saved by an earlier run, found expired at launch,
// announced, and started again from the notification.
TEST(AppDelegateLaunchTest, APauseThatRanOutWhileNotRunningIsAnnouncedAndCanBeRepeated)
{
    AppShellTestWorld world;
    saveTimedPause(world, 300);
    // One second past the end of the 300, so the pause has run out before the launch reads it.
    world.time.setNow(world.time.now().addSecs(301));

    world.createDelegate().applicationDidFinishLaunching();

    EXPECT_TRUE(world.monitor->isStarted());
    ASSERT_EQ(world.notifications.posted.size(), 1);
    // A copy, so the request stays usable for the action below whatever is posted later.
    const NotificationService::Request posted = world.notifications.posted.first();
    EXPECT_EQ(posted.title, QStringLiteral("Clipboard capture resumed"));
    EXPECT_EQ(posted.categoryIdentifier, QStringLiteral("capture-resumed"));
    // The notification carries the length of the pause with it, which is what lets "Pause again"
    // repeat the same one.
    EXPECT_EQ(posted.userInfo.value(QStringLiteral("capturePauseDuration")).toDouble(), 300.0);
    ASSERT_EQ(posted.actions.size(), 1);
    EXPECT_EQ(posted.actions.first().title, QStringLiteral("Pause again"));

    world.notifications.invokeAction(posted, QStringLiteral("capture-pause-again"));
    CapturePauseController &pause = world.manager->capturePauseController();
    ASSERT_TRUE(test::waitUntil([&] { return pause.isPaused(); }));
    // The new pause runs its full 300 seconds from now, not a remainder of the old one, and stops
    // the monitor again.
    EXPECT_EQ(pause.remainingSeconds(), std::optional<qint64>(300));
    EXPECT_FALSE(world.monitor->isStarted());
    world.advance(0ms);
    EXPECT_TRUE(world.menuBar.isPauseBadgeVisible());
}

TEST(AppDelegateLaunchTest, APauseStillRunningAtLaunchKeepsCaptureOff)
{
    AppShellTestWorld world;
    saveTimedPause(world, 300);
    // 200 of the 300 seconds are left, so the launch has to keep the pause and has nothing to
    // announce.
    world.time.setNow(world.time.now().addSecs(100));

    world.createDelegate().applicationDidFinishLaunching();

    EXPECT_TRUE(world.manager->capturePauseController().isPaused());
    EXPECT_FALSE(world.monitor->isStarted());
    EXPECT_TRUE(world.notifications.posted.isEmpty());
    world.pasteboard.simulateCopy(QStringLiteral("during the pause"));
    // Far longer than the 300 ms that suffice for a capture elsewhere in these tests, so an empty
    // store means that nothing was polled.
    world.advance(1s);
    EXPECT_EQ(world.store->snapshot().totalCount, 0);
}

TEST(AppDelegateLaunchTest, TheHotKeyTogglesThePanelAndFollowsTheSettings)
{
    AppShellTestWorld world;
    world.createDelegate().applicationDidFinishLaunching();

    ASSERT_TRUE(world.hotKeyService.press(KeyHelper::defaultHotKeyKeyCode, KeyHelper::defaultHotKeyModifiers));
    // The press reaches the panel through the event loop, not within the call.
    ASSERT_TRUE(test::waitUntil([&] { return world.journal.contains(QStringLiteral("panel.toggle")); }));

    const QKeySequence before = world.menuBar.openHistoryItem()->shortcut();
    // Control+Option+C.
    ASSERT_TRUE(world.settings->updateHotKey(8, 0x1800));
    // Still a single binding: the new keys replace the old ones instead of being added beside
    // them.
    ASSERT_EQ(world.hotKeyService.active().size(), 1u);
    EXPECT_EQ(world.hotKeyService.active()[0].keyCode, 8u);
    EXPECT_EQ(world.hotKeyService.active()[0].modifiers, 0x1800u);
    // Guards the comparison below: the menu's shortcut really changed and did not merely happen to
    // match.
    EXPECT_NE(world.menuBar.openHistoryItem()->shortcut(), before);
    EXPECT_EQ(world.menuBar.openHistoryItem()->shortcut(), MenuBarController::menuShortcut(8, 0x1800));
}

TEST(AppDelegateLaunchTest, AnotherStartsShowRequestOpensThePanel)
{
    AppShellTestWorld world;
    world.createDelegate().applicationDidFinishLaunching();
    // Drops whatever the launch recorded, so the comparison below sees the request's effect alone.
    world.journal.clear();
    world.instance.simulateShowRequest();
    EXPECT_EQ(world.journal, QStringList{QStringLiteral("panel.show")});
}

TEST(AppDelegateLaunchTest, AShowRequestBeforeLaunchOpensThePanelOnceLaunched)
{
    AppShellTestWorld world;
    // Nothing listens to the request yet, so it has to be kept until the launch connects it.
    world.instance.simulateShowRequest();
    world.createDelegate().applicationDidFinishLaunching();
    EXPECT_TRUE(test::waitUntil([&] { return world.journal.contains(QStringLiteral("panel.show")); }));
    // The kept request is delivered once and not repeated.
    EXPECT_EQ(world.journal.count(QStringLiteral("panel.show")), 1);
}

TEST(AppDelegateLaunchTest, ScreenLockAndSleepCloseThePanelAndReturnItToTheList)
{
    AppShellTestWorld world;
    AppDelegate &delegate = world.createDelegate();
    delegate.applicationDidFinishLaunching();
    // Observing again replaces the observers: one event, one close.
    delegate.observeSessionBoundaries(world.sessions);

    // Both events run in the same world, so each round clears the journal and opens a settings
    // page again first.
    for (const bool sleep : {false, true}) {
        SCOPED_TRACE(sleep ? "sleep" : "screen lock");
        world.journal.clear();
        world.navigation->setMode(MainViewMode::settings(SettingsCategory::privacy));
        if (sleep)
            world.sessions.simulateSleep();
        else
            world.sessions.simulateScreenLock();
        // The pending paste is dropped before the panel goes away. One entry of each also proves
        // that the second call to observeSessionBoundaries left no double observers.
        EXPECT_EQ(world.journal,
                  (QStringList{QStringLiteral("panel.clearPendingPasteRequest"), QStringLiteral("panel.orderOut")}));
        EXPECT_EQ(world.navigation->mode(), MainViewMode::clipboard());
    }
}

// Calls the menu's actions directly, one after the other, and expects one journal entry for each
// in the same order.
TEST(AppDelegateLaunchTest, TheTrayMenuReachesThePanel)
{
    AppShellTestWorld world;
    world.createDelegate().applicationDidFinishLaunching();
    world.journal.clear();
    world.menuBar.openHistory();
    world.menuBar.openSettings();
    world.menuBar.clearHistory();
    world.menuBar.performHistoryAccessAction();
    world.menuBar.checkForUpdates();
    world.menuBar.openWebsite();
    // The menu opens the panel at the tray item.
    EXPECT_EQ(world.journal, (QStringList{QStringLiteral("panel.show(statusItem)"), QStringLiteral("panel.openSettings"),
                                          QStringLiteral("panel.showClearAllConfirmation"),
                                          QStringLiteral("panel.lockClipboardHistory"), QStringLiteral("updates.check"),
                                          QStringLiteral("links.website")}));
}

// The tray offered "Check for Updates" in a build without an update channel, where the About
// tab's button is off, and answered with a sentence meant for developers.
TEST(AppDelegateLaunchTest, TheTrayOffersTheUpdateCheckExactlyWhenOneCanStart)
{
    AppShellTestWorld world;
    world.createDelegate().applicationDidFinishLaunching();
    for (const bool canCheck : {false, true}) {
        // Set before the menu is built, as the entry takes its state from it at that moment.
        world.canCheckForUpdates = canCheck;
        world.journal.clear();
        QMenu *menu = world.menuBar.buildMenu();
        ASSERT_TRUE(world.menuBar.checkForUpdatesItem());
        EXPECT_EQ(world.menuBar.checkForUpdatesItem()->isEnabled(), canCheck);
        // Triggering a disabled action does nothing in Qt, so the journal stays empty when no
        // check can start.
        world.menuBar.checkForUpdatesItem()->trigger();
        EXPECT_EQ(world.journal, canCheck ? QStringList{QStringLiteral("updates.check")} : QStringList{});
        // A check that starts or ends while the menu is closed shows at its next opening.
        world.canCheckForUpdates = !canCheck;
        // Stands for opening the menu already built: the entry must take the new state without a
        // rebuild.
        emit menu->aboutToShow();
        EXPECT_EQ(world.menuBar.checkForUpdatesItem()->isEnabled(), !canCheck);
    }
}

// Either the setting or the argument is enough. The argument has to match in full, and the first
// element doesn't count because it is the program's name.
TEST(AppDelegateLaunchTest, LaunchPresentationFollowsTheSettingOrAnExactShowArgument)
{
    const struct {
        const char *name;
        bool setting;
        QStringList arguments;
        bool shows;
    } cases[] = {
        {"setting on", true, {"vanto"}, true},
        {"--show", false, {"vanto", "--show"}, true},
        {"--show among others", false, {"vanto", "-x", "--show"}, true},
        {"nothing asks", false, {"vanto"}, false},
        {"an argument that begins with --show", false, {"vanto", "--showx"}, false},
        {"--show as the program's name", false, {"--show"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AppShellTestWorld world;
        world.settings->setShowClipboardOnLaunch(c.setting);
        world.arguments = c.arguments;
        AppDelegate &delegate = world.createDelegate();
        // The return value tells whether a presentation was scheduled; nothing is shown yet.
        EXPECT_EQ(delegate.scheduleLaunchPresentation(), c.shows);
        // The panel appears 500 ms after scheduling: nothing at 499, one show at the next
        // millisecond.
        world.advance(499ms);
        EXPECT_TRUE(world.journal.isEmpty());
        world.advance(1ms);
        EXPECT_EQ(world.journal, c.shows ? QStringList{QStringLiteral("panel.show")} : QStringList());
    }
}

// The launch presentation showed the panel again when the user had already opened it, which
// sent an open settings page back to the list.
TEST(AppDelegateLaunchTest, LaunchPresentationLeavesAPanelAlreadyOpenAlone)
{
    AppShellTestWorld world;
    world.settings->setShowClipboardOnLaunch(true);
    AppDelegate &delegate = world.createDelegate();
    ASSERT_TRUE(delegate.scheduleLaunchPresentation());
    // Set after the scheduling, so whether the panel is open has to be asked when the delay ends
    // and not when it starts.
    world.panel.visible = true;
    world.advance(500ms);
    EXPECT_TRUE(world.journal.isEmpty());
}

// Capture and hot key work without a panel, and the events that would normally reach it must pass
// without effect or crash.
TEST(AppDelegateLaunchTest, WithoutAPanelTheRestStillRuns)
{
    AppShellTestWorld world;
    world.withPanel = false;
    world.createDelegate().applicationDidFinishLaunching();
    EXPECT_TRUE(world.monitor->isStarted());
    EXPECT_EQ(world.hotKeyService.active().size(), 1u);

    world.hotKeyService.press(KeyHelper::defaultHotKeyKeyCode, KeyHelper::defaultHotKeyModifiers);
    world.instance.simulateShowRequest();
    world.navigation->setMode(MainViewMode::settings(SettingsCategory::general));
    world.sessions.simulateScreenLock();
    world.advance(1s);
    // Here the wait is meant to run out. Some of the panel's calls would come through the event
    // loop, so an immediate look at the journal would prove too little.
    EXPECT_FALSE(test::waitUntil([&] { return !world.journal.isEmpty(); }, 300));
    // Returning to the list doesn't depend on the panel, so the screen lock still leaves the
    // settings page.
    EXPECT_EQ(world.navigation->mode(), MainViewMode::clipboard());
}

// The user may grant the permission while the program runs, so an answer remembered from the
// launch would be out of date.
TEST(AppDelegateLaunchTest, TheCoordinatorAsksThePastePermissionAfreshBeforeADirectPaste)
{
    AppShellTestWorld world;
    bool granted = false;
    int reads = 0;
    AppDelegate::Services services = world.services();
    // Replaces the world's own permission service, and has to do so before the delegate is built
    // from these services.
    services.pastePermission = [&] {
        ++reads;
        return granted;
    };
    world.delegate = std::make_unique<AppDelegate>(services);
    world.delegate->applicationDidFinishLaunching();

    const std::function<bool()> &check = world.manager->coordinator().hasAccessibilityPermission;
    // An empty std::function would throw when called, so its presence is settled first.
    ASSERT_TRUE(check);
    EXPECT_FALSE(check());
    granted = true;
    EXPECT_TRUE(check());
    // One read for each check and none during the launch: the answer is neither fetched early nor
    // kept.
    EXPECT_EQ(reads, 2);
}
