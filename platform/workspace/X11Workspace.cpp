#include "platform/workspace/X11Workspace.h"

#include "platform/workspace/X11ClientProcess.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11EventConnection.h"

#include <QFile>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace vanto {

namespace {

using PropertyReply = X11Reply<xcb_get_property_reply_t>;

constexpr quint32 maximumTextUnits = 1024; // 4 KiB is plenty for a class or an id

QByteArray propertyBytes(const PropertyReply &reply)
{
    if (!reply || reply->type == XCB_NONE || reply->format != 8)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

// What names a window's application: its class and declared ids.
QByteArray identity(const PropertyReply &wmClass, const PropertyReply &gtk, const PropertyReply &kde)
{
    return propertyBytes(wmClass) + '\n' + propertyBytes(gtk) + '\n' + propertyBytes(kde);
}

std::optional<quint32> propertyCardinal(const PropertyReply &reply)
{
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    quint32 value = 0;
    std::memcpy(&value, xcb_get_property_value(reply.get()), sizeof value);
    return value;
}

} // namespace

X11Workspace::X11Workspace(X11EventConnection *connection, std::unique_ptr<WorkspaceDesktopEntries> entries)
    : m_connection(connection && connection->isValid() ? connection : nullptr)
    , m_entries(entries ? std::move(entries) : std::make_unique<WorkspaceDesktopEntries>())
{
    if (!m_connection)
        return;
    m_connection->onActiveWindowChanged = [this] { handleActiveWindowChanged(); };
    const quint32 window = activeWindow();
    if (window)
        m_lastActivated = applicationForWindow(window);
}

X11Workspace::~X11Workspace()
{
    if (m_connection)
        m_connection->onActiveWindowChanged = nullptr;
}

X11Workspace &X11Workspace::shared()
{
    // Never destroyed, like the event connection it listens on.
    static X11Workspace *instance = new X11Workspace(X11EventConnection::shared());
    return *instance;
}

quint32 X11Workspace::activeWindow()
{
    xcb_connection_t *c = m_connection->connection();
    PropertyReply reply(xcb_get_property_reply(
        c,
        xcb_get_property(c, false, m_connection->rootWindow(), m_connection->atom("_NET_ACTIVE_WINDOW"),
                         XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    return propertyCardinal(reply).value_or(0);
}

QStringList X11Workspace::desktopEntryCategories(const RunningApplication &application)
{
    if (!application.bundleIdentifier || application.bundleIdentifier->isEmpty())
        return {};
    const std::optional<WorkspaceDesktopEntries::Entry> entry = m_entries->entry(*application.bundleIdentifier);
    return entry ? entry->categories : QStringList();
}

std::optional<Workspace::Program> X11Workspace::program(const RunningApplication &application)
{
    if (application.processIdentifier <= 0)
        return std::nullopt;
    // The kernel's link names the file the process runs, every link on the way followed.
    QString path = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(application.processIdentifier));
    if (path.isEmpty())
        return std::nullopt;
    const QLatin1String deleted(" (deleted)");
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    const std::optional<WorkspaceDesktopEntries::Entry> entry = m_entries->entryForProgram(path);
    return Program{path, entry ? entry->categories : QStringList()};
}

std::optional<RunningApplication> X11Workspace::applicationForWindow(quint32 window)
{
    if (!m_connection || window == 0)
        return std::nullopt;
    m_connection->scheduleEventHandling();
    return readApplication(window);
}

std::optional<RunningApplication> X11Workspace::readApplication(quint32 window)
{
    if (window == 0)
        return std::nullopt;
    xcb_connection_t *c = m_connection->connection();
    // All requests first, then the replies: one round trip.
    auto pid = xcb_get_property(c, false, window, m_connection->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1);
    auto gtk = xcb_get_property(c, false, window, m_connection->atom("_GTK_APPLICATION_ID"),
                                XCB_GET_PROPERTY_TYPE_ANY, 0, maximumTextUnits);
    auto kde = xcb_get_property(c, false, window, m_connection->atom("_KDE_NET_WM_DESKTOP_FILE"),
                                XCB_GET_PROPERTY_TYPE_ANY, 0, maximumTextUnits);
    auto wmClass = xcb_get_property(c, false, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, maximumTextUnits);
    const X11ClientProcess::Pending client = X11ClientProcess::request(c, window);
    xcb_generic_error_t *pidError = nullptr;
    PropertyReply pidReply(xcb_get_property_reply(c, pid, &pidError));
    const bool gone = pidError && pidError->error_code == XCB_WINDOW;
    free(pidError);
    PropertyReply gtkReply(xcb_get_property_reply(c, gtk, nullptr));
    PropertyReply kdeReply(xcb_get_property_reply(c, kde, nullptr));
    PropertyReply classReply(xcb_get_property_reply(c, wmClass, nullptr));
    const qint64 clientProcess = X11ClientProcess::reply(c, client);
    // A window manager may still name a window that is gone (openbox does once the last window
    // closed); its id may by now belong to another client.
    if (gone) {
        if (m_remembered && m_remembered->window == window)
            m_remembered.reset();
        return std::nullopt;
    }

    WorkspaceDesktopEntries::WindowProperties properties;
    properties.windowId = window;
    // The window's word first: the process behind its X connection may be a sandbox's proxy.
    properties.processIdentifier = propertyCardinal(pidReply).value_or(0);
    if (properties.processIdentifier == 0)
        properties.processIdentifier = clientProcess;
    properties.gtkApplicationId = QString::fromUtf8(propertyBytes(gtkReply));
    properties.kdeDesktopFile = QString::fromUtf8(propertyBytes(kdeReply));
    const QList<QByteArray> classParts = propertyBytes(classReply).split('\0');
    if (!classParts.isEmpty())
        properties.instanceName = QString::fromLocal8Bit(classParts.value(0));
    if (classParts.size() > 1)
        properties.className = QString::fromLocal8Bit(classParts.value(1));
    // Qt leaves the desktop-file properties unset; our own windows carry the application's id.
    if (properties.gtkApplicationId.isEmpty() && properties.kdeDesktopFile.isEmpty()
        && m_connection->isApplicationWindow(window))
        properties.kdeDesktopFile = QGuiApplication::desktopFileName();
    std::optional<RunningApplication> application = m_entries->application(properties);
    const std::optional<quint32> pidProperty = propertyCardinal(pidReply);
    m_remembered = RememberedWindow{window, pidProperty, pidProperty ? 0 : clientProcess, application,
                                    identity(classReply, gtkReply, kdeReply)};
    return application;
}

std::optional<RunningApplication> X11Workspace::frontmostApplication()
{
    if (!m_connection)
        return std::nullopt;
    m_connection->scheduleEventHandling();
    xcb_connection_t *c = m_connection->connection();
    // The active window, and with it whether the window last read still exists and names the
    // same process: when it is still the active one, its read stands. One round trip.
    auto activeCookie = xcb_get_property(c, false, m_connection->rootWindow(), m_connection->atom("_NET_ACTIVE_WINDOW"),
                                         XCB_ATOM_WINDOW, 0, 1);
    const std::optional<RememberedWindow> remembered = m_remembered;
    std::optional<xcb_get_property_cookie_t> pidCookie;
    xcb_get_property_cookie_t identityCookies[3] = {};
    X11ClientProcess::Pending client;
    if (remembered) {
        pidCookie = xcb_get_property(c, false, remembered->window, m_connection->atom("_NET_WM_PID"),
                                     XCB_ATOM_CARDINAL, 0, 1);
        identityCookies[0] = xcb_get_property(c, false, remembered->window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0,
                                              maximumTextUnits);
        identityCookies[1] = xcb_get_property(c, false, remembered->window, m_connection->atom("_GTK_APPLICATION_ID"),
                                              XCB_GET_PROPERTY_TYPE_ANY, 0, maximumTextUnits);
        identityCookies[2] = xcb_get_property(c, false, remembered->window,
                                              m_connection->atom("_KDE_NET_WM_DESKTOP_FILE"),
                                              XCB_GET_PROPERTY_TYPE_ANY, 0, maximumTextUnits);
        if (!remembered->pidProperty)
            client = X11ClientProcess::request(c, remembered->window);
    }
    const quint32 active = propertyCardinal(PropertyReply(xcb_get_property_reply(c, activeCookie, nullptr))).value_or(0);
    bool holds = false;
    if (remembered) {
        xcb_generic_error_t *error = nullptr;
        PropertyReply pidReply(xcb_get_property_reply(c, *pidCookie, &error));
        const bool exists = !error;
        free(error);
        // Asked only of a window that existed when it was read: a gone one's answer is not used.
        const qint64 clientProcess = remembered->pidProperty ? 0 : X11ClientProcess::reply(c, client);
        PropertyReply classReply(xcb_get_property_reply(c, identityCookies[0], nullptr));
        PropertyReply gtkReply(xcb_get_property_reply(c, identityCookies[1], nullptr));
        PropertyReply kdeReply(xcb_get_property_reply(c, identityCookies[2], nullptr));
        holds = exists && propertyCardinal(pidReply) == remembered->pidProperty
            && clientProcess == remembered->clientProcess
            && identity(classReply, gtkReply, kdeReply) == remembered->identity;
        if (!holds)
            m_remembered.reset();
    }
    if (active != 0 && holds && active == remembered->window)
        return remembered->application;
    if (active == 0 && !hasWindowManager())
        return readApplication(focusedTopLevelWindow());
    return readApplication(active);
}

quint32 X11Workspace::focusedTopLevelWindow()
{
    xcb_connection_t *c = m_connection->connection();
    X11Reply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    quint32 window = focus ? focus->focus : XCB_NONE;
    // None and PointerRoot name no window; otherwise climb to the root's child.
    while (window != XCB_NONE && window != XCB_INPUT_FOCUS_POINTER_ROOT && window != m_connection->rootWindow()) {
        X11Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        if (!tree)
            return 0;
        if (tree->parent == m_connection->rootWindow())
            return window;
        window = tree->parent;
    }
    return 0;
}

bool X11Workspace::isUsableWindow(quint32 window, bool mustBeViewable)
{
    if (window == 0)
        return false;
    xcb_connection_t *c = m_connection->connection();
    X11Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return attributes && (!mustBeViewable || attributes->map_state == XCB_MAP_STATE_VIEWABLE);
}

void X11Workspace::handleActiveWindowChanged()
{
    const quint32 window = activeWindow();
    if (window == 0)
        return;
    std::optional<RunningApplication> application = applicationForWindow(window);
    if (!application)
        return;
    // Another window of the same application is no activation.
    if (m_lastActivated && m_lastActivated->bundleIdentifier == application->bundleIdentifier
        && m_lastActivated->processIdentifier == application->processIdentifier)
        return;
    m_lastActivated = application;
    notifyActivation(*application);
}

QList<quint32> X11Workspace::clientWindows()
{
    xcb_connection_t *c = m_connection->connection();
    QList<quint32> windows;
    PropertyReply list(xcb_get_property_reply(
        c,
        xcb_get_property(c, false, m_connection->rootWindow(), m_connection->atom("_NET_CLIENT_LIST"),
                         XCB_ATOM_WINDOW, 0, 16384),
        nullptr));
    if (list && list->format == 32 && xcb_get_property_value_length(list.get()) > 0) {
        const int count = xcb_get_property_value_length(list.get()) / 4;
        const auto *values = static_cast<const quint32 *>(xcb_get_property_value(list.get()));
        for (int i = 0; i < count; ++i)
            windows << values[i];
        return windows;
    }
    // Without a window manager the clients are the root's children.
    X11Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, m_connection->rootWindow()), nullptr));
    if (tree) {
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
            windows << children[i];
    }
    return windows;
}

QList<quint32> X11Workspace::windowsOfProcess(qint64 processIdentifier)
{
    xcb_connection_t *c = m_connection->connection();
    const quint32 pidAtom = m_connection->atom("_NET_WM_PID");
    const QList<quint32> windows = clientWindows();
    QList<xcb_get_property_cookie_t> cookies;
    for (quint32 window : windows)
        cookies << xcb_get_property(c, false, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1);
    QList<std::optional<quint32>> named;
    QList<bool> exists;
    for (const xcb_get_property_cookie_t &cookie : std::as_const(cookies)) {
        xcb_generic_error_t *error = nullptr;
        named << propertyCardinal(PropertyReply(xcb_get_property_reply(c, cookie, &error)));
        exists << !error;
        free(error);
    }
    // A window that names no process belongs to the process of its X client. Only a window
    // that exists: the id of one that is gone may belong to another client by now.
    QList<X11ClientProcess::Pending> clients;
    for (int i = 0; i < windows.size(); ++i)
        clients << (named[i] || !exists[i] ? X11ClientProcess::Pending{} : X11ClientProcess::request(c, windows[i]));
    // The lists run from the oldest (or lowest) to the newest.
    QList<quint32> matches;
    for (int i = 0; i < windows.size(); ++i) {
        const qint64 process = named[i] ? qint64(*named[i]) : X11ClientProcess::reply(c, clients[i]);
        if (process == processIdentifier)
            matches.prepend(windows[i]);
    }
    // Without a window manager the root's children include unmapped helper windows, which
    // cannot take the focus.
    if (!hasWindowManager())
        matches.removeIf([this](quint32 window) { return !isUsableWindow(window, true); });
    return matches;
}

std::optional<RunningApplication> X11Workspace::runningApplication(qint64 processIdentifier)
{
    if (!m_connection || processIdentifier <= 0)
        return std::nullopt;
    m_connection->scheduleEventHandling();
    const QList<quint32> windows = windowsOfProcess(processIdentifier);
    if (windows.isEmpty())
        return std::nullopt;
    return applicationForWindow(windows.first());
}

bool X11Workspace::isTerminated(const RunningApplication &application)
{
    if (application.processIdentifier > 0)
        return ::kill(pid_t(application.processIdentifier), 0) != 0 && errno == ESRCH;
    if (application.windowId == 0 || !m_connection)
        return false;
    m_connection->scheduleEventHandling();
    // Without a process id, the application lives as long as its window.
    return !isUsableWindow(quint32(application.windowId), false);
}

std::optional<RunningApplication> X11Workspace::clipboardOwnerApplication()
{
    if (!m_connection)
        return std::nullopt;
    m_connection->scheduleEventHandling();
    xcb_connection_t *c = m_connection->connection();
    X11Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_connection->atom("CLIPBOARD")), nullptr));
    if (!owner || owner->owner == XCB_NONE)
        return std::nullopt;
    std::optional<RunningApplication> application = applicationForWindow(owner->owner);
    if (application && application->bundleIdentifier)
        return application;
    if (!application || application->processIdentifier <= 0)
        return std::nullopt;
    // Toolkits own the selection with a hidden window that names nothing: the application is
    // that of a window of the same process.
    for (quint32 window : windowsOfProcess(application->processIdentifier)) {
        std::optional<RunningApplication> named = applicationForWindow(window);
        if (named && named->bundleIdentifier)
            return named;
    }
    return std::nullopt;
}

bool X11Workspace::hasWindowManager()
{
    return m_windowManager.runs(m_connection->connection(), m_connection->rootWindow());
}

bool X11Workspace::activate(const RunningApplication &application)
{
    if (!m_connection)
        return false;
    // No poll drains this connection: an owner change read while waiting for these replies is
    // handled from the event loop.
    m_connection->scheduleEventHandling();
    const bool managed = hasWindowManager();
    // The recorded window, and only while it exists: a process id may be shared by every
    // application of a sandbox. Without one recorded, the process's most recent window of the
    // same application.
    quint32 window = 0;
    if (application.windowId != 0) {
        if (isUsableWindow(quint32(application.windowId), !managed))
            window = quint32(application.windowId);
    } else if (application.processIdentifier > 0) {
        m_connection->scheduleEventHandling();
        for (quint32 candidate : windowsOfProcess(application.processIdentifier)) {
            const std::optional<RunningApplication> running = applicationForWindow(candidate);
            if (running && running->bundleIdentifier == application.bundleIdentifier) {
                window = candidate;
                break;
            }
        }
    }
    if (window == 0)
        return false;
    m_connection->sync();
    m_connection->scheduleEventHandling();
    xcb_connection_t *c = m_connection->connection();
    if (managed) {
        xcb_client_message_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = m_connection->atom("_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 2; // as a pager would ask: no focus-stealing prevention
        event.data.data32[1] = m_connection->serverTime();
        event.data.data32[2] = activeWindow();
        xcb_send_event(c, false, m_connection->rootWindow(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
    } else {
        const quint32 above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window, m_connection->serverTime());
    }
    xcb_flush(c);
    return true;
}

} // namespace vanto
