#include "platform/windows/X11PanelWindowSystem.h"

#include "platform/x11/X11Connection.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

namespace vanto {

namespace {

xcb_connection_t *applicationConnection()
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// A window manager that follows the extended hints names its check window on the root window.
xcb_get_property_cookie_t askForCheckWindow(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t supportingCheck)
{
    return xcb_get_property(connection, 0, window, supportingCheck, XCB_ATOM_WINDOW, 0, 1);
}

// The window a _NET_SUPPORTING_WM_CHECK answer names; none for no answer or a bad window.
xcb_window_t checkWindowNamed(xcb_connection_t *connection, xcb_get_property_cookie_t cookie)
{
    xcb_generic_error_t *error = nullptr;
    X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, &error));
    std::free(error);
    if (!reply || reply->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(reply.get()) != 4)
        return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
}

// Lives as the window's child, so that it ends with the window.
class FocusWatcher : public QObject, public QAbstractNativeEventFilter {
public:
    FocusWatcher(QWidget &window, std::function<void()> gained)
        : QObject(&window)
        , m_window(&window)
        , m_gained(std::move(gained))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~FocusWatcher() override
    {
        if (QCoreApplication *application = QCoreApplication::instance())
            application->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t" || !m_window)
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_FOCUS_IN)
            return false;
        const auto *focus = static_cast<const xcb_focus_in_event_t *>(message);
        // The focus came from another window. Not: a grab's start or end (the hot key's, for
        // one), a move from a child of ours, the pointer's or the root's notices.
        const bool normal = focus->mode == XCB_NOTIFY_MODE_NORMAL || focus->mode == XCB_NOTIFY_MODE_WHILE_GRABBED;
        const bool fromElsewhere = focus->detail == XCB_NOTIFY_DETAIL_ANCESTOR || focus->detail == XCB_NOTIFY_DETAIL_VIRTUAL
            || focus->detail == XCB_NOTIFY_DETAIL_NONLINEAR || focus->detail == XCB_NOTIFY_DETAIL_NONLINEAR_VIRTUAL;
        if (normal && fromElsewhere && m_window->internalWinId() == focus->event)
            m_gained();
        return false; // Qt handles it as well
    }

private:
    QPointer<QWidget> m_window;
    std::function<void()> m_gained;
};

} // namespace

void X11PanelWindowSystem::watchFocus(QWidget &window, std::function<void()> gained)
{
    if (QCoreApplication::instance())
        new FocusWatcher(window, std::move(gained));
}

bool X11PanelWindowSystem::isPrimaryButtonDown() const
{
    xcb_connection_t *connection = applicationConnection();
    if (!connection)
        return false;
    X11Reply<xcb_query_pointer_reply_t> reply(xcb_query_pointer_reply(
        connection, xcb_query_pointer(connection, X11Connection::rootWindow(connection)), nullptr));
    return reply && (reply->mask & XCB_BUTTON_MASK_1);
}

const X11PanelWindowSystem::Atoms &X11PanelWindowSystem::atomsOf(xcb_connection_t *connection)
{
    // Interned once, in one round trip: after the map each one would wait for the window manager.
    if (m_atoms.connection != connection) {
        const QList<quint32> found = X11Connection::atoms(
            connection, {"_NET_WM_STATE", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                         "_NET_WM_DESKTOP", "_NET_SUPPORTING_WM_CHECK", "_NET_ACTIVE_WINDOW"});
        m_atoms = {connection, found.value(0), found.value(1), found.value(2), found.value(3),
                   found.value(4), found.value(5), found.value(6)};
    }
    return m_atoms;
}

X11PanelWindowSystem::~X11PanelWindowSystem()
{
    forgetWindowManagerQuestion();
}

void X11PanelWindowSystem::forgetWindowManagerQuestion()
{
    if (m_question && m_question->connection == applicationConnection()) {
        xcb_discard_reply(m_question->connection, m_question->root.sequence);
        if (m_question->checkWindow != XCB_WINDOW_NONE)
            xcb_discard_reply(m_question->connection, m_question->check.sequence);
    }
    m_question.reset();
}

bool X11PanelWindowSystem::windowManagerRuns(xcb_connection_t *connection)
{
    const Atoms &atoms = atomsOf(connection);
    WindowManagerQuestion question;
    if (m_question && m_question->connection == connection) {
        question = *m_question;
        m_question.reset();
    } else {
        forgetWindowManagerQuestion();
        question = {connection, askForCheckWindow(connection, X11Connection::rootWindow(connection), atoms.supportingCheck)};
    }
    const xcb_window_t named = checkWindowNamed(connection, question.root);
    bool runs = false;
    if (named != XCB_WINDOW_NONE) {
        // A window manager that died leaves its check window named on the root: it runs only
        // while that window exists and names itself. The window named at the last opening was
        // asked about before the map; a new one is asked now.
        if (question.checkWindow == named) {
            runs = checkWindowNamed(connection, question.check) == named;
        } else {
            if (question.checkWindow != XCB_WINDOW_NONE)
                xcb_discard_reply(connection, question.check.sequence);
            runs = checkWindowNamed(connection, askForCheckWindow(connection, named, atoms.supportingCheck)) == named;
        }
    } else if (question.checkWindow != XCB_WINDOW_NONE) {
        xcb_discard_reply(connection, question.check.sequence);
    }
    m_lastCheckWindow = runs ? named : xcb_window_t(XCB_WINDOW_NONE);
    return runs;
}

void X11PanelWindowSystem::preparePanel(QWidget &window)
{
    xcb_connection_t *connection = applicationConnection();
    if (!connection || window.isVisible())
        return;
    const auto id = xcb_window_t(window.winId());
    // The window manager drops _NET_WM_STATE when a window is withdrawn, so it is set before
    // every mapping. Qt merges its own states into what it finds there when it maps, so nothing
    // need be read back first: every round trip here waits in line before the map.
    const Atoms &atoms = atomsOf(connection);
    const std::uint32_t states[] = {atoms.above, atoms.skipTaskbar, atoms.skipPager};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atoms.state, XCB_ATOM_ATOM, 32, 3, states);
    const std::uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atoms.desktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    // Asked now, answered before the map: read after it, the answer would wait for the window
    // manager, which holds the server while it takes the new window in.
    forgetWindowManagerQuestion();
    WindowManagerQuestion question{connection,
                                   askForCheckWindow(connection, X11Connection::rootWindow(connection), atoms.supportingCheck)};
    if (m_lastCheckWindow != XCB_WINDOW_NONE) {
        question.checkWindow = m_lastCheckWindow;
        question.check = askForCheckWindow(connection, m_lastCheckWindow, atoms.supportingCheck);
    }
    m_question = question;
    xcb_flush(connection);
}

void X11PanelWindowSystem::takeKeyboard(QWidget &window, std::uint32_t userTime)
{
    xcb_connection_t *connection = applicationConnection();
    if (!connection) {
        window.activateWindow();
        return;
    }
    const auto id = xcb_window_t(window.winId());
    const Atoms &atoms = atomsOf(connection);
    if (windowManagerRuns(connection)) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = atoms.activeWindow;
        event.data.data32[0] = 1; // an application's own request
        event.data.data32[1] = userTime;
        event.data.data32[2] = XCB_WINDOW_NONE;
        xcb_send_event(connection, 0, X11Connection::rootWindow(connection),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
    } else {
        // Nobody else manages the focus: ours once the window is viewable, which the map that
        // Qt sent on this connection before makes it.
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, id, userTime ? userTime : XCB_CURRENT_TIME);
    }
    xcb_flush(connection);
}

} // namespace vanto
