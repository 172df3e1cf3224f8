#pragma once

#include "platform/windows/ApplicationWindows.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

struct xcb_connection_t;

namespace vanto {

// Application windows on X11. Who is in front and activation come from the workspace (EWMH
// _NET_ACTIVE_WINDOW, or the input focus without a window manager). The paste shortcut goes
// through XTest on a connection of this layer's own, under a server grab, so that no focus
// change can slip in between the focus check and the key press. The paste key is told by the
// window's WM_CLASS and the program its process runs; a terminal (by those, or by its desktop
// entries' category TerminalEmulator) whose key is not known gets none.
class X11ApplicationWindows : public ApplicationWindows {
public:
    // Connects to `displayName` (the default display when empty) for the key presses.
    explicit X11ApplicationWindows(Workspace &workspace, const QByteArray &displayName = {});
    ~X11ApplicationWindows() override;

    static X11ApplicationWindows &shared();

    // The server offers XTest. There is no consent to ask for on X11.
    bool canPostKeyEvents() override { return m_hasXTest; }
    // Nothing to open on X11.
    void openPermissionSettings() override {}

    std::optional<RunningApplication> activeApplication() override;
    bool isTerminated(const RunningApplication &application) override;
    bool activate(const RunningApplication &application) override;
    void hideApplication() override;
    PasteKey pasteKey(const RunningApplication &application, bool focusedIsTerminal) override;
    KeyPress postPasteKeystroke(const RunningApplication &application, PasteKey key) override;
    bool isModifierKeyDown() override;
    std::optional<QString> ownBundleIdentifier() override;
    qint64 ownProcessIdentifier() override;

    // The key code that types "v" in the current layout, else the key at its US position; 0
    // when the server has neither.
    quint8 keyCodeForV();

    // What tells a terminal and its key; any part may be empty.
    struct Signs {
        // The Categories of the application's desktop entry.
        QStringList categories;
        // WM_CLASS.
        QString instanceName;
        QString className;
        // The program the process runs, and the Categories of the entry that starts it.
        QString program;
        QStringList programCategories;
        // The focused element's accessibility role is terminal.
        bool focusedIsTerminal = false;
    };
    // A known terminal's key by its class, else by its program (the class of one started as
    // "x-terminal-emulator" may be that name): none for xterm, Ctrl+Alt+V for urxvt, Ctrl+Shift+V
    // for the others. Any other terminal (a TerminalEmulator entry, the alternative's name) gets
    // none, as does one whose focused element is a terminal; Ctrl+V elsewhere.
    static PasteKey pasteKeyFor(const Signs &signs);

private:
    // The first keys that give Control and Shift, and the keys of the other modifiers that are down now.
    struct ModifierKeys {
        quint8 control = 0;
        quint8 shift = 0;
        quint8 alt = 0;
        std::vector<quint8> otherKeysDown;
    };
    ModifierKeys modifierKeys();
    bool hasFocus(const RunningApplication &application);
    // WM_CLASS: instance name and class; empty when the window has none.
    std::pair<QString, QString> windowClass(quint32 window);

    Workspace &m_workspace;
    xcb_connection_t *m_connection = nullptr;
    quint32 m_root = 0;
    quint32 m_pidAtom = 0;
    bool m_hasXTest = false;
};

} // namespace vanto
