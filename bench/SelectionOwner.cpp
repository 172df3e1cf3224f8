/*
 * Offers one block of bytes as the X clipboard over a connection of its own. The constructor
 * interns the atoms and creates the window, take() claims the selection and starts the thread, and
 * serve() answers requests there until ownership passes to another client. The destructor waits
 * for that thread, so something such as clearClipboard() has to take the selection first. The
 * thread reads m_data without a lock, since nothing writes it after construction.
 */
#include "bench/SelectionOwner.h"

#include <cstdlib>
#include <cstring>

namespace vanto::bench {

xcb_atom_t intern(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    // Atom 0 is XCB_ATOM_NONE, so a failed round trip gives no atom.
    const xcb_atom_t atom = reply ? reply->atom : 0;
    free(reply);
    return atom;
}

SelectionOwner::SelectionOwner(const QByteArray &target, QByteArray data)
    : m_data(std::move(data))
{
    m_connection = xcb_connect(nullptr, nullptr);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_clipboard = intern(m_connection, "CLIPBOARD");
    m_targets = intern(m_connection, "TARGETS");
    m_target = intern(m_connection, target.constData());
    m_window = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
}

SelectionOwner::~SelectionOwner()
{
    // Not joinable if take() was never called. The join comes before the disconnect because
    // serve() still uses the connection.
    if (m_thread.joinable())
        m_thread.join();
    xcb_disconnect(m_connection);
}

void SelectionOwner::take()
{
    xcb_set_selection_owner(m_connection, m_window, m_clipboard, XCB_CURRENT_TIME);
    // The reply is thrown away; waiting for it proves that the server has handled the claim sent
    // before it.
    free(xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_clipboard), nullptr));
    m_thread = std::thread([this] { serve(); });
}

void SelectionOwner::clearClipboard()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window,
                      xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(connection, window, intern(connection, "CLIPBOARD"), XCB_CURRENT_TIME);
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    // Closing the connection destroys the window, which leaves the selection without an owner.
    xcb_disconnect(connection);
}

void SelectionOwner::serve()
{
    // A null event means the connection failed, and also ends the thread.
    while (xcb_generic_event_t *event = xcb_wait_for_event(m_connection)) {
        // The top bit marks events sent by a client: 0x9e and 0x1e both give 30, a selection
        // request.
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_CLEAR) {
            free(event);
            return;
        }
        if (type == XCB_SELECTION_REQUEST) {
            auto *request = reinterpret_cast<xcb_selection_request_event_t *>(event);
            xcb_atom_t property = request->property ? request->property : request->target;
            if (request->target == m_targets) {
                const xcb_atom_t offered[] = {m_targets, m_target};
                xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                    XCB_ATOM_ATOM, 32, 2, offered);
            } else if (request->target == m_target) {
                xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request->requestor, property, m_target,
                                    8, m_data.size(), m_data.constData());
            } else {
                // A notify without a property tells the requestor that the conversion was refused.
                property = XCB_NONE;
            }
            xcb_selection_notify_event_t notify;
            std::memset(&notify, 0, sizeof notify);
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = request->time;
            notify.requestor = request->requestor;
            notify.selection = request->selection;
            notify.target = request->target;
            notify.property = property;
            xcb_send_event(m_connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char *>(&notify));
            // Without this the answer could stay in the output buffer while the loop blocks for
            // the next event.
            xcb_flush(m_connection);
        }
        free(event);
    }
}

} // namespace vanto::bench
