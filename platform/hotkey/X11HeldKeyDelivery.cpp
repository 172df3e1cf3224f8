#include "platform/hotkey/X11HeldKeyDelivery.h"

#include "platform/x11/X11Connection.h"

#include <xcb/xtest.h>

#include <unistd.h>

#include <cstdlib>

namespace vanto {

X11HeldKeyDelivery::X11HeldKeyDelivery(xcb_connection_t *connection, xcb_window_t root)
    : m_connection(connection)
    , m_root(root)
{
}

bool X11HeldKeyDelivery::deliver(const std::vector<Key> &keys, xcb_window_t focus, const ModifierKeycodes &modifiers,
                                 std::uint16_t lockMasks)
{
    if (keys.empty())
        return false;
    if (isOwnWindow(focus)) {
        sendTo(focus, keys);
        return true;
    }
    typeAgain(keys, modifiers, lockMasks);
    return false;
}

bool X11HeldKeyDelivery::isOwnWindow(xcb_window_t window)
{
    static const char pidName[] = "_NET_WM_PID";
    X11Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, sizeof pidName - 1, pidName), nullptr));
    if (!atom)
        return false;
    // The focus may sit on a child of the top-level window that names the process.
    for (int depth = 0; depth < 8 && window != XCB_NONE && window != m_root && window > XCB_INPUT_FOCUS_POINTER_ROOT;
         ++depth) {
        X11Reply<xcb_get_property_reply_t> pid(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        if (pid && pid->format == 32 && xcb_get_property_value_length(pid.get()) == 4)
            return *static_cast<const std::uint32_t *>(xcb_get_property_value(pid.get())) == std::uint32_t(getpid());
        X11Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
        if (!tree)
            return false;
        window = tree->parent;
    }
    return false;
}

void X11HeldKeyDelivery::sendTo(xcb_window_t window, const std::vector<Key> &keys)
{
    // Each key goes as the event it was, with the state it was typed in (its modifiers, its
    // group and level): read by its own keymap, it means what it meant when it was typed,
    // whatever is held now.
    for (const Key &key : keys) {
        for (const std::uint8_t type : {std::uint8_t(XCB_KEY_PRESS), std::uint8_t(XCB_KEY_RELEASE)}) {
            xcb_key_press_event_t event{};
            event.response_type = type;
            event.detail = key.keycode;
            event.time = key.time;
            event.root = m_root;
            event.event = window;
            event.child = XCB_NONE;
            event.state = key.state;
            event.same_screen = 1;
            xcb_send_event(m_connection, 0, window,
                           type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                           reinterpret_cast<const char *>(&event));
        }
    }
}

void X11HeldKeyDelivery::typeAgain(const std::vector<Key> &keys, const ModifierKeycodes &modifierKeycodes,
                                   std::uint16_t lockMasks)
{
    if (keys.empty())
        return;
    // Another program's window reads the keyboard's own state, which the server kept through
    // the grab: each key gets the modifiers it was typed with that are up by now (Control+1 with
    // Control let go meanwhile, AltGr for the third level), pressed around it. A modifier pressed
    // since and still down stays as it is: no client can let go of another device's key.
    X11Reply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr));
    const std::uint16_t down = pointer ? pointer->mask : 0;
    const std::uint16_t relevant = std::uint16_t(0xff & ~(XCB_MOD_MASK_LOCK | lockMasks));
    auto fake = [this](std::uint8_t type, xcb_keycode_t keycode) {
        xcb_test_fake_input(m_connection, type, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
    for (const Key &key : keys) {
        std::vector<xcb_keycode_t> pressed;
        for (std::size_t modifier = 0; modifier < modifierKeycodes.size(); ++modifier) {
            const std::uint16_t bit = std::uint16_t(1u << modifier);
            if ((key.state & relevant & bit) && !(down & bit) && !modifierKeycodes[modifier].empty())
                pressed.push_back(modifierKeycodes[modifier].front());
        }
        for (xcb_keycode_t modifier : pressed)
            fake(XCB_KEY_PRESS, modifier);
        // Pressed and let go at once: a key still held goes on repeating from the keyboard itself.
        fake(XCB_KEY_PRESS, key.keycode);
        fake(XCB_KEY_RELEASE, key.keycode);
        for (auto it = pressed.rbegin(); it != pressed.rend(); ++it)
            fake(XCB_KEY_RELEASE, *it);
    }
}

} // namespace vanto
