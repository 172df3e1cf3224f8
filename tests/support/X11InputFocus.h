#pragma once

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace vanto::test {

// The X input focus now, asked on this process's own connection: a window, the root,
// PointerRoot (1) or none (0).
inline xcb_window_t inputFocus()
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return XCB_NONE;
    xcb_get_input_focus_reply_t *reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const xcb_window_t focus = reply ? reply->focus : XCB_NONE;
    free(reply);
    return focus;
}

} // namespace vanto::test
