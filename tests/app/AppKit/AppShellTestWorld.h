/*
 * Builds the surroundings of an AppDelegate in memory, so that launching and quitting can run
 * inside a test process. services() hands the delegate functions that return the world's own
 * objects, and the manager is built the first time it is asked for. Panel calls, toasts, links,
 * the hot key's release and the exit go into one journal, which gives tests their order. Time
 * moves only through advance(). A test creates the delegate, launches it, changes the public
 * fields and then reads the journal, the store or the counters.
 */
#pragma once

#include "app/AppKit/AppDelegate.h"
#include "app/AppKit/AppRestartController.h"
#include "app/AppKit/CapturePauseNotifier.h"
#include "app/AppKit/HistoryPanelControl.h"
#include "app/AppKit/MenuBarController.h"
#include "app/AppKit/PreviewWindowQuitHandle.h"
#include "app/Models/AppNavigationState.h"
#include "app/Models/AppSettings.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Services/capture/ClipboardMonitor.h"
#include "app/Services/hiddenitems/HiddenItemSecurityManager.h"
#include "app/Models/LaunchAtLoginManager.h"
#include "app/Storage/InMemoryClipboardStore.h"
#include "core/Services/CapturePauseController.h"
#include "core/Services/CaptureToastCenter.h"
#include "core/Services/HotKeyManager.h"
#include "tests/support/platform/appearance/FakeApplicationAppearance.h"
#include "tests/support/platform/hotkey/FakeGlobalHotKey.h"
#include "tests/support/platform/login/FakeLoginItemService.h"
#include "tests/support/platform/notifications/FakeNotificationService.h"
#include "tests/support/platform/clipboard/FakePasteboard.h"
#include "tests/support/platform/session/FakeSessionBoundaryMonitor.h"
#include "tests/support/platform/session/FakeSingleInstance.h"
#include "tests/support/platform/tray/FakeStatusItem.h"
#include "tests/support/platform/appearance/FakeSystemAppearance.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "tests/app/Services/capture/FakeImageFileReader.h"
#include "tests/app/Services/hiddenitems/FakeUserPresenceAuthenticator.h"
#include "tests/support/FakeTime.h"
#include "tests/support/Wait.h"

#include <QStringList>

#include <chrono>
#include <ostream>
#include <memory>

// Readable QString values in test failures.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace vanto::test {

// One journal for every fake of the world, so that tests can read the order of events.
using Journal = QStringList;

// A panel that writes what it is asked into the journal.
class JournalPanel final : public HistoryPanelControl {
public:
    // Keeps a reference, so the journal has to be built before the panel and outlive it.
    explicit JournalPanel(Journal &journal)
        : m_journal(journal)
    {
    }
    bool isPanelVisible() const override { return visible; }
    void showPanel(std::optional<QRect> anchor) override
    {
        // Only the call is written; visible stays as the test set it. The suffix tells a call with
        // an anchor from one without.
        m_journal << (anchor ? QStringLiteral("panel.show(statusItem)") : QStringLiteral("panel.show"));
    }
    void toggle(std::optional<QRect> anchor) override
    {
        m_journal << (anchor ? QStringLiteral("panel.toggle(statusItem)") : QStringLiteral("panel.toggle"));
    }
    void openSettings() override { m_journal << QStringLiteral("panel.openSettings"); }
    void showClearAllConfirmation() override { m_journal << QStringLiteral("panel.showClearAllConfirmation"); }
    void lockClipboardHistory() override { m_journal << QStringLiteral("panel.lockClipboardHistory"); }
    void clearPendingPasteRequest() override { m_journal << QStringLiteral("panel.clearPendingPasteRequest"); }
    void orderOut() override
    {
        // Written before the hook runs, so lines added by the hook follow this one.
        m_journal << QStringLiteral("panel.orderOut");
        if (onOrderOut)
            onOrderOut();
    }

    bool visible = false;
    std::function<void()> onOrderOut;

private:
    Journal &m_journal;
};

// A preview window whose state the test sets; requestClose() keeps the two answers for the test.
class ScriptedPreviewWindow final : public PreviewWindowQuitHandle {
public:
    std::optional<QUuid> ownerID() const override { return owner; }
    bool hasUnexportedChanges() const override { return unexported; }
    bool isBusy() const override { return busy; }
    bool pendingPrompt() const override { return prompting; }
    void requestClose(std::function<void()> then, std::function<void()> cancelled) override
    {
        // Neither callback runs here. The request stays open until the test calls one of the
        // answer methods, and a newer request replaces the callbacks of an older one.
        ++closeRequests;
        prompting = true;
        pendingThen = std::move(then);
        pendingCancelled = std::move(cancelled);
    }
    // The user answers the Save / Discard / Cancel question.
    void answerSaveOrDiscard()
    {
        // The state is settled before the callback runs, because the delegate goes on with the
        // quit inside it and may read these values again. The edits count as dealt with, whether
        // saved or discarded.
        prompting = false;
        unexported = false;
        // Moved out first, so that the callback may call requestClose() again without overwriting
        // the function that is running. Both slots are emptied, so each request can be answered
        // once; an answer without an open request would call an empty std::function, which throws.
        auto then = std::move(pendingThen);
        pendingThen = nullptr;
        pendingCancelled = nullptr;
        then();
    }
    void answerCancel()
    {
        // The edits stay unexported, unlike after Save or Discard, so the next quit has to ask
        // this window again.
        prompting = false;
        auto cancelled = std::move(pendingCancelled);
        pendingThen = nullptr;
        pendingCancelled = nullptr;
        cancelled();
    }

    std::optional<QUuid> owner;
    bool unexported = false;
    bool busy = false;
    bool prompting = false;
    int closeRequests = 0;
    std::function<void()> pendingThen;
    std::function<void()> pendingCancelled;
};

// The delegate's whole world over fakes: settings and defaults in memory, the facade with its
// real store, coordinator and capture pause over a fake clipboard, time driven by the test, a
// fake tray, hot-key service, notification service, single instance and session monitor.
// Each service the delegate reaches for the first time is written into the journal.
struct AppShellTestWorld {
    // By the time this body runs, the plain members exist, and it builds the objects that depend
    // on them. The order matters: navigation takes *hiddenItems, so that has to be created first.
    // The manager and the delegate are left empty.
    AppShellTestWorld()
    {
        AppSettings::Services settingsServices;
        settingsServices.launchAtLogin = &launchAtLogin;
        settingsServices.systemAppearance = &systemAppearance;
        settingsServices.applicationAppearance = &applicationAppearance;
        // Asks the same hotKeys object the delegate gets, so settings and delegate see one set of
        // registrations.
        settingsServices.canRegisterHotKey = [this](std::uint32_t keyCode, std::uint32_t modifiers) {
            return hotKeys.checkCanRegister(keyCode, modifiers);
        };
        settings = std::make_unique<AppSettings>(defaults, false, QString(), settingsServices);
        hiddenItems = std::make_unique<HiddenItemSecurityManager>(authenticator);
        // Navigation exists before the manager does, so a modal change that comes too early has
        // nowhere to go and is dropped.
        navigation = std::make_unique<AppNavigationState>(*hiddenItems, [this](bool presented) {
            if (manager)
                manager->setModalPresented(presented);
        });
        notifications.status = NotificationService::AuthorizationStatus::authorized;
        menuBar.iconColor = [] { return QColor(Qt::black); };
        // As the process-wide item reads them.
        menuBar.flashMenuBarIconOnCopy = [this] { return settings->flashMenuBarIconOnCopy(); };
        // Read from the settings on each call instead of being copied, so a test can change a
        // setting after launch and see the effect.
        menuBar.leftClickAction = [this] { return settings->menuBarLeftClickAction(); };
        menuBar.hotKeyKeyCode = [this] { return settings->hotKeyKeyCode(); };
        menuBar.hotKeyModifiers = [this] { return settings->hotKeyModifiers(); };
    }

    ~AppShellTestWorld()
    {
        // The delegate goes first, because its services return references to the manager and other
        // members. The manager follows by hand: left to the order of declaration it would outlive
        // the menu bar, the notifier and the panel, which are declared after it.
        delegate.reset();
        manager.reset();
    }

    // The facade; the monitor polls the fake clipboard on the test's clock.
    ClipboardManager &createManager()
    {
        // Runs on the test's clock and reports no source application, so captures do not depend on
        // the desktop the tests run on. The monitor and the store are kept as members as well,
        // which lets tests look at them directly.
        monitor = std::make_shared<ClipboardMonitor>(
            pasteboard, pasteboard.changeCount(), std::chrono::milliseconds(300),
            [] { return ClipboardPrivacySettings(); }, [] { return std::optional<ClipboardSourceApplication>(); },
            std::nullopt, std::nullopt, nullptr, std::make_shared<FakeImageFileReader>(), &time);
        store = std::make_shared<InMemoryClipboardStore>(settings->historyMemoryLimitBytes());
        ClipboardCoordinator::Services services;
        // Clock and scheduler are the same object, so one advance() moves the time that is read
        // and the timers that wait for it.
        services.clock = &time;
        services.scheduler = &time;
        services.toasts = &toasts;
        services.pasteboard = &pasteboard;
        manager = std::make_unique<ClipboardManager>(store, monitor, *settings, *hiddenItems, *navigation, services);
        return *manager;
    }

    AppDelegate::Services services()
    {
        // Every lambda holds this, so the world has to outlive the delegate built from them.
        AppDelegate::Services s;
        s.settings = [this]() -> AppSettings & {
            reached(QStringLiteral("settings"));
            return *settings;
        };
        s.startFocusTracking = [this] { reached(QStringLiteral("focusTracker")); };
        s.getClipboardManager = [this]() -> ClipboardManager & {
            reached(QStringLiteral("clipboardManager"));
            // The first call builds the manager and later calls return the same one. Before that
            // call manager is null, unless a test has called createManager() itself.
            if (!manager)
                createManager();
            return *manager;
        };
        s.capturePauseNotifier = [this]() -> CapturePauseNotifier & {
            reached(QStringLiteral("notifier"));
            return notifier;
        };
        s.menuBar = [this]() -> MenuBarController & {
            reached(QStringLiteral("menuBar"));
            return menuBar;
        };
        s.startUpdateChecker = [this] { reached(QStringLiteral("updateChecker")); };
        // Written straight into the journal, so that repeated requests show up each time, unlike
        // the names passed to reached().
        s.checkForUpdates = [this] { journal << QStringLiteral("updates.check"); };
        s.canCheckForUpdates = [this] { return canCheckForUpdates; };
        s.openWebsite = [this] { journal << QStringLiteral("links.website"); };
        s.getHistoryPanel = [this]() -> HistoryPanelControl * {
            reached(QStringLiteral("historyPanel"));
            // The flag is read on each call; a test can take the panel away to see how the
            // delegate copes with null.
            return withPanel ? &panel : nullptr;
        };
        s.hotKeys = [this]() -> HotKeyManager & {
            reached(QStringLiteral("hotKeys"));
            return hotKeys;
        };
        s.refreshPastePermission = [this] { reached(QStringLiteral("pastePermission")); };
        s.showRequests = [this]() -> SingleInstance * {
            reached(QStringLiteral("showRequests"));
            return &instance;
        };
        s.sessionBoundaries = [this]() -> SessionBoundaryMonitor * {
            reached(QStringLiteral("sessionBoundaries"));
            return &sessions;
        };
        s.restartController = [this] { return &restart; };
        s.showToast = [this](const QString &text) { journal << QStringLiteral("toast: ") + text; };
        s.previewWindow = [this]() -> PreviewWindowQuitHandle * { return withPreviewWindow ? &preview : nullptr; };
        s.unregisterHotKey = [this] {
            // The line comes before the release, and the release is real within the fakes: tests
            // can check afterwards that hotKeyService has no active key left.
            journal << QStringLiteral("unregisterHotKey");
            hotKeys.unregister();
        };
        // True from either side: a test can set the flag alone, or run a whole restart through the
        // controller.
        s.isRestartPending = [this] { return restartPending || restart.isRestartPending(); };
        // Only leaves a line. The process goes on, so a test can examine the world after the exit
        // and try to quit a second time.
        s.exitApplication = [this] { journal << QStringLiteral("exit"); };
        s.scheduler = &time;
        // Copied at this point, so other arguments have to be set before createDelegate().
        s.arguments = arguments;
        return s;
    }

    AppDelegate &createDelegate()
    {
        // The new delegate is built before a previous one is released.
        delegate = std::make_unique<AppDelegate>(services());
        return *delegate;
    }

    // Journals a service the first time it is reached.
    void reached(const QString &name)
    {
        // The names go into reachedServices and not into the journal, which is why the journal is
        // still empty after a launch. The name is added before the hook runs, so a hook that looks
        // at the list finds it there.
        if (!reachedServices.contains(name)) {
            reachedServices << name;
            if (onReached)
                onReached(name);
        }
    }

    // Puts an item straight into the history, as a capture would.
    void addItem(const QString &text)
    {
        // Needs the manager and the monitor, so a delegate must have been launched or
        // createManager() called. The count is taken before the copy, because the item may arrive
        // only after the check: with 2 items the wait ends at 3.
        const qint64 before = manager->totalItemCount();
        pasteboard.simulateCopy(text);
        // Looks at the clipboard at once instead of waiting for the next poll, which would need
        // the clock to be advanced.
        monitor->checkForChanges();
        waitUntil([&] { return manager->totalItemCount() > before; });
    }

    void advance(std::chrono::milliseconds by) { time.advance(by); }

    // Declared first and so destroyed last, after the panel that refers to it.
    Journal journal;
    QStringList reachedServices;
    std::function<void(const QString &)> onReached;
    QStringList arguments{QStringLiteral("vanto")};
    // This switch and the three below are read when the delegate asks, so they can also be changed
    // after launch.
    bool withPanel = true;
    bool canCheckForUpdates = true;
    bool withPreviewWindow = false;
    bool restartPending = false;

    // Has to stay above toasts and menuBar, which take it in their initialisers.
    FakeTime time;
    MemoryUserDefaults defaults;
    FakeLoginItemService loginItem;
    LaunchAtLoginManager launchAtLogin{loginItem};
    FakeSystemAppearance systemAppearance;
    FakeApplicationAppearance applicationAppearance;
    FakeGlobalHotKey hotKeyService;
    HotKeyManager hotKeys{hotKeyService};
    // A pointer, because it is built in the constructor body from members declared further up.
    std::unique_ptr<AppSettings> settings;
    std::shared_ptr<FakeUserPresenceAuthenticator> authenticator = std::make_shared<FakeUserPresenceAuthenticator>();
    std::unique_ptr<HiddenItemSecurityManager> hiddenItems;
    std::unique_ptr<AppNavigationState> navigation;
    FakePasteboard pasteboard;
    CaptureToastCenter toasts{time};
    std::shared_ptr<ClipboardMonitor> monitor;
    std::shared_ptr<InMemoryClipboardStore> store;
    std::unique_ptr<ClipboardManager> manager;
    FakeNotificationService notifications;
    CapturePauseNotifier notifier{notifications};
    FakeStatusItem statusItem;
    MenuBarController menuBar{statusItem, time, time};
    FakeSingleInstance instance;
    FakeSessionBoundaryMonitor sessions;
    // Shares the world's journal, so panel calls appear in sequence with the exit and the hot
    // key's release.
    JournalPanel panel{journal};
    ScriptedPreviewWindow preview;
    // The real controller and not a fake. Tests replace confirmRestart and prepareCurrentRelaunch,
    // so that no alert opens and no relaunch is started.
    AppRestartController restart;
    std::unique_ptr<AppDelegate> delegate;
};

} // namespace vanto::test
