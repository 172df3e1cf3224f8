// platform/x11: the X connection helpers the X11 implementations share: connections, atoms, the
// root window, replies, events and key positions. Includes only xcb and Qt.

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <cstdlib>
#include <memory>

struct xcb_connection_t;

namespace vanto {

// What every X client of ours starts with: a connection, the root window and atoms; and xcb's
// replies, which the caller owns. Holds no state: connections stay with their callers.
class X11Connection {
public:
    // xcb allocates replies with malloc().
    struct ReplyDeleter {
        void operator()(void *reply) const { std::free(reply); }
    };

    // A connection of the caller's own to displayName, or to $DISPLAY when empty; null when the
    // display cannot be reached. screenNumber, when given, receives the display's default screen.
    // The caller closes it with xcb_disconnect().
    static xcb_connection_t *connect(const QByteArray &displayName, int *screenNumber = nullptr);
    // The root window of a screen; 0 when the server has no such screen.
    static quint32 rootWindow(xcb_connection_t *connection, int screenNumber = 0);
    // The atom of a name, interned when new; 0 when the server gives no answer.
    static quint32 atom(xcb_connection_t *connection, QByteArrayView name);
    // Several at once, in one round trip, in the order of the names.
    static QList<quint32> atoms(xcb_connection_t *connection, const QList<QByteArrayView> &names);
};

// An xcb reply, freed when it goes out of scope.
template <typename T>
using X11Reply = std::unique_ptr<T, X11Connection::ReplyDeleter>;

} // namespace vanto
