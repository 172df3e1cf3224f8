/*
 * Thin, stateless wrappers over xcb for opening a connection, finding a screen's root window and
 * interning atoms. The atom calls block until the server answers, while the root window is read
 * from setup data that came with the connection.
 */
#include "platform/x11/X11Connection.h"

#include <xcb/xcb.h>

namespace vanto {

xcb_connection_t *X11Connection::connect(const QByteArray &displayName, int *screenNumber)
{
    int screen = 0;
    // xcb_connect() returns an object even on failure, so only the error check below can tell the
    // two apart.
    xcb_connection_t *connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screen);
    if (xcb_connection_has_error(connection)) {
        // A failed connection still has to be released.
        xcb_disconnect(connection);
        return nullptr;
    }
    if (screenNumber)
        *screenNumber = screen;
    return connection;
}

quint32 X11Connection::rootWindow(xcb_connection_t *connection, int screenNumber)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // With two screens, number 2 steps twice, leaves rem at 0 and so gives 0.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    return screens.rem ? screens.data->root : 0;
}

quint32 X11Connection::atom(xcb_connection_t *connection, QByteArrayView name)
{
    X11Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, false, quint16(name.size()), name.data()), nullptr));
    return reply ? reply->atom : 0;
}

QList<quint32> X11Connection::atoms(xcb_connection_t *connection, const QList<QByteArrayView> &names)
{
    // All requests first, then the replies.
    QList<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(names.size());
    for (QByteArrayView name : names)
        cookies << xcb_intern_atom(connection, false, quint16(name.size()), name.data());
    QList<quint32> atoms;
    atoms.reserve(names.size());
    // A failed reply still appends 0, so that result i keeps belonging to name i.
    for (const xcb_intern_atom_cookie_t &cookie : std::as_const(cookies)) {
        X11Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
        atoms << (reply ? reply->atom : 0);
    }
    return atoms;
}

} // namespace vanto
