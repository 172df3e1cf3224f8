/*
 * Builds a real HistoryPanel whose every link to the system is a lambda that answers from a field
 * or records the call. A test sets fields such as frontmost, lastActive or mayContinue, acts on
 * the panel, then reads the recorded lookups, pastes and counters. Lookups and pastes keep their
 * completions, so the test decides when and how each one ends. The lambdas hold a pointer to the
 * world, so it must stay where it was built and outlive the panel.
 */
#pragma once

#include "app/AppKit/HistoryPanel.h"
#include "app/Services/hiddenitems/ClipboardHistoryAccessController.h"
#include "app/Services/history/ClipboardViewModel.h"
#include "app/Views/Inspector/ItemInspectorView.h"
#include "app/Views/Overlays/ClearAllConfirmationOverlay.h"
#include "app/Views/RootContainerView.h"
#include "core/Services/FocusedInputLookup.h"
#include "tests/support/platform/compositor/FakeCompositorWatch.h"
#include "tests/support/platform/preferences/FakeDesktopPreferences.h"
#include "tests/support/platform/windows/FakePanelWindowSystem.h"
#include "tests/support/ClipboardCoordinatorHarness.h"
#include "tests/support/FakeTime.h"
#include "tests/app/Views/ViewTestSupport.h"

#include <QApplication>

#include <memory>
#include <vector>

namespace vanto::test {

// What the panel hosts: an empty widget, the history views over the world's objects, or those
// views with the item inspector beside the advanced list, as the program builds them.
enum class PanelContent { none, views, viewsWithInspector };

// The panel over the facade on fakes, with one screen of 1440 × 900 points whose visible frame
// is (0, 0, 1440, 875), and every seam to the system recorded.
struct PanelWorld {
    // One started search for the focused input. A test can end it through the lookup object, with
    // reserve() and deliver(), or call the completion directly.
    struct Lookup {
        qint64 pid;
        FocusedInputDesktop desktop;
        std::shared_ptr<FocusedInputLookup> lookup;
        FocusedInputLookup::Completion completion;
    };
    // One hand-off to the target. Nothing is really pasted: the test asks maySendPaste whether the
    // request still counts and reports the end through completion.
    struct Paste {
        std::optional<RunningApplication> target;
        bool directPaste;
        bool hideApp;
        std::function<bool()> maySendPaste;
        std::function<void(PasteResult)> completion;
        // Last here although it comes fourth in the seam's arguments; the push into pastes follows
        // this order.
        bool focusedIsTerminal = false;
    };

    explicit PanelWorld(bool requireAuthentication = false, PanelContent content = PanelContent::none)
        : requiresAuthentication(requireAuthentication)
    {
        // Reads the field at each question, so a test may change the requirement after
        // construction.
        access = std::make_unique<ClipboardHistoryAccessController>([this] { return requiresAuthentication; },
                                                                    accessAuthenticator);
        HistoryPanel::Environment env;
        env.clipboardManager = h.manager.get();
        env.historyAccess = access.get();
        env.windowSystem = &windowSystem;
        env.compositor = &compositor;
        env.scheduler = &panelTime;
        // No application means no process to search, which is why an opening without a frontmost
        // application starts no lookup.
        env.focusedInputProcessID = [](const std::optional<RunningApplication> &app) -> std::optional<qint64> {
            return app ? std::optional<qint64>(app->processIdentifier) : std::nullopt;
        };
        env.capturePasteTarget = [this] {
            // Notes the order of the two steps: 0 here means that the front was read before the
            // first lookup began.
            lookupsAtFrontRead = lookups.size();
            return frontmost;
        };
        env.canContinueOpening = [this](const std::optional<RunningApplication> &) { return mayContinue; };
        env.focusedInputDesktop = [this]() -> std::optional<FocusedInputDesktop> {
            FocusedInputDesktop desktop;
            desktop.primaryFrame = screenFrame;
            desktop.screenFrames = {screenFrame};
            return desktop;
        };
        env.locateFocusedInput = [this](qint64 pid, FocusedInputDesktop desktop, FocusedInputLookup::Completion completion) {
            // The lookup is only created and kept, never run, so the opening stays pending until
            // the test ends it.
            auto lookup = std::make_shared<FocusedInputLookup>(completion);
            lookups.push_back({pid, desktop, lookup, completion});
            return lookup;
        };
        env.pasteToTarget = [this](std::optional<RunningApplication> target, bool direct, bool hide, bool terminal,
                                   std::function<bool()> maySend, std::function<void(PasteResult)> completion) {
            pastes.push_back({target, direct, hide, std::move(maySend), std::move(completion), terminal});
        };
        env.lastActiveApp = [this] { return lastActive; };
        env.setLastActiveApp = [this](const std::optional<RunningApplication> &app) { lastActive = app; };
        env.isTerminated = [this](const RunningApplication &app) { return terminated.contains(app.processIdentifier); };
        env.activate = [this](const RunningApplication &app) { activated.push_back(app.processIdentifier); };
        // The full frame and the visible one differ by 25 points at the top: 900 against 875.
        env.screens = [this] { return QList<HistoryPanel::Screen>{{screenFrame, visibleFrame}}; };
        env.mainScreenIndex = []() -> std::optional<qsizetype> { return 0; };
        env.mouseLocation = [this] { return mouse; };
        // Differs from the server time below, so a test can tell which of the two was passed on.
        env.hotKeyPressTime = [] { return std::uint32_t(4242); };
        env.serverTime = [] { return std::uint32_t(9001); };
        env.refreshPastePermission = [this] { ++permissionRefreshes; };
        env.pasteRefused = [this](const std::optional<RunningApplication> &app) { refusedPastes.push_back(app); };
        env.showAccessFailedAlert = [this] { ++accessAlerts; };
        env.showActionsMenu = [this](const ClipboardItem &item, const QPoint &at, QWidget *) {
            menus.push_back({item.id(), at});
        };
        env.revealFiles = [this](const ClipboardItem &item) {
            revealed.push_back(item.id());
            return true;
        };
        env.beep = [this] { ++beeps; };
        env.releaseHeldKeys = [this] { ++keyboardReleases; };
        if (content != PanelContent::none) {
            env.makeContent = [this, content](HistoryPanel &host) -> QWidget * {
                RootContainerView::Services services;
                services.settings = h.settings.get();
                services.navigation = h.navigation.get();
                services.manager = h.manager.get();
                services.historyAccess = access.get();
                services.toasts = &h.toasts;
                services.panel = &host;
                // The views run on the harness's time, while the panel has panelTime, so moving
                // one clock leaves the other's timers alone.
                services.scheduler = &h.time;
                services.preferences = &preferences;
                if (content == PanelContent::viewsWithInspector)
                    services.clipboardView.makeInspector = ItemInspectorView::factory();
                return new RootContainerView(services);
            };
        }
        // The environment is moved in, so it has to be complete by now; later changes go through
        // the fields that the lambdas read.
        panel = std::make_unique<HistoryPanel>(std::move(env));
        // Replaces the coordinator's permission check, so the tests do not depend on the machine
        // they run on.
        h.coordinator().hasAccessibilityPermission = [this] { return hasPermission; };
    }

    ~PanelWorld()
    {
        // The panel goes first, while the manager, the access controller and the fakes it points
        // to still exist.
        panel.reset();
        // Runs what the panel's end left in the queue now, before the objects such events may use
        // are gone.
        QApplication::processEvents();
    }

    // The views, with PanelContent::views.
    RootContainerView *root() const { return qobject_cast<RootContainerView *>(panel->content()); }

    // Opens the list from the hot key with nothing to locate, the history not locked.
    void open()
    {
        // Shows at once only while frontmost is empty. With an application set, this starts a
        // lookup that the test has to end.
        panel->showPanel(false, PanelAnchor::focusedInput());
        QApplication::processEvents();
    }

    // Adds text items, newest first, and waits for the list.
    void addItems(int count)
    {
        // The numbers keep the texts apart within one call: after addItems(2) index 0 is "item 1"
        // and index 1 is "item 0". A second call starts again at "item 0".
        for (int i = 0; i < count; ++i)
            h.capture(CapturedClipboardPayload::Text{QStringLiteral("item %1").arg(i)});
    }

    // Declared first and so destroyed last, because the access controller's and panel's
    // surroundings are built on its objects.
    CoordinatorHarness h;
    bool requiresAuthentication;
    std::shared_ptr<FakeUserPresenceAuthenticator> accessAuthenticator = std::make_shared<FakeUserPresenceAuthenticator>();
    std::unique_ptr<ClipboardHistoryAccessController> access;
    FakePanelWindowSystem windowSystem;
    FakeDesktopPreferences preferences;
    // Starts with compositing on, so a new panel has no window shape until a test turns it off.
    FakeCompositorWatch compositor{true};
    // The panel's own timers, apart from the capture's time.
    FakeTime panelTime;

    QRectF screenFrame{0, 0, 1440, 900};
    QRectF visibleFrame{0, 0, 1440, 875};
    QPointF mouse{700, 400};
    std::optional<RunningApplication> frontmost;
    std::optional<RunningApplication> lastActive;
    // Process identifiers that count as ended; empty by default, so every application is taken to
    // be running.
    QSet<qint64> terminated;
    bool mayContinue = true;
    bool hasPermission = true;

    std::vector<Lookup> lookups;
    // How many lookups had started when the front was last read.
    std::size_t lookupsAtFrontRead = 0;
    std::vector<Paste> pastes;
    std::vector<qint64> activated;
    std::vector<QUuid> revealed;
    std::vector<std::pair<QUuid, QPoint>> menus;
    int permissionRefreshes = 0;
    int accessAlerts = 0;
    int beeps = 0;
    std::vector<std::optional<RunningApplication>> refusedPastes;
    // How often the hot key's held keyboard was let go.
    int keyboardReleases = 0;

    std::unique_ptr<HistoryPanel> panel;
};

// Two calls with the same arguments give the same fields, so tests compare a recorded target with
// a fresh application(77).
inline RunningApplication application(qint64 pid, const QString &id = QStringLiteral("org.example.Editor"))
{
    RunningApplication app;
    app.bundleIdentifier = id;
    app.processIdentifier = pid;
    return app;
}

} // namespace vanto::test
