#include "platform/accessibility/X11FocusedWindow.h"

#include "platform/x11/X11Connection.h"

#include <xcb/xcb.h>

#include <QList>

#include <cstring>

namespace vanto {

namespace {

// The window walk up from the focus stops this far: a real tree is a few levels deep.
constexpr int maxAncestors = 16;

// The 32-bit numbers of a CARDINAL property; empty when it is missing or malformed.
QList<quint32> cardinals(xcb_connection_t *connection, xcb_get_property_cookie_t cookie)
{
    X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_CARDINAL)
        return {};
    QList<quint32> values(xcb_get_property_value_length(reply.get()) / 4);
    std::memcpy(values.data(), xcb_get_property_value(reply.get()), values.size() * sizeof(quint32));
    return values;
}

} // namespace

X11FocusedWindow::~X11FocusedWindow()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool X11FocusedWindow::connect()
{
    if (m_connection)
        return true;
    if (m_failed)
        return false;
    int screen = 0;
    m_connection = X11Connection::connect(QByteArray(), &screen);
    if (!m_connection) {
        m_failed = true;
        return false;
    }
    m_root = X11Connection::rootWindow(m_connection, screen);
    m_pidAtom = X11Connection::atom(m_connection, "_NET_WM_PID");
    return true;
}

std::optional<QPoint> X11FocusedWindow::contentOrigin(qint64 pid)
{
    std::lock_guard lock(m_mutex);
    if (pid <= 0 || !connect() || !m_pidAtom)
        return std::nullopt;
    X11Reply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return std::nullopt;
    // From the focus up to the first window that names its process: the application's own
    // top-level window, inside the window manager's frame.
    xcb_window_t window = focus->focus;
    for (int step = 0; step < maxAncestors && window != XCB_NONE && window != m_root; ++step) {
        const auto owner = cardinals(
            m_connection, xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1));
        if (!owner.isEmpty()) {
            if (owner.first() != quint64(pid))
                return std::nullopt;
            X11Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
                m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr));
            if (!at)
                return std::nullopt;
            return QPoint(at->dst_x, at->dst_y);
        }
        X11Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
        if (!tree)
            return std::nullopt;
        window = tree->parent;
    }
    return std::nullopt;
}

} // namespace vanto
