/*
 * Listens on its own X connection for XFixes selection events and sorts them into owners set and
 * owners lost. The constructor subscribes and drains what is queued, so a test's first take()
 * starts from zero, and each further call reports only what came since the one before. If the
 * connection, the extension or the atom is not available, isValid() stays false.
 */
#pragma once

#include <QString>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>

namespace vanto::test {

// Another client that counts the CLIPBOARD owner changes the server tells it of, as other
// clipboard tools see them: owners set (a copy), and owners gone or cleared (no owner).
class ClipboardOwnerChanges {
public:
    struct Count {
        int owned = 0;
        int emptied = 0;
    };

    explicit ClipboardOwnerChanges(const QString &display)
        : m_connection(xcb_connect(display.toLocal8Bit().constData(), nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
        if (!xfixes || !xfixes->present)
            return;
        m_firstEvent = xfixes->first_event;
        // XFixes expects a client to negotiate the version before its other requests; the reply
        // itself is not needed.
        free(xcb_xfixes_query_version_reply(m_connection, xcb_xfixes_query_version(m_connection, 5, 0), nullptr));
        xcb_intern_atom_reply_t *clipboard =
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, 9, "CLIPBOARD"), nullptr);
        if (!clipboard)
            return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        xcb_xfixes_select_selection_input(m_connection, root, clipboard->atom,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        free(clipboard);
        m_valid = true;
        take();
    }
    ~ClipboardOwnerChanges() { xcb_disconnect(m_connection); }
    ClipboardOwnerChanges(const ClipboardOwnerChanges &) = delete;
    ClipboardOwnerChanges &operator=(const ClipboardOwnerChanges &) = delete;

    bool isValid() const { return m_valid; }

    // The changes since the last call, as of a round trip: all that the server did before it.
    Count take()
    {
        Count count;
        // The server answers in order, so once this reply is in, the events it sent earlier are in
        // the queue and polling finds them.
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            // The top bit marks events sent by another client and is masked off; extension event
            // codes start at a base the server assigns. With a base of 87, both 87 and 215 match.
            if ((event->response_type & 0x7f) == m_firstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
                const auto *notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
                // A set-owner event with no owner is a clear, so it counts as emptied, like a
                // destroyed window or a closed client.
                if (notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && notify->owner != XCB_NONE)
                    ++count.owned;
                else
                    ++count.emptied;
            }
            free(event);
        }
        return count;
    }

private:
    xcb_connection_t *m_connection;
    quint8 m_firstEvent = 0;
    bool m_valid = false;
};

} // namespace vanto::test
