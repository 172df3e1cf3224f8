/*
 * Settles which process is the running copy on an X display by taking a selection there, over an X
 * connection separate from Qt's. A claim passes the optional bus first, then opens the connection
 * and fetches a server time, and then looks at the selection under a server grab. A process that
 * wins keeps the connection, and a socket notifier drives drain(), which turns client messages
 * into show requests. A process that finds an owner sends its request, if any, and disconnects.
 * The window, atoms and time belong to one connection and are set up anew with the next.
 */
#include "platform/session/X11SelectionSingleInstance.h"

#include "platform/x11/X11Connection.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace vanto {

namespace {

Q_LOGGING_CATEGORY(lcSelectionInstance, "vanto.instance")

// Tries of the claim when the owner seen ends before it could be handed the request.
constexpr int claimAttempts = 3;

// Qt sends its queued X requests when events of its own connection come in: the panel opened
// from a request seen on our connection would otherwise wait for the next such event.
void flushApplicationRequests()
{
    // Both checks are needed: there may be no application object yet, and on a platform other than
    // X11 the native interface is null.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection())
        xcb_flush(x11->connection());
}

} // namespace

X11SelectionSingleInstance::X11SelectionSingleInstance(SingleInstance *bus, const QByteArray &displayName,
                                                       QObject *parent)
    : SingleInstance(parent)
    , m_bus(bus)
    , m_displayName(displayName)
{
}

X11SelectionSingleInstance::~X11SelectionSingleInstance()
{
    disconnectFromDisplay();
}

bool X11SelectionSingleInstance::claimOrForward(bool show)
{
    // A repeated claim by the owner ends here, so neither the bus nor the selection is asked
    // again.
    if (m_ownsSelection)
        return true;
    if (m_bus) {
        if (!m_bus->claimOrForward(show))
            return false;
        // claimOrForward() can run again after a claim that took no selection; a second connect()
        // would then deliver each bus request twice.
        if (!m_forwardingBusRequests) {
            m_forwardingBusRequests = true;
            connect(m_bus.data(), &SingleInstance::showRequested, this, [this] { requestShow(); });
        }
    }
    if (!connectToDisplay()) {
        qCWarning(lcSelectionInstance) << "cannot reach the display; running without its single-instance check";
        // Success here does not mean ownership: ownsSelection() stays false, and a later call
        // tries the display again.
        return true;
    }
    for (int attempt = 0; attempt < claimAttempts; ++attempt) {
        switch (takeOrForward(show)) {
        case Outcome::owned:
            // Set before drain() runs, because drain() acts on a lost selection only while this is
            // true.
            m_ownsSelection = true;
            m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection),
                                                           QSocketNotifier::Read);
            connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { drain(); });
            // Events read while waiting for replies wake no notifier.
            drain();
            return true;
        case Outcome::forwarded:
            disconnectFromDisplay();
            return false;
        case Outcome::undecided:
            break;
        }
    }
    // The selection changed hands at every look: better a second copy than none.
    qCWarning(lcSelectionInstance) << "cannot settle the display's single-instance selection" << m_selectionName;
    disconnectFromDisplay();
    return true;
}

bool X11SelectionSingleInstance::connectToDisplay()
{
    // A connection that is still open is reused with its window, atoms and timestamp.
    if (m_connection)
        return true;
    int screenNumber = 0;
    m_connection = X11Connection::connect(m_displayName.isEmpty() ? qgetenv("DISPLAY") : m_displayName, &screenNumber);
    if (!m_connection)
        return false;
    m_root = X11Connection::rootWindow(m_connection, screenNumber);
    // The screen number comes from the display name: screen 1 gives "_NIMBRA_VANTO_S1", so two
    // screens of one display have separate owners.
    m_selectionName = "_NIMBRA_VANTO_S" + QByteArray::number(screenNumber);
    const QList<quint32> atoms = X11Connection::atoms(m_connection, {m_selectionName, showMessageName});
    if (!m_root || atoms.size() != 2 || !atoms.at(0) || !atoms.at(1)) {
        disconnectFromDisplay();
        return false;
    }
    m_selection = atoms.at(0);
    m_showMessage = atoms.at(1);

    // Never mapped: it only owns the selection and receives the requests.
    m_window = xcb_generate_id(m_connection);
    // The values follow the order of the mask bits, override-redirect first. Without the
    // property-change mask, fetchTimestamp() would wait for an event that never comes.
    const quint32 values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    static const char title[] = "Nimbra Vanto";
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof title - 1, title);
    if (!fetchTimestamp()) {
        disconnectFromDisplay();
        return false;
    }
    return true;
}

void X11SelectionSingleInstance::disconnectFromDisplay()
{
    // The notifier goes first, while its descriptor is still open: xcb_disconnect() closes it, and
    // the number could then be reused.
    m_notifier.reset();
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
    m_window = 0;
    m_ownsSelection = false;
}

bool X11SelectionSingleInstance::fetchTimestamp()
{
    // An empty append changes nothing but brings a PropertyNotify with the server's time.
    xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_window, m_selection, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(m_connection);
    // Blocks until the event comes; null means the connection broke. The property is not compared,
    // so the event from setting the window's title may match first. Its time serves as well, and
    // the append's own event is later dropped by drain().
    while (xcb_generic_event_t *event = xcb_wait_for_event(m_connection)) {
        const bool found = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
            && reinterpret_cast<const xcb_property_notify_event_t *>(event)->window == m_window;
        if (found)
            m_timestamp = reinterpret_cast<const xcb_property_notify_event_t *>(event)->time;
        std::free(event);
        if (found)
            return true;
    }
    return false;
}

X11SelectionSingleInstance::Outcome X11SelectionSingleInstance::takeOrForward(bool show)
{
    xcb_connection_t *c = m_connection;
    // Other clients' requests wait while the grab lasts, so each path below must ungrab before it
    // returns.
    xcb_grab_server(c);
    X11Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_selection), nullptr));
    if (!owner) {
        xcb_ungrab_server(c);
        xcb_flush(c);
        return Outcome::undecided;
    }
    if (owner->owner == XCB_NONE) {
        xcb_set_selection_owner(c, m_window, m_selection, m_timestamp);
        // The server ignores a claim whose time is older than the selection's last change and
        // reports no error, so only asking for the owner again shows whether it worked.
        X11Reply<xcb_get_selection_owner_reply_t> now(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_selection), nullptr));
        xcb_ungrab_server(c);
        xcb_flush(c);
        return now && now->owner == m_window ? Outcome::owned : Outcome::undecided;
    }
    bool delivered = true;
    // With no show request nothing is sent, and finding an owner is enough to count as forwarded.
    if (show) {
        xcb_client_message_event_t message;
        std::memset(&message, 0, sizeof message);
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = owner->owner;
        message.type = m_showMessage;
        message.data.data32[0] = m_timestamp;
        // No event mask: the event goes to the client that created the window.
        xcb_generic_error_t *error = xcb_request_check(
            c, xcb_send_event_checked(c, false, owner->owner, XCB_EVENT_MASK_NO_EVENT,
                                      reinterpret_cast<const char *>(&message)));
        // An error, such as the owner's window being gone, makes the outcome undecided, and
        // claimOrForward() looks at the selection again.
        delivered = error == nullptr;
        std::free(error);
    }
    xcb_ungrab_server(c);
    // The round trip makes sure the message is with the server before this process ends.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return delivered ? Outcome::forwarded : Outcome::undecided;
}

void X11SelectionSingleInstance::drain()
{
    if (!m_connection)
        return;
    int showRequests = 0;
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        // The top bit marks events sent by another client, as the show message is: 161 & 0x7f
        // gives 33, XCB_CLIENT_MESSAGE.
        switch (event->response_type & 0x7f) {
        case XCB_CLIENT_MESSAGE: {
            // Any client can send one; it can only ask for the panel.
            const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
            if (message->window == m_window && message->type == m_showMessage && message->format == 32)
                ++showRequests;
            break;
        }
        case XCB_SELECTION_CLEAR: {
            const auto *clear = reinterpret_cast<const xcb_selection_clear_event_t *>(event);
            // The event's owner field names the window that lost the selection, hence the
            // comparison with our own.
            if (clear->selection == m_selection && clear->owner == m_window && m_ownsSelection) {
                m_ownsSelection = false;
                qCWarning(lcSelectionInstance) << "another client took" << m_selectionName;
            }
            break;
        }
        case XCB_SELECTION_REQUEST:
            refuseConversion(event);
            break;
        default:
            break;
        }
        std::free(event);
    }
    // Sends the refusals that refuseConversion() only queued.
    xcb_flush(m_connection);
    // A broken connection's descriptor can stay readable, which would wake the notifier again and
    // again.
    if (xcb_connection_has_error(m_connection) && m_notifier)
        m_notifier->setEnabled(false);
    // Emitted only after the queue is empty and the events are freed, since receivers may run
    // inside requestShow(). Three messages give three signals once someone listens, but a single
    // pending request before that.
    for (int i = 0; i < showRequests; ++i)
        requestShow();
    if (showRequests > 0)
        flushApplicationRequests();
}

void X11SelectionSingleInstance::refuseConversion(const void *event)
{
    // The selection holds no data: a client that asks for some is told so instead of waiting.
    const auto *request = static_cast<const xcb_selection_request_event_t *>(event);
    xcb_selection_notify_event_t reply;
    std::memset(&reply, 0, sizeof reply);
    reply.response_type = XCB_SELECTION_NOTIFY;
    reply.time = request->time;
    reply.requestor = request->requestor;
    reply.selection = request->selection;
    reply.target = request->target;
    // No property in the answer is how a selection owner says that the conversion was refused.
    reply.property = XCB_NONE;
    xcb_send_event(m_connection, false, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&reply));
}

} // namespace vanto
