// app/Services/paste: writing a picked item back and pasting it into the previous application. May
// include core, platform interfaces and base.

#pragma once

#include "app/Services/paste/PasteResult.h"
#include "core/Services/PermissionRecoveryState.h"
#include "platform/workspace/Workspace.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vanto {

class ApplicationWindows;
class PermissionRecoveryController;
class Scheduler;

// The last step of a paste: gives the keyboard back to the application the user came from
// and, with direct paste, types the key it pastes the clipboard with (Ctrl+V, Ctrl+Shift+V in a
// terminal) once its window is in front and no modifier key other than Control is held (a key
// held past the wait goes with it), only while the caller's gate still allows it. An
// application with no such key gets none. Also holds whether key presses may be posted, with the state of the
// permission's recovery. Main thread only.
class PasteHelper : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasPermission READ hasPermission NOTIFY hasPermissionChanged)
public:
    // The wait for the target to come to the front.
    static constexpr double activationTimeout = 2.0;
    static constexpr double activationCheckInterval = 0.025;

    using Completion = std::function<void(PasteResult)>;

    struct Environment {
        // Required.
        ApplicationWindows *windows = nullptr;
        // The checks of the wait; the main queue when none.
        Scheduler *scheduler = nullptr;
        // Monotonic seconds; a steady clock when none.
        std::function<double()> now;
    };

    // Owns `permissionRecovery`. With `observeApplicationActivation`, every time this
    // application becomes active the recovery checks the permission again.
    PasteHelper(Environment environment, std::unique_ptr<PermissionRecoveryController> permissionRecovery,
                bool observeApplicationActivation, QObject *parent = nullptr);
    ~PasteHelper() override;

    // Over the display's application windows, checking on the main queue.
    static PasteHelper &shared();
    // Names the display's application windows for shared(); the start-up calls it before the
    // first shared().
    static void configureShared(std::function<ApplicationWindows &()> windows,
                                std::function<void(const std::function<void()> &)> typeOwnKeys = {});

    // Runs the typing of the paste key so that the global shortcut does not take it (the
    // default shortcut is the terminals' paste key); typed as it is when none.
    void setOwnKeyTyping(std::function<void(const std::function<void()> &)> typeOwnKeys)
    {
        m_typeOwnKeys = std::move(typeOwnKeys);
    }

    bool hasPermission() const { return m_hasPermission; }
    PermissionRecoveryState permissionRecoveryState() const { return m_permissionRecoveryState; }
    PermissionRecoveryController &permissionRecovery() { return *m_permissionRecovery; }

    // Reads the permission afresh; returns it.
    bool refresh();
    // Starts a recovery and opens where the permission is granted (nowhere on X11).
    void openSystemSettings();
    // The permission itself, without publishing anything.
    bool hasAccessibilityPermission();

    // Pastes into `targetApp` (or, failing it, the application that was in front when the
    // paste began). `maySendPaste` is the caller's gate, asked before anything else, at every
    // check of the wait and right before the key press. `completion` runs exactly once, on the
    // main thread. `focusedIsTerminal`: the lookup of `targetApp`'s focused input found a
    // terminal, which gets its own key or none.
    void paste(std::optional<RunningApplication> targetApp, bool directPaste, bool hideApp,
               std::function<bool()> maySendPaste, Completion completion, bool focusedIsTerminal = false);

signals:
    void hasPermissionChanged(bool hasPermission);
    void permissionRecoveryStateChanged(vanto::PermissionRecoveryState state);

private:
    bool qualifies(const std::optional<RunningApplication> &candidate);
    bool isInFront(const RunningApplication &target);
    PasteResult postPasteKeystroke(const RunningApplication &target, bool focusedIsTerminal);
    void waitForActivationAndPaste(const RunningApplication &target, bool focusedIsTerminal,
                                   const std::function<bool()> &maySendPaste, const Completion &completion);
    void setHasPermission(bool granted);
    void setPermissionRecoveryState(PermissionRecoveryState state);

    ApplicationWindows &m_windows;
    Scheduler &m_scheduler;
    std::function<double()> m_now;
    std::function<void(const std::function<void()> &)> m_typeOwnKeys;
    std::unique_ptr<PermissionRecoveryController> m_permissionRecovery;
    bool m_hasPermission = false;
    PermissionRecoveryState m_permissionRecoveryState = PermissionRecoveryState::notRequested;
};

} // namespace vanto
