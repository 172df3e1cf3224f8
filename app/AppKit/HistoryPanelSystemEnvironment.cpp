/*
 * Fills the table of pointers and callbacks through which HistoryPanel reaches the running system:
 * shared services, X11, the accessibility table, screens, paste and alerts. systemEnvironment()
 * does little itself; the lambdas look up their shared objects when the panel calls them, so most
 * services are first touched at use. The paste callbacks share AppFocusTracker, which names the
 * application to paste into and later confirms that it is still the one in front. A compositor
 * provider, if there is one, has to be configured before the environment is built.
 */
#include "app/AppKit/HistoryPanel.h"

#include "app/AppKit/ActionsMenuController.h"
#include "app/AppKit/AppRestartController.h"
#include "app/AppKit/MenuBarController.h"
#include "app/AppKit/ModalAlert.h"
#include "app/AppKit/PasteRefusalNotifier.h"
#include "app/Views/PastePermissionStatus.h"
#include "app/Services/capture/AppFocusTracker.h"
#include "app/Services/hiddenitems/ClipboardHistoryAccessController.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Services/history/FileReferenceActions.h"
#include "app/Models/LocalizationManager.h"
#include "app/Services/paste/PasteHelper.h"
#include "app/Views/Inspector/ItemInspectorView.h"
#include "app/Views/Overlays/ClearAllConfirmationOverlay.h"
#include "app/Views/RootContainerView.h"
#include "app/Views/Settings/GeneralSettingsTab.h"
#include "app/Views/Settings/PrivacySettingsTab.h"
#include "app/Views/Settings/SettingsContainerView.h"
#include "app/Models/AppNavigationState.h"
#include "app/Models/AppSettings.h"
#include "core/AppKit/ScreenGeometry.h"
#include "core/Services/AccessibilityElementSession.h"
#include "core/Services/CaptureToastCenter.h"
#include "core/Services/FocusedInputLocator.h"
#include "core/Services/PermissionRecoveryController.h"
#include "platform/accessibility/AtSpiAccessibilityTable.h"
#include "platform/filemanager/FreedesktopFileManager.h"
#include "platform/hotkey/X11GlobalHotKey.h"
#include "platform/preferences/PortalDesktopPreferences.h"
#include "platform/windows/X11ApplicationWindows.h"
#include "platform/windows/X11PanelWindowSystem.h"
#include "platform/x11/X11EventConnection.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>

namespace vanto {

namespace {
// The provider lives in a function-local static, created on first use, and is handed out by
// reference so that the setter and the reader work on the same object.
std::function<CompositorWatch *()> &sharedCompositorProvider()
{
    static std::function<CompositorWatch *()> provider;
    return provider;
}
} // namespace

// Takes effect for environments built afterwards: systemEnvironment() calls the provider once
// while filling env, so a later change does not reach a panel that already holds its environment.
void HistoryPanel::configureSharedCompositor(std::function<CompositorWatch *()> provider)
{
    sharedCompositorProvider() = std::move(provider);
}

// The callbacks outlive this function, so they capture copies, or references to shared objects,
// and nothing that sits in this stack frame. Keep to that when adding one.
HistoryPanel::Environment HistoryPanel::systemEnvironment()
{
    Environment env;
    // Calling an empty std::function throws, so without a provider env.compositor keeps its
    // default.
    if (sharedCompositorProvider())
        env.compositor = sharedCompositorProvider()();
    env.clipboardManager = &ClipboardManager::shared();
    env.historyAccess = &ClipboardHistoryAccessController::shared();
    env.makeContent = [](HistoryPanel &panel) -> QWidget * {
        // The views read the paste helper's permission; never destroyed, like the helper.
        static PastePermissionStatus *const pastePermission = [] {
            // The status is seeded before the connection is made, because the signal reports
            // changes only: without the seed the views would show the default until the permission
            // next changed.
            auto *status = new PastePermissionStatus;
            PasteHelper &helper = PasteHelper::shared();
            status->setHasPermission(helper.hasPermission());
            QObject::connect(&helper, &PasteHelper::hasPermissionChanged, status,
                             &PastePermissionStatus::setHasPermission);
            status->onRefresh = [] { PasteHelper::shared().refresh(); };
            return status;
        }();
        RootContainerView::Services services;
        services.panel = &panel;
        services.clipboardView.pastePermission = pastePermission;
        services.clipboardView.menuBarImage = [] { return MenuBarController::shared().defaultImage(); };
        services.clipboardView.makeInspector = ItemInspectorView::factory();
        services.preferences = &PortalDesktopPreferences::shared();
        // Runs when the settings are first needed, not with the root view. Both tabs take their
        // services through static calls, made ahead of the container's construction so that
        // whatever it builds finds them in place.
        services.makeSettingsContainer = [](AppSettings &settings, QWidget *parent) -> QWidget * {
            ClipboardManager &manager = ClipboardManager::shared();
            GeneralSettingsTab::Services general;
            general.capturePause = &manager.capturePauseController();
            general.coordinator = &manager.coordinator();
            general.pasteHelper = &PasteHelper::shared();
            general.restartController = &AppRestartController::shared();
            general.preferences = &PortalDesktopPreferences::shared();
            // Capturing the local reference by reference binds to the shared ClipboardManager
            // itself, so these two callbacks stay valid after the lambda returns.
            general.isModalPresented = [&manager] { return manager.isModalPresented(); };
            general.setModalPresented = [&manager](bool presented) { manager.setModalPresented(presented); };
            GeneralSettingsTab::setSharedServices(std::move(general));
            PrivacySettingsTab::configureSystemServices(
                [] { HistoryPanel::shared().lockClipboardHistory(); },
                [] { return ClipboardManager::shared().isModalPresented(); },
                [](bool presented) { ClipboardManager::shared().setModalPresented(presented); });
            return new SettingsContainerView(settings, AppNavigationState::shared(), parent,
                                             &PortalDesktopPreferences::shared());
        };
        return new RootContainerView(services);
    };
    // The X11 window system is used only when Qt runs on its xcb plugin; on another platform
    // env.windowSystem keeps its default. The object is static, so the pointer stays good for each
    // environment that receives it.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        static X11PanelWindowSystem windowSystem;
        env.windowSystem = &windowSystem;
    }
    const auto isTerminated = [](const RunningApplication &app) {
        return X11ApplicationWindows::shared().isTerminated(app);
    };
    env.isTerminated = isTerminated;
    // Gives the process whose input may be looked up, or nothing when there is no application, it
    // has ended, it is our own, or its ID is not positive. An ID of 4321 passes, 0 or -1 does not.
    // The test for an empty optional comes first because the others dereference it.
    env.focusedInputProcessID = [isTerminated](const std::optional<RunningApplication> &app) -> std::optional<qint64> {
        if (!app || isTerminated(*app) || AppFocusTracker::shared().isOwn(*app) || app->processIdentifier <= 0)
            return std::nullopt;
        return app->processIdentifier;
    };
    // The tracker is brought up to date before it is read, so the target is the application in
    // front now. lastActiveApp further down reads the stored value without that update.
    env.capturePasteTarget = [] {
        AppFocusTracker::shared().updateCurrentFrontmost();
        return AppFocusTracker::shared().lastActiveApp();
    };
    // Tells whether the panel may still open for the target captured earlier. Without a target
    // there is nothing to lose, so the answer is yes. Otherwise the process must be running and
    // still be the last active one: with target 4321, a last active 4321 continues and 5000 stops.
    // The tracker is updated in either case.
    env.canContinueOpening = [isTerminated](const std::optional<RunningApplication> &target) {
        AppFocusTracker &tracker = AppFocusTracker::shared();
        tracker.updateCurrentFrontmost();
        if (!target)
            return true;
        const std::optional<RunningApplication> &last = tracker.lastActiveApp();
        return !isTerminated(*target) && last && last->processIdentifier == target->processIdentifier;
    };
    // Keeps the order of QGuiApplication::screens(), which mainScreenIndex relies on: its index is
    // a position in this list. Frames are converted to design coordinates here.
    env.screens = [] {
        QList<Screen> screens;
        for (QScreen *screen : QGuiApplication::screens())
            screens << Screen{ScreenGeometry::toDesign(screen->geometry()), ScreenGeometry::toDesign(screen->availableGeometry())};
        return screens;
    };
    env.focusedInputDesktop = [screens = env.screens]() -> std::optional<FocusedInputDesktop> {
        const QList<Screen> all = screens();
        // first() must not be called on an empty list, which can occur while displays are being
        // unplugged.
        if (all.isEmpty())
            return std::nullopt;
        FocusedInputDesktop desktop;
        desktop.primaryFrame = all.first().frame;
        for (const Screen &screen : all)
            desktop.screenFrames << screen.frame;
        return desktop;
    };
    env.mainScreenIndex = []() -> std::optional<qsizetype> {
        const QList<QScreen *> screens = QGuiApplication::screens();
        // indexOf() gives -1 when there is no primary screen, and that becomes an empty optional
        // instead of a bad index.
        const qsizetype index = screens.indexOf(QGuiApplication::primaryScreen());
        return index >= 0 ? std::optional<qsizetype>(index) : std::nullopt;
    };
    // The conversion takes rectangles, so the pointer goes through it as an empty one and its
    // corner is read back.
    env.mouseLocation = [] { return ScreenGeometry::toDesign(QRectF(QCursor::pos(), QSizeF(0, 0))).topLeft(); };
    env.pasteToTarget = [](std::optional<RunningApplication> target, bool directPaste, bool hideApp,
                           bool focusedIsTerminal, std::function<bool()> maySendPaste,
                           std::function<void(PasteResult)> completion) {
        // The argument order differs from the callback's: focusedIsTerminal comes last here.
        PasteHelper::shared().paste(std::move(target), directPaste, hideApp, std::move(maySendPaste),
                                    std::move(completion), focusedIsTerminal);
    };
    env.locateFocusedInput = [](qint64 pid, FocusedInputDesktop desktop, FocusedInputLookup::Completion completion) {
        // Built at the first lookup and then shared by later ones. The trust check is passed as a
        // function, so it can be asked again instead of being fixed at construction.
        static FocusedInputLocator locator(accessibilityClient(AtSpiAccessibilityTable::shared().api(), [] { return AtSpiAccessibilityTable::shared().isTrusted(); }, true), FocusedInputLocator::defaultBudget);
        // The shortcut's grab takes the focus from the input looked up, until it ends.
        AtSpiAccessibilityTable::shared().setKeyboardHeld(&X11GlobalHotKey::holdsKeyboard);
        // A press is handed over only if one was read. Like the keyboard-held check, it has to
        // reach the table before locate() starts.
        if (const auto press = X11GlobalHotKey::lastPressRead())
            AtSpiAccessibilityTable::shared().setKeyPress(*press);
        return locator.locate(pid, std::move(desktop), std::move(completion));
    };
    env.lastActiveApp = [] { return AppFocusTracker::shared().lastActiveApp(); };
    env.setLastActiveApp = [](const std::optional<RunningApplication> &app) {
        AppFocusTracker::shared().setLastActiveApp(app);
    };
    env.activate = [](const RunningApplication &app) { X11ApplicationWindows::shared().activate(app); };
    env.hotKeyPressTime = [] { return X11GlobalHotKey::lastPressTime(); };
    env.releaseHeldKeys = [] { X11GlobalHotKey::releaseKeyboard(); };
    // Syncs with the server before reading, so the time is not one left from before this call.
    // Without a connection it returns 0, the value X11 uses for CurrentTime.
    env.serverTime = []() -> std::uint32_t {
        X11EventConnection *connection = X11EventConnection::shared();
        if (!connection)
            return 0;
        connection->sync();
        return connection->serverTime();
    };
    env.refreshPastePermission = [] { PasteHelper::shared().permissionRecovery().refresh(); };
    env.pasteRefused = [](const std::optional<RunningApplication> &target) { PasteRefusalNotifier::shared().report(target); };
    env.showAccessFailedAlert = [] {
        ClipboardManager &manager = ClipboardManager::shared();
        // The alert works on the same modal flag of ClipboardManager that the settings tabs read
        // and set, so the panel sees one modal state whoever presents.
        ModalAlert::inform({[&manager] { return manager.isModalPresented(); },
                            [&manager](bool presented) { manager.setModalPresented(presented); }},
                           L10n(QStringLiteral("history.access.failed_title"), QStringLiteral("Could Not Open Clipboard History")),
                           L10n(QStringLiteral("history.access.failed_message"),
                                QStringLiteral("Authentication failed or is unavailable. Your clipboard history remains "
                                               "protected. Try opening the window again.")));
    };
    env.showActionsMenu = [](const ClipboardItem &item, const QPoint &at, QWidget *in) {
        ActionsMenuController::shared().showMenu(item, at, in);
    };
    env.revealFiles = [](const ClipboardItem &item) {
        return FileReferenceActions::revealInFinder(item, FreedesktopFileManager::shared(), CaptureToastCenter::shared());
    };
    env.beep = [] { QApplication::beep(); };
    return env;
}

} // namespace vanto
