/*
 * Runs an X connection beside Qt's and turns its events into the clipboard owner, the change count
 * and the latest server time. The socket notifier, sync() and scheduleEventHandling() all lead to
 * drain(), which hands events one at a time to handleEvent(); that updates the state first and
 * then calls the observers. m_dispatching keeps drain() from nesting. Without a usable display the
 * constructor returns early and m_connection stays null.
 */
#include "platform/x11/X11EventConnection.h"

#include "platform/x11/X11Connection.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>

namespace vanto {

namespace {

// X timestamps wrap around; a later time is one less than half the range ahead.
bool timeIsLater(quint32 a, quint32 b)
{
    // The unsigned difference wraps before its sign is read: 5 against 0xFFFFFFFB gives 10, so 5
    // counts as later.
    return static_cast<qint32>(a - b) > 0;
}

} // namespace

X11EventConnection::X11EventConnection(QObject *parent)
    : QObject(parent)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    // The server gives each client its own range of ids. Keeping the range of Qt's connection lets
    // isApplicationWindow() decide without asking the server.
    const xcb_setup_t *applicationSetup = xcb_get_setup(x11->connection());
    m_applicationIdBase = applicationSetup->resource_id_base;
    m_applicationIdMask = applicationSetup->resource_id_mask;

    m_displayName = qgetenv("DISPLAY");
    int screenNumber = 0;
    xcb_connection_t *connection = X11Connection::connect(m_displayName, &screenNumber);
    if (!connection)
        return;
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present) {
        xcb_disconnect(connection);
        return;
    }
    // XFixes expects a client to negotiate the version before its other requests; the answer
    // itself is not used.
    free(xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 5, 0), nullptr));
    // Set only once XFixes is known to be present, and before the atom() calls below, which return
    // 0 without it.
    m_connection = connection;
    m_xfixesFirstEvent = xfixes->first_event;

    m_root = X11Connection::rootWindow(connection, screenNumber);

    m_clipboardAtom = atom("CLIPBOARD");
    m_activeWindowAtom = atom("_NET_ACTIVE_WINDOW");
    m_timeAtom = atom("_VANTO_TIMESTAMP");

    // A window of our own whose property changes report the server time.
    m_window = xcb_generate_id(connection);
    const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, m_window, m_root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);

    // The root's property changes give _NET_ACTIVE_WINDOW (event masks are per client, so this
    // does not disturb anyone else's selection on the root).
    const quint32 rootMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, m_root, XCB_CW_EVENT_MASK, &rootMask);

    // Selected before the owner is queried, so a change between the two requests still arrives as
    // an event.
    xcb_xfixes_select_selection_input(connection, m_window, m_clipboardAtom,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    X11Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, m_clipboardAtom), nullptr));
    // The owner found at startup is recorded without a step of the count, which starts at 0.
    if (owner) {
        m_owner = owner->owner;
        m_ownsClipboard = isApplicationWindow(m_owner);
    }

    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { drain(); });
    // Gets a first server time and handles events that xcb read while waiting for the replies
    // above, which would not wake the notifier.
    sync();
}

X11EventConnection::~X11EventConnection()
{
    // The notifier goes first because xcb_disconnect() closes the descriptor it watches.
    m_notifier.reset();
    if (m_connection)
        xcb_disconnect(m_connection);
}

X11EventConnection *X11EventConnection::shared()
{
    // Never destroyed: the pasteboard and workspace that use it live until the process ends.
    static X11EventConnection *instance = [] {
        // Runs once and a null result is kept too, so the first call has to come after the
        // QGuiApplication exists.
        auto *connection = new X11EventConnection;
        if (!connection->isValid()) {
            delete connection;
            return static_cast<X11EventConnection *>(nullptr);
        }
        return connection;
    }();
    return instance;
}

quint32 X11EventConnection::atom(const QByteArray &name)
{
    if (!m_connection)
        return 0;
    auto it = m_atoms.constFind(name);
    if (it != m_atoms.constEnd())
        return *it;
    const quint32 value = X11Connection::atom(m_connection, name);
    // A 0 is not stored, so a failed lookup is tried again on the next call.
    if (value)
        m_atoms.insert(name, value);
    return value;
}

bool X11EventConnection::isApplicationWindow(quint32 window) const
{
    // With base 0x02400000 and mask 0x001FFFFF, window 0x02400007 reduces to the base and matches,
    // while 0x02600007 gives 0x02600000 and does not. A mask of 0 means that no Qt connection was
    // found.
    return window != 0 && m_applicationIdMask != 0 && (window & ~m_applicationIdMask) == m_applicationIdBase;
}

void X11EventConnection::sync()
{
    if (!m_connection || m_dispatching)
        return;
    if (xcb_connection_has_error(m_connection))
        return;
    // An empty append changes nothing but reports the server's time with the notify event,
    // which arrives before the reply below.
    xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_window, m_timeAtom, XCB_ATOM_INTEGER, 32, 0,
                        nullptr);
    // The focus is not used; waiting for the reply is what brings the earlier events into xcb's
    // queue for drain().
    free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    drain();
}

void X11EventConnection::scheduleEventHandling()
{
    // Repeated calls before the event loop runs share one queued drain.
    if (!m_connection || m_handlingScheduled)
        return;
    m_handlingScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before draining, so that an observer called from there can schedule another
            // pass.
            m_handlingScheduled = false;
            drain();
        },
        Qt::QueuedConnection);
}

void X11EventConnection::drain()
{
    if (!m_connection || m_dispatching)
        return;
    if (xcb_connection_has_error(m_connection)) {
        // The descriptor of a broken connection can stay readable, and the notifier would then
        // fire without end.
        if (m_notifier)
            m_notifier->setEnabled(false);
        return;
    }
    m_dispatching = true;
    // Handlers may talk to the server; events that arrive meanwhile are handled in this loop.
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        // The event is freed right after this call, so handlers must not keep pointers into it.
        handleEvent(event);
        free(event);
    }
    m_dispatching = false;
}

void X11EventConnection::updateServerTime(quint32 time)
{
    // A time of 0 is X's CurrentTime, not a real stamp, and in m_serverTime it means none seen
    // yet. Older stamps are ignored, so the time does not run backwards.
    if (time != 0 && (m_serverTime == 0 || timeIsLater(time, m_serverTime)))
        m_serverTime = time;
}

void X11EventConnection::handleEvent(const void *rawEvent)
{
    const auto *event = static_cast<const xcb_generic_event_t *>(rawEvent);
    // The top bit only marks events sent by another client's SendEvent; the lower seven hold the
    // type.
    const quint8 type = event->response_type & 0x7f;
    // The server assigns extension event numbers at run time, hence the offset from the first
    // event.
    if (type == m_xfixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
        const auto *notify = static_cast<const xcb_xfixes_selection_notify_event_t *>(rawEvent);
        if (notify->selection != m_clipboardAtom)
            return;
        updateServerTime(notify->timestamp);
        const bool ownWindow = isApplicationWindow(notify->owner);
        const bool ownerGone = notify->subtype != XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER;
        if (ownerGone && m_ownsClipboard) {
            // Our own owner window went away (the application is closing): nothing to count.
            m_owner = 0;
            m_ownsClipboard = false;
            return;
        }
        m_owner = ownerGone ? 0 : notify->owner;
        // Changes by Qt's own connection are not counted here; raiseChangeCount() is the step for
        // those.
        if (ownWindow) {
            m_ownsClipboard = true;
            return;
        }
        m_ownsClipboard = false;
        // Owner and count are set before the observer runs. From 4, a foreign client taking the
        // selection gives 5; if its window is then destroyed, the count becomes 6 with owner 0 and
        // ownerGone set.
        ++m_changeCount;
        if (onForeignSelectionChange)
            onForeignSelectionChange({m_changeCount, m_owner, notify->selection_timestamp, ownerGone});
        return;
    }
    if (type == XCB_PROPERTY_NOTIFY) {
        const auto *notify = static_cast<const xcb_property_notify_event_t *>(rawEvent);
        updateServerTime(notify->time);
        // Changes on m_window or to other root properties serve only to refresh the server time
        // above.
        if (notify->window == m_root && notify->atom == m_activeWindowAtom && onActiveWindowChanged)
            onActiveWindowChanged();
    }
}

} // namespace vanto
