#include "platform/compositor/X11CompositorWatch.h"

#include "platform/x11/X11Connection.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>

namespace vanto {

namespace {

// Qt sends its queued X requests when events of its own connection come in. A window reshaped
// or repainted from a change seen on ours would otherwise wait for the next such event, which
// on an idle desktop may never come.
void flushApplicationRequests()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection())
        xcb_flush(x11->connection());
}

} // namespace

X11CompositorWatch::X11CompositorWatch(const QByteArray &displayName, QObject *parent)
    : CompositorWatch(parent)
{
    int screenNumber = 0;
    xcb_connection_t *connection =
        X11Connection::connect(displayName.isEmpty() ? qgetenv("DISPLAY") : displayName, &screenNumber);
    if (!connection)
        return;
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    const quint32 root = X11Connection::rootWindow(connection, screenNumber);
    m_selectionName = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
    m_selection = root ? X11Connection::atom(connection, m_selectionName) : 0;
    if (!xfixes || !xfixes->present || !m_selection) {
        xcb_disconnect(connection);
        return;
    }
    std::free(xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 5, 0), nullptr));
    m_connection = connection;
    m_selectionNotifyEvent = quint8(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);

    // Asked for before the owner is read, so that no change falls between the two.
    xcb_xfixes_select_selection_input(connection, root, m_selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    X11Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, m_selection), nullptr));
    m_owner = owner ? owner->owner : 0;

    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { drain(); });
    // Events read while waiting for the reply above wake no notifier.
    drain();
}

X11CompositorWatch::~X11CompositorWatch()
{
    m_notifier.reset();
    if (m_connection)
        xcb_disconnect(m_connection);
}

void X11CompositorWatch::drain()
{
    if (!m_connection)
        return;
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        if ((event->response_type & 0x7f) == m_selectionNotifyEvent) {
            const auto *notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
            if (notify->selection == m_selection)
                setOwner(notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER ? notify->owner : 0);
        }
        std::free(event);
    }
    // A lost server: the last state stays.
    if (xcb_connection_has_error(m_connection))
        m_notifier->setEnabled(false);
}

void X11CompositorWatch::setOwner(quint32 owner)
{
    const bool was = isCompositing();
    m_owner = owner;
    if (was == isCompositing())
        return;
    emit compositingChanged(isCompositing());
    flushApplicationRequests();
}

} // namespace vanto
