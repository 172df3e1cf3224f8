#pragma once

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <vector>

namespace vanto {

// Hands keys that a keyboard grab held on to whatever has the focus once the grab ends: to a
// window of this process as the very events they were, to another program's typed again through
// XTest. Any thread that owns the connection's use meanwhile.
class X11HeldKeyDelivery {
public:
    struct Key {
        xcb_keycode_t keycode;
        std::uint16_t state;
        xcb_timestamp_t time;
    };
    // The keycodes of each modifier (Shift, Lock, Control, Mod1..Mod5), as the server maps them.
    using ModifierKeycodes = std::array<std::vector<xcb_keycode_t>, 8>;

    X11HeldKeyDelivery(xcb_connection_t *connection, xcb_window_t root);

    // Returns whether they went to a window of ours.
    bool deliver(const std::vector<Key> &keys, xcb_window_t focus, const ModifierKeycodes &modifiers,
                 std::uint16_t lockMasks);

private:
    bool isOwnWindow(xcb_window_t window);
    void sendTo(xcb_window_t window, const std::vector<Key> &keys);
    void typeAgain(const std::vector<Key> &keys, const ModifierKeycodes &modifiers, std::uint16_t lockMasks);

    xcb_connection_t *m_connection;
    xcb_window_t m_root;
};

} // namespace vanto
