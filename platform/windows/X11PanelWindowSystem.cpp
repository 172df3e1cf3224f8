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
                         "_NET_WM_DESKTOP", "_NET_ACTIVE_WINDOW"});
        m_atoms = {connection, found.value(0), found.value(1), found.value(2), found.value(3),
                   found.value(4), found.value(5)};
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
        X11WindowManagerCheck::discard(*m_question);
        if (m_focusQuestion)
            xcb_discard_reply(m_question->connection, m_focusQuestion->sequence);
    }
    m_question.reset();
    m_focusQuestion.reset();
}

bool X11PanelWindowSystem::windowManagerRuns(xcb_connection_t *connection)
{
    if (m_question && m_question->connection == connection) {
        const X11WindowManagerCheck::Question question = *m_question;
        m_question.reset();
        const bool runs = m_windowManager.answer(question);
        // Who had the focus matters only where nobody else will hand it back.
        if (m_focusQuestion) {
            if (runs) {
                xcb_discard_reply(connection, m_focusQuestion->sequence);
            } else {
                X11Reply<xcb_get_input_focus_reply_t> focus(
                    xcb_get_input_focus_reply(connection, *m_focusQuestion, nullptr));
                m_focusBefore = focus ? focus->focus : xcb_window_t(XCB_WINDOW_NONE);
            }
            m_focusQuestion.reset();
        }
        return runs;
    }
    forgetWindowManagerQuestion();
    return m_windowManager.runs(connection, X11Connection::rootWindow(connection));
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
    // Asked now, answered before the map.
    forgetWindowManagerQuestion();
    m_question = m_windowManager.ask(connection, X11Connection::rootWindow(connection));
    m_focusQuestion = xcb_get_input_focus(connection);
    m_focusBefore = XCB_WINDOW_NONE;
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
        // Qt sent on this connection before makes it. Nobody gives it back either: the window
        // that had it before the map is kept for the hiding.
        if (m_focusBefore == id || m_focusBefore == XCB_INPUT_FOCUS_POINTER_ROOT
            || m_focusBefore == X11Connection::rootWindow(connection))
            m_focusBefore = XCB_WINDOW_NONE;
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, id, userTime ? userTime : XCB_CURRENT_TIME);
    }
    xcb_flush(connection);
}

void X11PanelWindowSystem::returnKeyboard(QWidget &window)
{
    const xcb_window_t before = m_focusBefore;
    m_focusBefore = XCB_WINDOW_NONE;
    xcb_connection_t *connection = applicationConnection();
    if (!connection || before == XCB_WINDOW_NONE || !window.isVisible())
        return;
    const auto id = xcb_window_t(window.winId());
    // Only while the panel has the keyboard, and the window is still there to take it.
    const auto focusCookie = xcb_get_input_focus(connection);
    const auto attributesCookie = xcb_get_window_attributes(connection, before);
    X11Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(connection, focusCookie, nullptr));
    xcb_generic_error_t *error = nullptr;
    X11Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, attributesCookie, &error));
    std::free(error);
    if (!focus || focus->focus != id || !attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return;
    if (windowManagerRuns(connection))
        return;
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, before, XCB_CURRENT_TIME);
    xcb_flush(connection);
}

} // namespace vanto
