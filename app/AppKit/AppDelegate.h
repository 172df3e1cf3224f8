// app/AppKit: the program's shell. Start-up, the one place that picks the Linux implementations
// (SystemPlatform), the history panel and its placement, the menu-bar item, the filter and actions
// menus, the row mouse target, restart and quit. May include every folder of app, core, platform
// and base.

#pragma once

#include "app/AppKit/QuitConfirmationController.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QShortcut;

namespace vanto {

class AppRestartController;
class AppSettings;
class CapturePauseNotifier;
class ClipboardHistoryAccessController;
class ClipboardManager;
class DelayedWorkItem;
class HistoryPanelControl;
class HotKeyManager;
class MenuBarController;
class PreviewWindowQuitHandle;
class Scheduler;
class SessionBoundaryMonitor;
class SingleInstance;

// The spine of the running program: brings the clipboard features up in a fixed order at
// launch, closes the panel on screen lock and sleep, and decides and performs termination.
// Main thread only.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // The answer to a termination request: refuse, go ahead, or wait for a reply.
    enum class TerminateReply { cancel, now, later };

    // Everything the delegate reaches, each on first use. The program uses systemServices();
    // tests hand in their own. An unset entry is skipped.
    struct Services {
        // Start-up, in the order it reaches them.
        std::function<AppSettings &()> settings;
        std::function<void()> startFocusTracking;
        // The history facade.
        std::function<ClipboardManager &()> getClipboardManager;
        std::function<CapturePauseNotifier &()> capturePauseNotifier;
        // Tells, as the settings close, of changes that could not be saved.
        std::function<void(ClipboardManager &)> watchSettingsSaving;
        std::function<MenuBarController &()> menuBar;
        // The update check at launch (the process arguments hold its development flags).
        std::function<void()> startUpdateChecker;
        // The tray menu's "Check for Updates" (offered while a check can start) and "Visit Website…".
        std::function<void()> checkForUpdates;
        std::function<bool()> canCheckForUpdates;
        std::function<void()> openWebsite;
        // The history panel; null for none.
        std::function<HistoryPanelControl *()> getHistoryPanel;
        std::function<HotKeyManager &()> hotKeys;
        // Lets go the keyboard that the hot key's press holds, for a press that opens nothing.
        std::function<void()> releaseHeldKeys;
        // Refreshes the published paste permission.
        std::function<void()> refreshPastePermission;
        // Reads the paste permission afresh; the coordinator asks it before each direct paste.
        std::function<bool()> pastePermission;
        // The running copy's "show" requests from other starts.
        std::function<SingleInstance *()> showRequests;
        std::function<SessionBoundaryMonitor *()> sessionBoundaries;
        std::function<AppRestartController *()> restartController;
        std::function<ClipboardHistoryAccessController *()> historyAccess;
        // The transient message over the open panel.
        std::function<void(const QString &)> showToast;

        // The facade's preview window, only when one was created; never creates one.
        std::function<PreviewWindowQuitHandle *()> previewWindow;
        std::function<void()> unregisterHotKey;
        std::function<bool()> isRestartPending;
        // Ends the event loop once the clean-up ran.
        std::function<void()> exitApplication;

        // Timers of the launch presentation; the main queue when none.
        Scheduler *scheduler = nullptr;
        // The process arguments, the program's name first.
        QStringList arguments;
    };

    // How long after launch the panel shows when asked to.
    static constexpr int launchPresentationDelayMs = 500;
    // The argument that asks for the panel at launch; nothing else counts.
    static inline const QString showArgument = QStringLiteral("--show");

    explicit AppDelegate(Services services, QObject *parent = nullptr);
    ~AppDelegate() override;

    // The process-wide services: the settings model, the facade, the tray item, the global
    // hot key, desktop notifications, logind and the screen saver, over the Linux
    // implementations that configureSystemPlatform() chooses. `showRequests` is the
    // single-instance claim that main() made.
    static Services systemServices(SingleInstance *showRequests);

    QuitConfirmationController &quitConfirmation() { return m_quitConfirmation; }

    // Launch: the platform's accessory set-up, then startClipboardFeatures().
    void applicationDidFinishLaunching();
    // Settings, focus tracking, the facade with capture, notifications, the tray item, the
    // capture feedback, the hot key, the observers and the launch presentation.
    void startClipboardFeatures();
    // Replaces the screen-lock and sleep observers with ones on this monitor.
    void observeSessionBoundaries(SessionBoundaryMonitor &monitor);
    // Schedules the panel 0.5 s from now when the setting asks for it or the arguments hold
    // "--show". Answers whether it did.
    bool scheduleLaunchPresentation();
    // Screen lock or sleep: drops the pending paste, closes the panel at once and returns it
    // to the list.
    void handleSessionBoundary();

    // A request to end the program: the Quit command, a restart, the desktop. False when it
    // was refused; true when the program ended or waits for the preview window's answer.
    bool terminate();
    // The decision of a termination request. After `later` exactly one
    // replyToApplicationShouldTerminate() follows.
    TerminateReply applicationShouldTerminate();
    void replyToApplicationShouldTerminate(bool shouldTerminate);
    // The final clean-up; runs once, whatever ended the program.
    void applicationWillTerminate();
    // SIGTERM or SIGINT: nobody is there to answer a question, so the clean-up runs at once.
    void terminateFromSignal(int signalNumber);

    bool isAwaitingTerminationReply() const { return m_awaitingReply; }
    bool hasTerminated() const { return m_hasTerminated; }

    // Deletes our process-wide objects that the application object keeps (the tray item among
    // them) while the widgets they hold can still be destroyed; call after the event loop ended.
    static void releaseApplicationChildren();

    // Exactly "--show" among the arguments after the program's name.
    static bool argumentsRequestShow(const QStringList &arguments);

private:
    TerminateReply confirmQuitting();
    void finishTermination();
    void connectCapturePauseFeedback(ClipboardManager &manager);
    void setUpMenuBar(MenuBarController &menuBar, ClipboardManager &manager);
    void registerHotKey();
    void installQuitShortcut(HistoryPanelControl *panel);
    void showPanelFromRequest();
    HistoryPanelControl *historyPanel() const;
    void setNavigationModeToClipboard();

    Services m_services;
    QuitConfirmationController m_quitConfirmation;
    QList<QMetaObject::Connection> m_sessionObservers;
    QMetaObject::Connection m_showObserver;
    QPointer<QShortcut> m_quitShortcut;
    std::shared_ptr<DelayedWorkItem> m_launchPresentation;
    bool m_didLaunch = false;
    bool m_awaitingReply = false;
    bool m_hasCleanedUp = false;
    bool m_hasTerminated = false;
};

} // namespace vanto
