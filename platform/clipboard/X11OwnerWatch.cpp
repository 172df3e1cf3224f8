#include "platform/clipboard/X11OwnerWatch.h"

#include "platform/x11/X11Connection.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>

namespace vanto {

X11OwnerWatch::X11OwnerWatch(const QByteArray &displayName, QObject *parent)
    : QObject(parent)
{
    m_connection = X11Connection::connect(displayName);
    if (!m_connection)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { handleEvents(); });
}

X11OwnerWatch::~X11OwnerWatch()
{
    m_notifier.reset();
    if (m_connection)
        xcb_disconnect(m_connection);
}

void X11OwnerWatch::watch(quint32 window)
{
    stop();
    if (!m_connection || window == 0)
        return;
    m_window = window;
    const quint32 mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // One round trip: a window that is gone already answers with an error.
    xcb_generic_error_t *error = xcb_request_check(
        m_connection, xcb_change_window_attributes_checked(m_connection, window, XCB_CW_EVENT_MASK, &mask));
    if (error) {
        free(error);
        reportGone();
        return;
    }
    // Events read while waiting for the check no longer wake the notifier.
    handleEvents();
}

void X11OwnerWatch::stop()
{
    ++m_generation;
    if (m_window && m_connection) {
        const quint32 none = XCB_EVENT_MASK_NO_EVENT;
        // The window may be gone meanwhile: its error is read and dropped with the events.
        xcb_change_window_attributes(m_connection, m_window, XCB_CW_EVENT_MASK, &none);
        xcb_flush(m_connection);
    }
    m_window = 0;
}

void X11OwnerWatch::handleEvents()
{
    if (!m_connection)
        return;
    bool gone = false;
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        if ((event->response_type & 0x7f) == XCB_DESTROY_NOTIFY) {
            const auto *destroyed = reinterpret_cast<const xcb_destroy_notify_event_t *>(event);
            if (m_window != 0 && destroyed->window == m_window)
                gone = true;
        }
        free(event);
    }
    if (gone)
        reportGone();
}

void X11OwnerWatch::reportGone()
{
    // Heard from the event loop, never inside watch().
    m_window = 0;
    const quint64 generation = ++m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation == m_generation && onGone)
                onGone();
        },
        Qt::QueuedConnection);
}

} // namespace vanto
