/*
 * Connects the application's shared objects to their Linux services. Most connections hand over a
 * function that returns the service, so configuring does not yet create it; function-local statics
 * then make every later call return the same instance. The compositor watch and the hot key are
 * used by two owners each, so each has its own accessor above.
 */
#include "app/AppKit/SystemPlatform.h"

#include "app/AppKit/HistoryPanel.h"
#include "app/Models/AppSettings.h"
#include "app/Services/capture/AppFocusTracker.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Models/LaunchAtLoginManager.h"
#include "app/Services/paste/PasteHelper.h"
#include "app/Services/hiddenitems/SystemUserPresenceAuthenticator.h"
#include "core/Services/HotKeyManager.h"
#include "core/Views/GettingStartedHighlightPulse.h"
#include "core/Views/TooltipCoordinator.h"
#include "platform/appearance/PortalSystemAppearance.h"
#include "platform/appearance/QtApplicationAppearance.h"
#include "platform/authentication/PamAuthenticationContext.h"
#include "platform/clipboard/X11Pasteboard.h"
#include "platform/compositor/X11CompositorWatch.h"
#include "platform/defaults/JsonUserDefaults.h"
#include "platform/hotkey/X11GlobalHotKey.h"
#include "platform/login/XdgAutostartLoginItem.h"
#include "platform/preferences/PortalDesktopPreferences.h"
#include "platform/sounds/CanberraSystemSound.h"
#include "platform/windows/X11ApplicationWindows.h"
#include "platform/workspace/X11Workspace.h"

#include <QGuiApplication>

namespace vanto {

namespace {

// The windows that paint translucent pixels (the panel, the tooltips) follow it; none off X11.
CompositorWatch *systemCompositorWatch()
{
    // The platform is checked once and the answer kept, null included. QGuiApplication must exist
    // by the first call: before that the platform name is empty, and null would be kept for the
    // rest of the process.
    static CompositorWatch *const watch = []() -> CompositorWatch * {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return nullptr;
        return new X11CompositorWatch;
    }();
    return watch;
}

// The shortcut's grab, which the paste key typed into a terminal must pass by.
GlobalHotKey &systemHotKey()
{
    // One instance serves both HotKeyManager and PasteHelper. With separate ones, typeOwnKeys
    // would act on an object that does not hold the shortcut's grab.
    static X11GlobalHotKey service;
    return service;
}

} // namespace

void configureSystemPlatform()
{
    static bool configured = false;
    if (configured)
        return;
    // Set before the work begins, so a call arriving during configuration returns at once as well.
    configured = true;

    HistoryPanel::configureSharedCompositor(&systemCompositorWatch);
    // The panel is given the accessor, the tooltips the watch itself, so this line creates it. Off
    // X11 the tooltips receive null.
    TooltipCoordinator::shared().setCompositor(systemCompositorWatch());

    HotKeyManager::configureShared(&systemHotKey);
    // Returns a pointer where most of the others return references, as the pulse's configuration
    // expects.
    GettingStartedHighlightPulse::configureShared([]() -> DesktopPreferences * {
        return &PortalDesktopPreferences::shared();
    });
    LaunchAtLoginManager::configureShared([]() -> LoginItemService & {
        static XdgAutostartLoginItem service;
        return service;
    });
    // The store and the palette are never destroyed: the settings use them until the process ends.
    AppSettings::configureShared({
        []() -> UserDefaults & {
            static auto *defaults = new JsonUserDefaults();
            return *defaults;
        },
        []() -> SystemAppearance & { return PortalSystemAppearance::shared(); },
        []() -> ApplicationAppearance & {
            // The application's appearance is built over the same portal object that is handed out
            // as the system appearance, so both work from one source.
            static auto *appearance = new QtApplicationAppearance(PortalSystemAppearance::shared());
            return *appearance;
        },
    });
    AppFocusTracker::configureShared([]() -> Workspace & { return X11Workspace::shared(); });
    ClipboardManager::configureShared({
        []() -> Pasteboard & { return X11Pasteboard::shared(); },
        [](const QString &name) { CanberraSystemSound::shared().play(name); },
    });
    // The second function wraps the typing: PasteHelper passes in the action that sends the keys,
    // and the hot key service runs it through typeOwnKeys.
    PasteHelper::configureShared([]() -> ApplicationWindows & { return X11ApplicationWindows::shared(); },
                                 [](const std::function<void()> &type) { systemHotKey().typeOwnKeys(type); });
    SystemUserPresenceAuthenticator::configureSystemContexts(PamAuthenticationContext::factory());
}

} // namespace vanto
