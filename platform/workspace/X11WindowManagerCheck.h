#pragma once

#include <xcb/xcb.h>

namespace vanto {

// Whether a window manager runs, the way the extended hints tell it: the root names a check
// window (_NET_SUPPORTING_WM_CHECK) that exists and names itself. A window manager that died
// leaves its check window named on the root, and that window gone; trusting the root's word
// alone sends activation requests to nobody. The questions can be sent ahead and their answers
// read later, to keep round trips out of the way.
class X11WindowManagerCheck {
public:
    struct Question {
        xcb_connection_t *connection = nullptr;
        xcb_get_property_cookie_t root{};
        // The check window of the last answer, asked about alongside the root: usually the one
        // the root still names, which saves a second round trip.
        xcb_window_t expected = XCB_WINDOW_NONE;
        xcb_get_property_cookie_t check{};
    };

    // Sends the questions; waits for nothing.
    Question ask(xcb_connection_t *connection, xcb_window_t root);
    // Reads the answers of `question`, and asks the check window itself when the root names
    // another one than expected.
    bool answer(const Question &question);
    // Drops the answers of a question that will not be read.
    static void discard(const Question &question);
    bool runs(xcb_connection_t *connection, xcb_window_t root) { return answer(ask(connection, root)); }

private:
    xcb_atom_t supportingCheck(xcb_connection_t *connection);

    xcb_connection_t *m_connection = nullptr;
    xcb_atom_t m_supportingCheck = XCB_ATOM_NONE;
    xcb_window_t m_checkWindow = XCB_WINDOW_NONE;
};

} // namespace vanto
