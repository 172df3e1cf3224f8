#pragma once

#include "platform/workspace/Workspace.h"

#include <QString>

#include <optional>

namespace vanto {

// The windows of running applications, as a paste into the previous application needs them:
// who is in front, bringing an application forward, hiding our own windows and typing the
// paste shortcut into another application. Main thread only.
class ApplicationWindows {
public:
    enum class KeyPress {
        posted,
        // The application no longer had the focus: nothing was typed.
        focusMoved,
        // No way to make the key events (no XTest, no key for "v").
        eventCreationFailed,
    };
    // The key an application pastes the clipboard with.
    enum class PasteKey {
        controlV,
        // Terminal emulators: their Ctrl+V is a control character for the program inside.
        controlShiftV,
        // urxvt, whose Ctrl+Shift starts its own character entry.
        controlAltV,
        // None pastes the clipboard (xterm: Ctrl+V and Ctrl+Shift+V type 0x16, Shift+Insert
        // pastes PRIMARY), or a terminal whose key is not known: nothing may be typed.
        none,
    };

    virtual ~ApplicationWindows() = default;

    // Whether this process may type into other applications.
    virtual bool canPostKeyEvents() = 0;
    // Opens where the user grants that right; nothing where there is no such place.
    virtual void openPermissionSettings() = 0;

    // The application of the active window; none when no window is active.
    virtual std::optional<RunningApplication> activeApplication() = 0;
    // Whether the application's process has ended (for one known only by its window, that
    // window).
    virtual bool isTerminated(const RunningApplication &application) = 0;
    // Asks for the application's window to become active; refused only when it has none left.
    virtual bool activate(const RunningApplication &application) = 0;
    // Hides every top-level window of this application.
    virtual void hideApplication() = 0;
    // The key that pastes the clipboard in the application. `focusedIsTerminal`: its focused
    // element says it is a terminal (its accessibility role), which its window may not.
    virtual PasteKey pasteKey(const RunningApplication &application, bool focusedIsTerminal) = 0;
    // Types `key`, with no other modifier, into the application, only while its window (the one
    // it names, else one of its process) has the focus. PasteKey::none types nothing and fails.
    virtual KeyPress postPasteKeystroke(const RunningApplication &application, PasteKey key) = 0;
    // Whether a modifier key other than Control is down on the keyboard now: the user still holds
    // it, and it would travel with the paste key.
    virtual bool isModifierKeyDown() = 0;

    // This application's own identity: it never receives its own paste.
    virtual std::optional<QString> ownBundleIdentifier() = 0;
    virtual qint64 ownProcessIdentifier() = 0;
};

} // namespace vanto
