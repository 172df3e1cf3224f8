/*
 * Tells whether a window manager runs by comparing two properties: the window the root names, and
 * the window that one names in turn. ask() sends the root's question and, if the last check
 * succeeded, one to the window remembered from it; answer() reads the replies and updates that
 * memory. Each question has replies waiting to be collected, so it goes once to either answer() or
 * discard().
 */
#include "platform/workspace/X11WindowManagerCheck.h"

#include "platform/x11/X11Connection.h"

#include <cstdlib>

namespace vanto {

namespace {

xcb_get_property_cookie_t askForCheckWindow(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t atom)
{
    return xcb_get_property(connection, 0, window, atom, XCB_ATOM_WINDOW, 0, 1);
}

// The window an answer names; none for no answer or a window that is gone.
xcb_window_t checkWindowNamed(xcb_connection_t *connection, xcb_get_property_cookie_t cookie)
{
    xcb_generic_error_t *error = nullptr;
    X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, &error));
    std::free(error);
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32
        || xcb_get_property_value_length(reply.get()) != 4)
        return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
}

} // namespace

xcb_atom_t X11WindowManagerCheck::supportingCheck(xcb_connection_t *connection)
{
    // Atoms and window ids belong to one server, so a change of connection looks the atom up again
    // and forgets the remembered window.
    if (m_connection != connection) {
        m_connection = connection;
        m_supportingCheck = X11Connection::atom(connection, "_NET_SUPPORTING_WM_CHECK");
        m_checkWindow = XCB_WINDOW_NONE;
    }
    return m_supportingCheck;
}

X11WindowManagerCheck::Question X11WindowManagerCheck::ask(xcb_connection_t *connection, xcb_window_t root)
{
    const xcb_atom_t atom = supportingCheck(connection);
    Question question{connection, askForCheckWindow(connection, root, atom)};
    if (m_checkWindow != XCB_WINDOW_NONE) {
        question.expected = m_checkWindow;
        question.check = askForCheckWindow(connection, m_checkWindow, atom);
    }
    return question;
}

bool X11WindowManagerCheck::answer(const Question &question)
{
    xcb_connection_t *connection = question.connection;
    if (!connection)
        return false;
    const xcb_atom_t atom = supportingCheck(connection);
    const xcb_window_t named = checkWindowNamed(connection, question.root);
    bool runs = false;
    // Compared with the question's own copy, as m_checkWindow may have changed since ask().
    if (named != XCB_WINDOW_NONE && named == question.expected) {
        runs = checkWindowNamed(connection, question.check) == named;
    } else {
        // The guess did not hold, so its reply is dropped rather than left queued in the
        // connection. A different window named by the root costs a second round trip.
        if (question.expected != XCB_WINDOW_NONE)
            xcb_discard_reply(connection, question.check.sequence);
        if (named != XCB_WINDOW_NONE)
            runs = checkWindowNamed(connection, askForCheckWindow(connection, named, atom)) == named;
    }
    m_checkWindow = runs ? named : xcb_window_t(XCB_WINDOW_NONE);
    return runs;
}

void X11WindowManagerCheck::discard(const Question &question)
{
    if (!question.connection)
        return;
    xcb_discard_reply(question.connection, question.root.sequence);
    if (question.expected != XCB_WINDOW_NONE)
        xcb_discard_reply(question.connection, question.check.sequence);
}

} // namespace vanto
