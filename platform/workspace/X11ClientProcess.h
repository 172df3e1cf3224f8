#pragma once

#include <QtGlobal>

struct xcb_connection_t;

namespace vanto {

// The process of the X client that made a window, as the server knows it (the X Resource
// extension's client ids). Only a client on this machine has one; windows that name no
// _NET_WM_PID (Tk, some Java and Wine windows, toolkits' hidden selection windows) are
// identified this way.
class X11ClientProcess {
public:
    // A question sent and not yet answered; ask several before reading the first answer to
    // spare round trips.
    struct Pending {
        unsigned int sequence = 0;
    };

    // The window must exist: the server answers for whichever client holds the range of the
    // id, and the id of a window that is gone may belong to another client by then.
    static Pending request(xcb_connection_t *connection, quint32 window);
    // The process id; 0 when the server has no such extension, the window is gone or the
    // client is not local.
    static qint64 reply(xcb_connection_t *connection, Pending pending);
    static qint64 of(xcb_connection_t *connection, quint32 window) { return reply(connection, request(connection, window)); }
};

} // namespace vanto
