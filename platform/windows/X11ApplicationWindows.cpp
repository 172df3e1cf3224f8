#include "platform/windows/X11ApplicationWindows.h"

#include "platform/clipboard/X11EventConnection.h"
#include "platform/workspace/X11Workspace.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace vanto {

namespace {

struct FreeDeleter {
    void operator()(void *p) const { free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

constexpr quint32 keysymLowerV = 0x0076;
constexpr quint32 keysymUpperV = 0x0056;
// Where "v" sits on a US keyboard with the evdev key codes of every current X server.
constexpr quint8 usKeyCodeForV = 55;
constexpr int controlModifierIndex = 2; // Shift, Lock, Control, Mod1..Mod5

} // namespace

X11ApplicationWindows::X11ApplicationWindows(Workspace &workspace, const QByteArray &displayName)
    : m_workspace(workspace)
{
    int screen = 0;
    m_connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screen);
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screen && it.rem; ++i)
        xcb_screen_next(&it);
    m_root = it.data ? it.data->root : 0;
    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(m_connection, &xcb_test_id);
    m_hasXTest = xtest && xtest->present;
    m_pidAtom = atom("_NET_WM_PID");
}

X11ApplicationWindows::~X11ApplicationWindows()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

X11ApplicationWindows &X11ApplicationWindows::shared()
{
    // Lives as long as the workspace it asks, on the display of the clipboard layer.
    static auto *instance = [] {
        X11EventConnection *events = X11EventConnection::shared();
        return new X11ApplicationWindows(X11Workspace::shared(),
                                         events ? events->displayName() : qgetenv("DISPLAY"));
    }();
    return *instance;
}

quint32 X11ApplicationWindows::atom(const char *name)
{
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, std::strlen(name), name), nullptr));
    return reply ? reply->atom : 0;
}

std::optional<RunningApplication> X11ApplicationWindows::activeApplication()
{
    return m_workspace.frontmostApplication();
}

bool X11ApplicationWindows::isTerminated(const RunningApplication &application)
{
    if (application.processIdentifier > 0)
        return ::kill(pid_t(application.processIdentifier), 0) != 0 && errno == ESRCH;
    if (application.windowId == 0 || !m_connection)
        return false;
    // Without a process id, the application lives as long as its window.
    Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, xcb_window_t(application.windowId)), nullptr));
    return !attributes;
}

bool X11ApplicationWindows::activate(const RunningApplication &application)
{
    return m_workspace.activate(application);
}

void X11ApplicationWindows::hideApplication()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    // Widgets are hidden as widgets, so that they know they are hidden. The tray icon is a
    // window of ours embedded in the tray: it stays.
    QList<QWindow *> kept;
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QList<QPointer<QWidget>> widgets;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->inherits("QSystemTrayIconSys"))
                kept << widget->windowHandle();
            else
                widgets << widget;
        }
        for (const QPointer<QWidget> &widget : std::as_const(widgets)) {
            if (widget && widget->isVisible())
                widget->hide();
        }
    }
    QList<QPointer<QWindow>> windows;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (!kept.contains(window))
            windows << window;
    }
    for (const QPointer<QWindow> &window : std::as_const(windows)) {
        if (window && window->isVisible())
            window->hide();
    }
}

std::optional<QString> X11ApplicationWindows::ownBundleIdentifier()
{
    const QString name = QGuiApplication::desktopFileName();
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

qint64 X11ApplicationWindows::ownProcessIdentifier()
{
    return qint64(getpid());
}

quint8 X11ApplicationWindows::keyCodeForV()
{
    if (!m_connection)
        return 0;
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Reply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, count), nullptr));
    if (mapping && mapping->keysyms_per_keycode > 0) {
        const int perKey = mapping->keysyms_per_keycode;
        const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
        const int total = xcb_get_keyboard_mapping_keysyms_length(mapping.get());
        // The first group's columns first: they hold the layout in use.
        for (int column = 0; column < perKey; ++column) {
            for (int key = 0; key < count && key * perKey + column < total; ++key) {
                const xcb_keysym_t keysym = keysyms[key * perKey + column];
                if (keysym == keysymLowerV || keysym == keysymUpperV)
                    return quint8(setup->min_keycode + key);
            }
        }
    }
    if (usKeyCodeForV >= setup->min_keycode && usKeyCodeForV <= setup->max_keycode)
        return usKeyCodeForV;
    return 0;
}

qint64 X11ApplicationWindows::focusedProcess()
{
    Reply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    if (!focus)
        return 0;
    xcb_window_t window = focus->focus;
    // None and PointerRoot name no window.
    while (window != XCB_NONE && window != XCB_INPUT_FOCUS_POINTER_ROOT && window != m_root) {
        Reply<xcb_get_property_reply_t> pid(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        if (pid && pid->format == 32 && xcb_get_property_value_length(pid.get()) >= 4) {
            quint32 value = 0;
            std::memcpy(&value, xcb_get_property_value(pid.get()), sizeof value);
            return value;
        }
        // The focus may sit on a child of the application's top-level window.
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
        if (!tree)
            return 0;
        window = tree->parent;
    }
    return 0;
}

ApplicationWindows::KeyPress X11ApplicationWindows::postPasteKeystroke(const RunningApplication &application)
{
    if (!m_connection || !m_hasXTest || application.processIdentifier <= 0)
        return KeyPress::eventCreationFailed;
    const quint8 keyV = keyCodeForV();
    if (keyV == 0)
        return KeyPress::eventCreationFailed;

    // Under the grab no other client's request runs: the focus checked here is the focus the
    // key press meets.
    xcb_grab_server(m_connection);
    auto ungrab = [this] {
        xcb_ungrab_server(m_connection);
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    };
    if (focusedProcess() != application.processIdentifier) {
        ungrab();
        return KeyPress::focusMoved;
    }

    Reply<xcb_get_modifier_mapping_reply_t> modifiers(
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr));
    Reply<xcb_query_keymap_reply_t> keymap(
        xcb_query_keymap_reply(m_connection, xcb_query_keymap(m_connection), nullptr));
    quint8 control = 0;
    if (modifiers && keymap) {
        const int perModifier = modifiers->keycodes_per_modifier;
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(modifiers.get());
        auto isDown = [&](xcb_keycode_t code) { return (keymap->keys[code / 8] >> (code % 8)) & 1; };
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                const xcb_keycode_t code = codes[modifier * perModifier + i];
                if (code == 0)
                    continue;
                if (modifier == controlModifierIndex) {
                    if (!control)
                        control = code;
                } else if (isDown(code)) {
                    // The user's Shift of the hot key must not turn Ctrl+V into Ctrl+Shift+V.
                    // It is not pressed again afterwards.
                    xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
                }
            }
        }
    }
    if (!control) {
        ungrab();
        return KeyPress::eventCreationFailed;
    }
    xcb_test_fake_input(m_connection, XCB_KEY_PRESS, control, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(m_connection, XCB_KEY_PRESS, keyV, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, keyV, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, control, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    ungrab();
    return KeyPress::posted;
}

} // namespace vanto
