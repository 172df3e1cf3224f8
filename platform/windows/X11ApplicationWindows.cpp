#include "platform/windows/X11ApplicationWindows.h"

#include "platform/workspace/X11ClientProcess.h"
#include "platform/workspace/X11Workspace.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11EventConnection.h"

#include <QApplication>
#include <QGuiApplication>
#include <QList>
#include <QLoggingCategory>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <tuple>

#include <unistd.h>

namespace vanto {

namespace {

// Why a key press was not posted; off unless asked for ("vanto.windows.debug=true").
Q_LOGGING_CATEGORY(lcApplicationWindows, "vanto.windows", QtInfoMsg)

// Terminals by class or program, with the key that pastes the clipboard in each. xterm (lxterm,
// uxterm and koi8rxterm start it) has none by default.
struct KnownTerminal {
    const char *name;
    ApplicationWindows::PasteKey key;
};
constexpr KnownTerminal knownTerminals[] = {
    {"XTerm", ApplicationWindows::PasteKey::none},
    {"UXTerm", ApplicationWindows::PasteKey::none},
    {"KOI8RXTerm", ApplicationWindows::PasteKey::none},
    {"lxterm", ApplicationWindows::PasteKey::none},
    {"URxvt", ApplicationWindows::PasteKey::controlAltV},
    {"rxvt-unicode", ApplicationWindows::PasteKey::controlAltV},
    {"urxvtd", ApplicationWindows::PasteKey::controlAltV},
    {"Gnome-terminal", ApplicationWindows::PasteKey::controlShiftV},
    {"gnome-terminal-server", ApplicationWindows::PasteKey::controlShiftV},
    {"Xfce4-terminal", ApplicationWindows::PasteKey::controlShiftV},
    {"Lxterminal", ApplicationWindows::PasteKey::controlShiftV},
    {"Mate-terminal", ApplicationWindows::PasteKey::controlShiftV},
    {"Tilix", ApplicationWindows::PasteKey::controlShiftV},
    {"Terminator", ApplicationWindows::PasteKey::controlShiftV},
    {"Sakura", ApplicationWindows::PasteKey::controlShiftV},
    {"Guake", ApplicationWindows::PasteKey::controlShiftV},
    {"Tilda", ApplicationWindows::PasteKey::controlShiftV},
    {"Roxterm", ApplicationWindows::PasteKey::controlShiftV},
    {"konsole", ApplicationWindows::PasteKey::controlShiftV},
    {"qterminal", ApplicationWindows::PasteKey::controlShiftV},
    {"terminology", ApplicationWindows::PasteKey::controlShiftV},
    {"kitty", ApplicationWindows::PasteKey::controlShiftV},
    {"Alacritty", ApplicationWindows::PasteKey::controlShiftV},
    {"st-256color", ApplicationWindows::PasteKey::controlShiftV},
    {"st", ApplicationWindows::PasteKey::controlShiftV},
};

std::optional<ApplicationWindows::PasteKey> knownTerminalKey(const QString &name)
{
    for (const KnownTerminal &terminal : knownTerminals) {
        if (!name.isEmpty() && name.compare(QLatin1String(terminal.name), Qt::CaseInsensitive) == 0)
            return terminal.key;
    }
    return std::nullopt;
}

// Debian's name for the desktop's chosen terminal, whatever it is.
bool isTerminalAlternative(const QString &name)
{
    return name.compare(QLatin1String("x-terminal-emulator"), Qt::CaseInsensitive) == 0;
}

constexpr quint32 keysymLowerV = 0x0076;
constexpr quint32 keysymUpperV = 0x0056;
// Where "v" sits on a US keyboard with the evdev key codes of every current X server.
constexpr quint8 usKeyCodeForV = 55;
constexpr int shiftModifierIndex = 0; // Shift, Lock, Control, Mod1..Mod5
constexpr int controlModifierIndex = 2;
constexpr int altModifierIndex = 3;

} // namespace

X11ApplicationWindows::X11ApplicationWindows(Workspace &workspace, const QByteArray &displayName)
    : m_workspace(workspace)
{
    int screen = 0;
    m_connection = X11Connection::connect(displayName, &screen);
    if (!m_connection)
        return;
    m_root = X11Connection::rootWindow(m_connection, screen);
    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(m_connection, &xcb_test_id);
    m_hasXTest = xtest && xtest->present;
    m_pidAtom = X11Connection::atom(m_connection, "_NET_WM_PID");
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

std::optional<RunningApplication> X11ApplicationWindows::activeApplication()
{
    return m_workspace.frontmostApplication();
}

bool X11ApplicationWindows::isTerminated(const RunningApplication &application)
{
    return m_workspace.isTerminated(application);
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
    X11Reply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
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

bool X11ApplicationWindows::hasFocus(const RunningApplication &application)
{
    X11Reply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    if (!focus)
        return false;
    // From the focus up to the root. An application known by its window has the focus when
    // that window is on the way: a process id alone is shared by the applications of a
    // sandbox, and many windows name none. One known only by its process needs the first
    // window that names a process (else the focused window's X client) to be that process.
    const auto own = xcb_window_t(application.windowId);
    qint64 process = 0;
    xcb_window_t window = focus->focus;
    // None and PointerRoot name no window.
    if (window == XCB_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT)
        return false;
    const xcb_window_t focused = window;
    while (window != XCB_NONE && window != m_root) {
        if (own != XCB_NONE && window == own)
            return true;
        if (own == XCB_NONE && !process) {
            X11Reply<xcb_get_property_reply_t> pid(xcb_get_property_reply(
                m_connection, xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
            if (pid && pid->format == 32 && xcb_get_property_value_length(pid.get()) >= 4) {
                quint32 value = 0;
                std::memcpy(&value, xcb_get_property_value(pid.get()), sizeof value);
                process = value;
            }
            if (process)
                break;
        }
        X11Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
        if (!tree)
            return false;
        window = tree->parent;
    }
    if (own != XCB_NONE) {
        qCDebug(lcApplicationWindows) << "the focus is not in the target's window" << Qt::hex << own;
        return false;
    }
    if (!process)
        process = X11ClientProcess::of(m_connection, focused);
    if (process != application.processIdentifier)
        qCDebug(lcApplicationWindows) << "the focus is in process" << process << "not in the target's" << application.processIdentifier;
    return process > 0 && process == application.processIdentifier;
}

std::pair<QString, QString> X11ApplicationWindows::windowClass(quint32 window)
{
    if (!m_connection || window == 0)
        return {};
    X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
    if (!reply || reply->format != 8)
        return {};
    const QByteArray value(static_cast<const char *>(xcb_get_property_value(reply.get())),
                           xcb_get_property_value_length(reply.get()));
    const QList<QByteArray> parts = value.split('\0');
    return {QString::fromLocal8Bit(parts.value(0)), QString::fromLocal8Bit(parts.value(1))};
}

ApplicationWindows::PasteKey X11ApplicationWindows::pasteKeyFor(const Signs &signs)
{
    // The class first: xterm started as another program keeps its own, and urxvt started as
    // "x-terminal-emulator" names its instance so but keeps its class. The program when the
    // class names none: a GTK terminal started so takes the name as its class too.
    const QString program = signs.program.section(QLatin1Char('/'), -1);
    for (const QString &name : {signs.className, signs.instanceName, program}) {
        if (const std::optional<PasteKey> key = knownTerminalKey(name))
            return *key;
    }
    const QLatin1String terminal("TerminalEmulator");
    if (signs.focusedIsTerminal || signs.categories.contains(terminal) || signs.programCategories.contains(terminal)
        || isTerminalAlternative(signs.className) || isTerminalAlternative(signs.instanceName))
        return PasteKey::none;
    return PasteKey::controlV;
}

ApplicationWindows::PasteKey X11ApplicationWindows::pasteKey(const RunningApplication &application,
                                                             bool focusedIsTerminal)
{
    Signs signs;
    signs.focusedIsTerminal = focusedIsTerminal;
    std::tie(signs.instanceName, signs.className) = windowClass(quint32(application.windowId));
    signs.categories = m_workspace.desktopEntryCategories(application);
    if (const std::optional<Workspace::Program> program = m_workspace.program(application)) {
        signs.program = program->path;
        signs.programCategories = program->categories;
    }
    const PasteKey key = pasteKeyFor(signs);
    if (key == PasteKey::none)
        qCDebug(lcApplicationWindows) << "no paste key for" << signs.instanceName << signs.className << signs.program
                                      << (focusedIsTerminal ? "(its focused element is a terminal)" : "");
    return key;
}

X11ApplicationWindows::ModifierKeys X11ApplicationWindows::modifierKeys()
{
    ModifierKeys keys;
    const auto mappingCookie = xcb_get_modifier_mapping(m_connection);
    const auto keymapCookie = xcb_query_keymap(m_connection);
    X11Reply<xcb_get_modifier_mapping_reply_t> modifiers(xcb_get_modifier_mapping_reply(m_connection, mappingCookie, nullptr));
    X11Reply<xcb_query_keymap_reply_t> keymap(xcb_query_keymap_reply(m_connection, keymapCookie, nullptr));
    if (!modifiers || !keymap)
        return keys;
    const int perModifier = modifiers->keycodes_per_modifier;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(modifiers.get());
    auto isDown = [&](xcb_keycode_t code) { return (keymap->keys[code / 8] >> (code % 8)) & 1; };
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = codes[modifier * perModifier + i];
            if (code == 0)
                continue;
            if (modifier == controlModifierIndex) {
                if (!keys.control)
                    keys.control = code;
                continue;
            }
            if (modifier == shiftModifierIndex && !keys.shift)
                keys.shift = code;
            if (modifier == altModifierIndex && !keys.alt)
                keys.alt = code;
            if (isDown(code))
                keys.otherKeysDown.push_back(code);
        }
    }
    return keys;
}

bool X11ApplicationWindows::isModifierKeyDown()
{
    return m_connection && !modifierKeys().otherKeysDown.empty();
}

ApplicationWindows::KeyPress X11ApplicationWindows::postPasteKeystroke(const RunningApplication &application,
                                                                       PasteKey key)
{
    if (key == PasteKey::none) {
        qCDebug(lcApplicationWindows) << "no key press: the application has no key that pastes the clipboard";
        return KeyPress::eventCreationFailed;
    }
    if (!m_connection || !m_hasXTest) {
        qCDebug(lcApplicationWindows) << "no key press: no X connection with XTest";
        return KeyPress::eventCreationFailed;
    }
    // Known by its window, or at least by its process.
    if (application.windowId == 0 && application.processIdentifier <= 0) {
        qCDebug(lcApplicationWindows) << "no key press: the target names neither a window nor a process";
        return KeyPress::eventCreationFailed;
    }
    const quint8 keyV = keyCodeForV();
    if (keyV == 0) {
        qCDebug(lcApplicationWindows) << "no key press: no key types \"v\"";
        return KeyPress::eventCreationFailed;
    }

    // Under the grab no other client's request runs: the focus checked here is the focus the
    // key press meets.
    xcb_grab_server(m_connection);
    auto ungrab = [this] {
        xcb_ungrab_server(m_connection);
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    };
    if (!hasFocus(application)) {
        ungrab();
        return KeyPress::focusMoved;
    }

    const ModifierKeys modifiers = modifierKeys();
    const bool withShift = key == PasteKey::controlShiftV;
    const bool withAlt = key == PasteKey::controlAltV;
    if (!modifiers.control || (withShift && !modifiers.shift) || (withAlt && !modifiers.alt)) {
        qCDebug(lcApplicationWindows) << "no key press: no key gives Control, Shift or Alt";
        ungrab();
        return KeyPress::eventCreationFailed;
    }
    // A modifier still down once the wait for its release is over would make the paste key
    // another shortcut: released first, as far as the server lets one client release another's
    // key. It is not pressed again afterwards.
    for (const quint8 code : modifiers.otherKeysDown)
        xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    auto fake = [this](quint8 type, quint8 code) {
        xcb_test_fake_input(m_connection, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
    const quint8 second = withShift ? modifiers.shift : withAlt ? modifiers.alt : 0;
    fake(XCB_KEY_PRESS, modifiers.control);
    if (second)
        fake(XCB_KEY_PRESS, second);
    fake(XCB_KEY_PRESS, keyV);
    fake(XCB_KEY_RELEASE, keyV);
    if (second)
        fake(XCB_KEY_RELEASE, second);
    fake(XCB_KEY_RELEASE, modifiers.control);
    ungrab();
    return KeyPress::posted;
}

} // namespace vanto
