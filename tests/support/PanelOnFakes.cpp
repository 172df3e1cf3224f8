/*
 * Registers factories for fake backends with the application's shared services, then builds a
 * history panel over them. Registration happens once per process and has to come before the panel.
 * The constructor does both, while configureServices() does the first alone. The views are found
 * by searching the panel's content, and text enters the history as a payload handed to the shared
 * manager, as if it had been captured.
 */
#include "tests/support/PanelOnFakes.h"

#include "app/AppKit/HistoryPanel.h"
#include "app/Models/AppSettings.h"
#include "app/Models/LaunchAtLoginManager.h"
#include "app/Services/capture/AppFocusTracker.h"
#include "app/Services/capture/CapturedClipboardPayload.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Services/paste/PasteHelper.h"
#include "app/Views/Overlays/ClearAllConfirmationOverlay.h"
#include "app/Views/QuickClipboardView.h"
#include "app/Views/RootContainerView.h"
#include "platform/appearance/QtApplicationAppearance.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "tests/support/Wait.h"
#include "tests/support/platform/appearance/FakeApplicationAppearance.h"
#include "tests/support/platform/appearance/FakeSystemAppearance.h"
#include "tests/support/platform/clipboard/FakePasteboard.h"
#include "tests/support/platform/login/FakeLoginItemService.h"
#include "tests/support/platform/windows/FakeApplicationWindows.h"
#include "tests/support/platform/workspace/FakeWorkspace.h"

#include <QApplication>

namespace vanto::test {

namespace {

// The services live until the process ends, as the program's do; the first panel's choice of
// appearance holds for the process.
void configurePanelServicesOnFakes(PanelOnFakes::Appearance choice)
{
    static bool configured = false;
    if (configured)
        return;
    configured = true;
    // Static because the factories below capture nothing and may run after this function has
    // returned.
    static PanelOnFakes::Appearance appearanceChoice = choice;
    LaunchAtLoginManager::configureShared([]() -> LoginItemService & {
        // Made on the first call and never deleted, so the reference stays valid until the process
        // ends. The other factories follow the same pattern.
        static auto *service = new FakeLoginItemService;
        return *service;
    });
    AppSettings::configureShared({
        []() -> UserDefaults & {
            static auto *defaults = new MemoryUserDefaults;
            return *defaults;
        },
        []() -> SystemAppearance & {
            static auto *appearance = new FakeSystemAppearance;
            return *appearance;
        },
        []() -> ApplicationAppearance & {
            if (appearanceChoice == PanelOnFakes::Appearance::qtPalette) {
                // A separate object from the system appearance handed to the settings above.
                static auto *system = new FakeSystemAppearance;
                static auto *qt = new QtApplicationAppearance(*system);
                return *qt;
            }
            static auto *fake = new FakeApplicationAppearance;
            return *fake;
        },
    });
    AppFocusTracker::configureShared([]() -> Workspace & {
        static auto *workspace = new FakeWorkspace;
        return *workspace;
    });
    ClipboardManager::configureShared({
        []() -> Pasteboard & {
            static auto *pasteboard = new FakePasteboard;
            return *pasteboard;
        },
        [](const QString &) {},
    });
    PasteHelper::configureShared([]() -> ApplicationWindows & {
        static auto *windows = new FakeApplicationWindows;
        return *windows;
    });
}

} // namespace

void PanelOnFakes::configureServices(Appearance appearance)
{
    configurePanelServicesOnFakes(appearance);
}

PanelOnFakes::PanelOnFakes(Appearance appearance)
{
    configurePanelServicesOnFakes(appearance);
    HistoryPanel::Environment env = HistoryPanel::systemEnvironment();
    env.windowSystem = nullptr;
    m_panel = std::make_unique<HistoryPanel>(std::move(env));
}

PanelOnFakes::~PanelOnFakes()
{
    // The panel goes first, so that events still pending after its destruction are handled here
    // and not during the next test.
    m_panel.reset();
    QApplication::processEvents();
}

RootContainerView *PanelOnFakes::root() const
{
    // Null as well when the content is of another type, and clipboard() passes that null on.
    return qobject_cast<RootContainerView *>(m_panel->content());
}

QuickClipboardView *PanelOnFakes::clipboard() const
{
    RootContainerView *content = root();
    return content ? content->findChild<QuickClipboardView *>() : nullptr;
}

// Waits for the list to grow by exactly one: with 3 items before, it needs 4. A capture that
// leaves the count as it was therefore ends in false, with the selection untouched.
bool PanelOnFakes::captureAndSelect(const QString &text)
{
    ClipboardManager &manager = ClipboardManager::shared();
    const qsizetype before = manager.items().size();
    CapturedClipboardPayload copied;
    copied.content = CapturedClipboardPayload::Text{text};
    manager.handleCapturedPayload(copied);
    if (!waitUntil([&] { return manager.items().size() == before + 1; }))
        return false;
    // Relies on the new entry standing first in the list.
    manager.setSelectedIndex(0);
    return true;
}

} // namespace vanto::test
