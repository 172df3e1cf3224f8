#include "app/AppKit/AppDelegate.h"

#include "app/AppKit/AppRestartController.h"
#include "app/AppKit/CapturePauseNotifier.h"
#include "app/AppKit/CaretBlinkTimeout.h"
#include "app/AppKit/HistoryPanel.h"
#include "app/AppKit/HistoryPanelControl.h"
#include "app/AppKit/MenuBarController.h"
#include "app/AppKit/MenuBarGuidanceBinding.h"
#include "app/PreviewWindow/PreviewWindowController.h"
#include "app/AppKit/PreviewWindowQuitHandle.h"
#include "app/AppKit/SettingsSaveNotifier.h"
#include "app/AppKit/SystemPlatform.h"
#include "app/Updates/ThirdPartyLicenseController.h"
#include "app/Updates/UpdateReports.h"
#include "base/AbandonableWorkers.h"
#include "base/ExitDeadline.h"
#include "app/Models/AppNavigationState.h"
#include "app/Models/AppSettings.h"
#include "app/Services/capture/AppFocusTracker.h"
#include "app/Services/history/ClipboardCoordinator.h"
#include "app/Services/hiddenitems/ClipboardHistoryAccessController.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Services/capture/ClipboardMonitor.h"
#include "app/Services/paste/PasteHelper.h"
#include "app/Services/history/PreviewWindowControlling.h"
#include "app/Storage/InMemoryClipboardStore.h"
#include "app/Views/Settings/AboutSettingsTab.h"
#include "app/Views/DesignTokens.h"
#include "app/Views/Settings/ShortcutRecorder.h"
#include "core/Services/CapturePauseController.h"
#include "core/Services/CaptureToastCenter.h"
#include "base/DelayedWorkItem.h"
#include "core/Services/HotKeyManager.h"
#include "platform/hotkey/X11GlobalHotKey.h"
#include "core/Views/FocusRing.h"
#include "base/Scheduler.h"
#include "platform/accessibility/AtSpiAccessibilityTable.h"
#include "platform/links/ExternalLinks.h"
#include "platform/notifications/FreedesktopNotificationService.h"
#include "platform/session/LogindSessionBoundaryMonitor.h"
#include "platform/session/SessionBoundaryMonitor.h"
#include "platform/session/SingleInstance.h"

#include <QDesktopServices>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QShortcut>

#include <chrono>
#include <climits>

namespace vanto {

namespace {

Q_LOGGING_CATEGORY(lcApp, "vanto.app", QtInfoMsg)

NotificationService &sharedNotificationService()
{
    static auto *service = new FreedesktopNotificationService();
    return *service;
}

CapturePauseNotifier &sharedCapturePauseNotifier()
{
    static auto *notifier = new CapturePauseNotifier(sharedNotificationService());
    return *notifier;
}

} // namespace

AppDelegate::AppDelegate(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    // The quit question raises the list's modal flag, as every alert of the shell does.
    m_quitConfirmation.isModalPresented = [this] {
        return m_services.getClipboardManager && m_services.getClipboardManager().isModalPresented();
    };
    m_quitConfirmation.setModalPresented = [this](bool presented) {
        if (m_services.getClipboardManager)
            m_services.getClipboardManager().setModalPresented(presented);
    };
}

AppDelegate::~AppDelegate()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_sessionObservers))
        disconnect(connection);
    disconnect(m_showObserver);
    if (m_launchPresentation)
        m_launchPresentation->cancel();
    delete m_quitShortcut.data();
}

AppDelegate::Services AppDelegate::systemServices(SingleInstance *showRequests)
{
    configureSystemPlatform();
    Services services;
    services.settings = []() -> AppSettings & { return AppSettings::shared(); };
    services.startFocusTracking = [] {
        AppFocusTracker::shared();
        // Toolkits without a searchable tree report their focus only to listeners registered early.
        AtSpiAccessibilityTable::shared().startFocusTracking();
    };
    services.getClipboardManager = []() -> ClipboardManager & { return ClipboardManager::shared(); };
    services.capturePauseNotifier = []() -> CapturePauseNotifier & { return sharedCapturePauseNotifier(); };
    services.watchSettingsSaving = [](ClipboardManager &manager) {
        new SettingsSaveNotifier(sharedNotificationService(), manager.settings().defaults(), manager.navigationState(),
                                 &manager);
    };
    services.menuBar = []() -> MenuBarController & { return MenuBarController::shared(); };
    services.startUpdateChecker = [] { sharedUpdateManager().start(QCoreApplication::arguments()); };
    services.checkForUpdates = [] { sharedUpdateManager().checkForUpdates(); };
    services.canCheckForUpdates = [] { return sharedUpdateManager().canCheckForUpdates(); };
    services.openWebsite = [] {
        QDesktopServices::openUrl(
            ExternalLinksConfiguration::shared().url(ExternalLinksConfiguration::Link::Website));
    };
    AboutSettingsTab::configureSystemServices([] { return &sharedUpdateManager(); }, [] {
        ClipboardManager &manager = ClipboardManager::shared();
        ThirdPartyLicenseController::show({[&manager] { return manager.isModalPresented(); },
                                           [&manager](bool presented) { manager.setModalPresented(presented); }});
    });
    services.getHistoryPanel = []() -> HistoryPanelControl * { return &HistoryPanel::shared(); };
    services.hotKeys = []() -> HotKeyManager & { return HotKeyManager::shared(); };
    services.releaseHeldKeys = [] { X11GlobalHotKey::releaseKeyboard(); };
    services.refreshPastePermission = [] { PasteHelper::shared().refresh(); };
    services.pastePermission = [] { return PasteHelper::shared().refresh(); };
    services.showRequests = [showRequests] { return showRequests; };
    services.sessionBoundaries = []() -> SessionBoundaryMonitor * {
        static auto *monitor = new LogindSessionBoundaryMonitor();
        return monitor;
    };
    services.restartController = [] { return &AppRestartController::shared(); };
    services.historyAccess = [] { return &ClipboardHistoryAccessController::shared(); };
    services.showToast = [](const QString &text) { CaptureToastCenter::shared().show(text); };
    // The preview window answers the quit's questions once it is part of the program; a
    // window that was never created is never created to ask it.
    services.previewWindow = []() -> PreviewWindowQuitHandle * {
        return dynamic_cast<PreviewWindowQuitHandle *>(ClipboardManager::shared().previewWindow());
    };
    services.unregisterHotKey = [] { HotKeyManager::shared().unregister(); };
    services.isRestartPending = [] { return AppRestartController::shared().isRestartPending(); };
    services.exitApplication = [] {
        // Whatever a worker is doing, the program ends: the rest of the ending gets a deadline,
        // then no waiting conversion starts.
        ExitDeadline::arm(0);
        AbandonableWorkers::shared().stop();
        QCoreApplication::exit(0);
    };
    services.arguments = QCoreApplication::arguments();
    return services;
}

bool AppDelegate::argumentsRequestShow(const QStringList &arguments)
{
    return arguments.indexOf(showArgument, 1) >= 0;
}

void AppDelegate::releaseApplicationChildren()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // Qt's own children (event dispatcher, style, session manager) stay for its teardown.
    QList<QPointer<QObject>> ours;
    for (QObject *child : app->children()) {
        if (QByteArrayView(child->metaObject()->className()).startsWith("vanto::"))
            ours << child;
    }
    for (const QPointer<QObject> &child : std::as_const(ours))
        delete child.data();
}

// --- Launch -----------------------------------------------------------------------------------

void AppDelegate::applicationDidFinishLaunching()
{
    if (m_didLaunch)
        return;
    m_didLaunch = true;
    // The program has no main window and stays out of the task bar: main() keeps the event
    // loop running without windows, and each window of ours is a tool window.
    // Holding a key in a Qt text field repeats it; there is no accent picker to turn off.
    // Qt's text widgets bring Undo, Redo, Cut, Copy, Paste and Select All with their standard
    // shortcuts, so no Edit menu is needed to route them.
    // A caret left alone stops blinking, so that an open window lets the program sleep.
    CaretBlinkTimeout::install();
    startClipboardFeatures();
}

void AppDelegate::startClipboardFeatures()
{
    // 1. Settings and the chosen appearance; the keyboard focus ringed in every window.
    AppSettings *settings = m_services.settings ? &m_services.settings() : nullptr;
    if (settings)
        settings->applyTheme();
    FocusRing::install(DesignTokens::hudAccent());

    // 2. The last frontmost application other than this one.
    if (m_services.startFocusTracking)
        m_services.startFocusTracking();

    // 3. The history facade: store, monitor (not polling yet), coordinator, pause controller.
    ClipboardManager &manager = m_services.getClipboardManager();
    CapturePauseController &pause = manager.capturePauseController();
    // The preview window is made on first use; its Ctrl+Q is the program's quit.
    if (!manager.makePreviewWindow) {
        QPointer<AppDelegate> self(this);
        PreviewWindowController::install(manager, [self] {
            if (self)
                self->terminate();
        });
    }

    // 4. and 5. The capture-resumed notification and the pause's feedback.
    connectCapturePauseFeedback(manager);
    if (m_services.watchSettingsSaving)
        m_services.watchSettingsSaving(manager);

    // 6. The tray item, showing the pause state before the restore can change it.
    MenuBarController *menuBar = m_services.menuBar ? &m_services.menuBar() : nullptr;
    if (menuBar)
        setUpMenuBar(*menuBar, manager);

    // 7. Restore a saved pause, or start polling: capture begins here.
    pause.restoreAtLaunch();

    // 8. Copies flash the tray icon. The first poll comes on a later turn of the event loop,
    // so nothing is captured before these are in place.
    QPointer<MenuBarController> menu(menuBar);
    manager.coordinator().onClipboardCaptured = [menu] {
        qCDebug(lcApp) << "stored a copy";
        if (menu)
            menu->flash(MenuBarController::systemBlue(), MenuBarController::flashDuration);
    };
    manager.coordinator().onClipboardBlocked = [menu] {
        if (menu)
            menu->flash(MenuBarController::systemRed(), MenuBarController::flashDuration);
    };

    // 9. The update checker.
    if (m_services.startUpdateChecker)
        m_services.startUpdateChecker();

    // 10. The history panel, with the application-wide Quit.
    installQuitShortcut(historyPanel());

    // 11. and 12. The global shortcut, kept in step with the settings.
    registerHotKey();
    if (settings) {
        QPointer<AppDelegate> self(this);
        settings->onHotKeyChanged = [self, menu] {
            if (!self)
                return;
            self->registerHotKey();
            if (menu)
                menu->updateOpenHistoryShortcut();
        };
    }

    // 13. The paste permission, also the coordinator's check before a direct paste.
    if (m_services.pastePermission)
        manager.coordinator().hasAccessibilityPermission = m_services.pastePermission;
    if (m_services.refreshPastePermission)
        m_services.refreshPastePermission();

    // 14. "show" from another start.
    if (SingleInstance *requests = m_services.showRequests ? m_services.showRequests() : nullptr) {
        disconnect(m_showObserver);
        m_showObserver = connect(requests, &SingleInstance::showRequested, this, [this] {
            qCDebug(lcApp) << "show requested by another start";
            showPanelFromRequest();
        });
    }

    // 15. Screen lock and sleep.
    if (SessionBoundaryMonitor *monitor = m_services.sessionBoundaries ? m_services.sessionBoundaries() : nullptr)
        observeSessionBoundaries(*monitor);

    // 16. The panel shortly after launch.
    scheduleLaunchPresentation();
    qCDebug(lcApp) << "started";
}

void AppDelegate::connectCapturePauseFeedback(ClipboardManager &manager)
{
    CapturePauseController &pause = manager.capturePauseController();
    CapturePauseNotifier *notifier = m_services.capturePauseNotifier ? &m_services.capturePauseNotifier() : nullptr;
    QPointer<AppDelegate> self(this);
    QPointer<CapturePauseNotifier> feedback(notifier);
    QPointer<CapturePauseController> controller(&pause);
    if (notifier) {
        notifier->isPanelVisible = [self] {
            HistoryPanelControl *panel = self ? self->historyPanel() : nullptr;
            return panel && panel->isPanelVisible();
        };
        notifier->showToast = [self](const QString &text) {
            if (self && self->m_services.showToast)
                self->m_services.showToast(text);
        };
        notifier->pauseFor = [controller](double seconds) {
            if (controller)
                controller->pause(seconds);
        };
        notifier->configureCapturePauseNotifications();
    }
    pause.onTimedPauseSelected = [self, feedback] {
        if (self && feedback)
            feedback->requestCaptureNotificationAuthorizationIfNeeded();
    };
    pause.onTransition = [self, feedback](CapturePauseTransition transition) {
        if (self && feedback)
            feedback->handleCapturePauseTransition(transition);
    };
}

void AppDelegate::setUpMenuBar(MenuBarController &menuBar, ClipboardManager &manager)
{
    QPointer<AppDelegate> self(this);
    QPointer<ClipboardManager> facade(&manager);
    menuBar.setCapturePauseController(&manager.capturePauseController());
    if (ClipboardHistoryAccessController *access = m_services.historyAccess ? m_services.historyAccess() : nullptr) {
        QPointer<ClipboardHistoryAccessController> guard(access);
        menuBar.requiresAuthenticationForOpening = [guard] { return guard && guard->requiresAuthenticationForOpening(); };
        // The getting-started ring on the icon; a child of the tray item.
        if (m_services.settings)
            new MenuBarGuidanceBinding(menuBar, m_services.settings().gettingStarted(), *access,
                                       manager.navigationState(), manager.viewModel());
    }
    // The panel's commands reach whatever panel exists when they are chosen.
    const auto withPanel = [self](auto &&action) {
        if (HistoryPanelControl *panel = self ? self->historyPanel() : nullptr)
            action(*panel);
    };
    menuBar.togglePanel = [withPanel](std::optional<QRect> anchor) {
        withPanel([&](HistoryPanelControl &panel) { panel.toggle(anchor); });
    };
    menuBar.showPanel = [withPanel](std::optional<QRect> anchor) {
        withPanel([&](HistoryPanelControl &panel) { panel.showPanel(anchor); });
    };
    menuBar.openSettingsPanel = [withPanel] { withPanel([](HistoryPanelControl &panel) { panel.openSettings(); }); };
    menuBar.showClearAllConfirmation = [withPanel] {
        withPanel([](HistoryPanelControl &panel) { panel.showClearAllConfirmation(); });
    };
    menuBar.lockClipboardHistory = [withPanel] {
        withPanel([](HistoryPanelControl &panel) { panel.lockClipboardHistory(); });
    };
    menuBar.checkForUpdatesAction = m_services.checkForUpdates;
    menuBar.canCheckForUpdates = m_services.canCheckForUpdates;
    menuBar.openWebsiteAction = m_services.openWebsite;
    menuBar.terminate = [self] {
        if (self)
            self->terminate();
    };

    // The restart asks the same questions of the same history and ends through terminate().
    if (AppRestartController *restart = m_services.restartController ? m_services.restartController() : nullptr) {
        restart->historyCount = [facade]() -> int {
            return facade ? int(qMin<qint64>(facade->store().snapshot().totalCount, INT_MAX)) : 0;
        };
        restart->terminate = [self] { return self && self->terminate(); };
        restart->isModalPresented = [facade] { return facade && facade->isModalPresented(); };
        restart->setModalPresented = [facade](bool presented) {
            if (facade)
                facade->setModalPresented(presented);
        };
    }

    menuBar.setup();
}

void AppDelegate::registerHotKey()
{
    if (!m_services.hotKeys || !m_services.settings)
        return;
    HotKeyManager &hotKeys = m_services.hotKeys();
    QPointer<AppDelegate> self(this);
    hotKeys.onHotKeyPressed = [self] {
        // While a new shortcut is recorded, the current one is a key like any other.
        // Recording registers the shortcut again, which replaces this function while it runs.
        const std::function<void()> releaseHeldKeys = self ? self->m_services.releaseHeldKeys : nullptr;
        if (ShortcutRecorder *recorder = ShortcutRecorder::active()) {
            recorder->recordCurrentShortcut();
            if (releaseHeldKeys)
                releaseHeldKeys();
            return;
        }
        if (HistoryPanelControl *panel = self ? self->historyPanel() : nullptr)
            panel->toggle(std::nullopt);
        else if (releaseHeldKeys)
            releaseHeldKeys();
    };
    AppSettings &settings = m_services.settings();
    // A shortcut that cannot be had is silent here; the settings show its state.
    const HotKeyResult result = hotKeys.registerHotKey(settings.hotKeyKeyCode(), settings.hotKeyModifiers());
    if (!result)
        qCInfo(lcApp) << "global shortcut not registered:" << result.error().errorDescription();
}

void AppDelegate::installQuitShortcut(HistoryPanelControl *panel)
{
    // The design's Quit acts while any of our windows is active: the preview window takes it
    // itself, the panel through this. Settings (Ctrl+,) is a key of the panel's own.
    auto *window = dynamic_cast<QWidget *>(panel);
    if (!window || m_quitShortcut)
        return;
    m_quitShortcut = new QShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_Q), window);
    m_quitShortcut->setContext(Qt::WindowShortcut);
    // Held down, it asks once.
    m_quitShortcut->setAutoRepeat(false);
    connect(m_quitShortcut.data(), &QShortcut::activated, this, [this] { terminate(); });
}

HistoryPanelControl *AppDelegate::historyPanel() const
{
    return m_services.getHistoryPanel ? m_services.getHistoryPanel() : nullptr;
}

void AppDelegate::showPanelFromRequest()
{
    if (HistoryPanelControl *panel = historyPanel())
        panel->showPanel(std::nullopt);
}

void AppDelegate::observeSessionBoundaries(SessionBoundaryMonitor &monitor)
{
    for (const QMetaObject::Connection &connection : std::as_const(m_sessionObservers))
        disconnect(connection);
    m_sessionObservers.clear();
    m_sessionObservers << connect(&monitor, &SessionBoundaryMonitor::screenLocked, this,
                                  &AppDelegate::handleSessionBoundary);
    m_sessionObservers << connect(&monitor, &SessionBoundaryMonitor::willSleep, this,
                                  &AppDelegate::handleSessionBoundary);
    monitor.start();
}

void AppDelegate::handleSessionBoundary()
{
    // No question about unsaved preview edits: the user is gone.
    if (HistoryPanelControl *panel = historyPanel()) {
        panel->clearPendingPasteRequest();
        panel->orderOut();
    }
    setNavigationModeToClipboard();
}

void AppDelegate::setNavigationModeToClipboard()
{
    if (m_services.getClipboardManager)
        m_services.getClipboardManager().navigationState().setMode(MainViewMode::clipboard());
}

bool AppDelegate::scheduleLaunchPresentation()
{
    const bool settingAsks = m_services.settings && m_services.settings().showClipboardOnLaunch();
    if (!settingAsks && !argumentsRequestShow(m_services.arguments))
        return false;
    Scheduler &scheduler = m_services.scheduler ? *m_services.scheduler : Scheduler::mainQueue();
    if (m_launchPresentation)
        m_launchPresentation->cancel();
    QPointer<AppDelegate> self(this);
    m_launchPresentation = scheduler.schedule(std::chrono::milliseconds(launchPresentationDelayMs), [self] {
        if (!self || self->m_hasTerminated)
            return;
        // Someone already opened the panel (or its settings) in the meantime: showing it again
        // would throw them back to the list.
        if (HistoryPanelControl *panel = self->historyPanel(); panel && panel->isPanelVisible())
            return;
        self->showPanelFromRequest();
    });
    return true;
}

// --- Termination ------------------------------------------------------------------------------

bool AppDelegate::terminate()
{
    if (m_hasTerminated)
        return true;
    if (m_awaitingReply) {
        // A restart is already relaunching us: it does not wait for the preview window.
        if (!(m_services.isRestartPending && m_services.isRestartPending()))
            return true; // the request waiting for the preview window's answer stands
        m_awaitingReply = false;
        finishTermination();
        return true;
    }
    switch (applicationShouldTerminate()) {
    case TerminateReply::now:
        finishTermination();
        return true;
    case TerminateReply::later:
        return true;
    case TerminateReply::cancel:
        break;
    }
    return false;
}

AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate()
{
    // 1. A restart is on its way: nothing is asked.
    if (m_services.isRestartPending && m_services.isRestartPending())
        return TerminateReply::now;

    // 2. Unsaved edits in the preview window are settled first.
    PreviewWindowQuitHandle *preview = m_services.previewWindow ? m_services.previewWindow() : nullptr;
    if (preview) {
        const std::optional<QUuid> owner = preview->ownerID();
        if (owner && !owner->isNull() && preview->hasUnexportedChanges()) {
            if (preview->isBusy() || preview->pendingPrompt())
                return TerminateReply::cancel;
            QPointer<AppDelegate> self(this);
            // Set first: the window may answer before requestClose() returns.
            m_awaitingReply = true;
            preview->requestClose(
                [self] {
                    if (!self)
                        return;
                    self->replyToApplicationShouldTerminate(self->confirmQuitting() == TerminateReply::now);
                },
                [self] {
                    if (self)
                        self->replyToApplicationShouldTerminate(false);
                });
            return TerminateReply::later;
        }
    }

    // 3. to 6. The quit question.
    return confirmQuitting();
}

AppDelegate::TerminateReply AppDelegate::confirmQuitting()
{
    ClipboardManager *manager = m_services.getClipboardManager ? &m_services.getClipboardManager() : nullptr;
    const bool askFirst = manager && manager->settings().confirmBeforeQuitting();
    const qint64 count = manager ? manager->store().snapshot().totalCount : 0;

    if (m_quitConfirmation.isPresenting())
        return TerminateReply::cancel;
    if (askFirst && count > 0) {
        m_quitConfirmation.setPresenting(true);
        const QuitConfirmationController::Decision decision = m_quitConfirmation.presentConfirmation
            ? m_quitConfirmation.presentConfirmation()
            : QuitConfirmationController::Decision{};
        if (!decision.shouldQuit) {
            m_quitConfirmation.setPresenting(false);
            return TerminateReply::cancel;
        }
        if (decision.dontAskAgain)
            manager->settings().setConfirmBeforeQuitting(false);
        m_quitConfirmation.setPresenting(false);
    }
    return TerminateReply::now;
}

void AppDelegate::replyToApplicationShouldTerminate(bool shouldTerminate)
{
    if (!m_awaitingReply)
        return;
    m_awaitingReply = false;
    if (shouldTerminate)
        finishTermination();
}

void AppDelegate::terminateFromSignal(int signalNumber)
{
    qCInfo(lcApp) << "ending on signal" << signalNumber;
    m_awaitingReply = false;
    finishTermination();
}

void AppDelegate::finishTermination()
{
    if (m_hasTerminated)
        return;
    m_hasTerminated = true;
    applicationWillTerminate();
    if (m_services.exitApplication)
        m_services.exitApplication();
}

void AppDelegate::applicationWillTerminate()
{
    if (m_hasCleanedUp)
        return;
    m_hasCleanedUp = true;
    if (m_launchPresentation)
        m_launchPresentation->cancel();

    ClipboardManager *manager = m_services.getClipboardManager ? &m_services.getClipboardManager() : nullptr;
    if (manager) {
        // The poll and the countdown stop; a saved pause stays saved for the next launch.
        manager->capturePauseController().stopMonitoringForApplicationTermination();
        // No list is published after this point.
        manager->coordinator().cancelPendingReloads();
    }
    if (HistoryPanelControl *panel = historyPanel()) {
        panel->clearPendingPasteRequest();
        panel->orderOut();
    }
    setNavigationModeToClipboard();
    if (manager) {
        manager->store().clearAll();
        manager->setItems({});
        manager->setTotalItemCount(0);
        manager->setHistoryEstimatedBytes(0);
    }
    if (m_services.unregisterHotKey)
        m_services.unregisterHotKey();
}

} // namespace vanto
