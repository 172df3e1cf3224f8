#pragma once

#include "platform/hotkey/GlobalHotKey.h"
#include "platform/hotkey/X11KeysymTable.h"

#include <chrono>
#include <memory>

namespace vanto {

// Global shortcuts as key grabs on the X root window, on a connection of their own. Control is
// Ctrl, option is Alt, shift is Shift and command is Super; every combination is grabbed with and
// without NumLock, CapsLock and ScrollLock so that lock states do not matter. A grab that the
// server refuses because another client holds it is reported as statusInUse.
// Main thread only. The connection is read by the main event loop and by a thread of its own,
// which answers a press even while the main thread is busy; the handler runs on the main thread.
class X11GlobalHotKey final : public GlobalHotKey {
public:
    // Connects to displayName, or to $DISPLAY when empty, on first registration.
    explicit X11GlobalHotKey(const char *displayName = nullptr);
    ~X11GlobalHotKey() override;

    Registration registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                Identifier identifier) override;
    void unregisterHotKey(Ref ref) override;
    void setPressHandler(std::function<void(Identifier)> handler) override;
    // The registrations are let go while `type` runs; it must end with a round trip on the
    // connection it types through, so that the server has delivered the keys by then.
    void typeOwnKeys(const std::function<void()> &type) override;
    // Through the key's first-level keysym in the current keyboard mapping, so Shift never
    // changes the key and the code grabs the very key pressed.
    std::optional<std::uint32_t> keyCodeForNativeKey(std::uint32_t nativeKey) override;

    // The X keysym that a virtual key code stands for on the US layout; 0 when there is none.
    static std::uint32_t keysymForKeyCode(std::uint32_t keyCode);
    // The inverse: a keysym outside the US table gets a code of its own, keysymCodeBase + keysym;
    // nothing for NoSymbol.
    static std::optional<std::uint32_t> keyCodeForKeysym(std::uint32_t keysym);
    static constexpr std::uint32_t keysymCodeBase = X11KeysymTable::keysymCodeBase;
    // The server time of the last press delivered to the handler, 0 before the first. A window
    // opened by the press asks for the focus with it.
    static std::uint32_t lastPressTime();
    // When the program read that press, on the steady clock; nothing before the first.
    static std::optional<std::chrono::steady_clock::time_point> lastPressRead();

    // After a press the keyboard stays with the program, so that keys typed before the window
    // the press opens has the focus are not the application's in front. Letting it go hands them
    // on, in order, to whatever has the focus then: to a window of this process as the events
    // they were (their own state, whatever is held now), to another's typed again. Call it once
    // a window of the program has the focus, or once the press opens nothing. Main thread;
    // holdsKeyboard any thread.
    static void releaseKeyboard();
    static bool holdsKeyboard();
    // Unless let go before, the keyboard goes back after this long, kept by a thread of its own
    // whatever the main thread does: as long as the panel's keys wait for a copy at most, room
    // for a first opening on a slow machine; a window that opens later is a fault of its own.
    static constexpr int heldKeyboardLimitMs = 5000;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vanto
