#pragma once

#include "platform/windows/PanelWindowSystem.h"
#include "platform/workspace/X11WindowManagerCheck.h"

#include <xcb/xcb.h>

#include <optional>

namespace vanto {

// Over the application's own X connection (requests stay in order with Qt's map of the window):
// _NET_WM_STATE above, skip task bar and skip pager and _NET_WM_DESKTOP "all" set on the
// withdrawn window; the keyboard through a _NET_ACTIVE_WINDOW request carrying the user's
// timestamp, so that focus-stealing prevention lets it through, or through SetInputFocus when no
// window manager runs (none named on the root, or one whose check window is gone), and then given
// back on hiding to the window that had it.
class X11PanelWindowSystem : public PanelWindowSystem {
public:
    X11PanelWindowSystem() = default;
    X11PanelWindowSystem(const X11PanelWindowSystem &) = delete;
    X11PanelWindowSystem &operator=(const X11PanelWindowSystem &) = delete;
    ~X11PanelWindowSystem() override;

    void preparePanel(QWidget &window) override;
    void takeKeyboard(QWidget &window, std::uint32_t userTime) override;
    void returnKeyboard(QWidget &window) override;
    // From the FocusIn events that Qt's connection receives for the window.
    void watchFocus(QWidget &window, std::function<void()> gained) override;
    // QueryPointer's button mask (one round trip).
    bool isPrimaryButtonDown() const override;

private:
    struct Atoms {
        xcb_connection_t *connection = nullptr;
        xcb_atom_t state = 0, above = 0, skipTaskbar = 0, skipPager = 0, desktop = 0, activeWindow = 0;
    };
    const Atoms &atomsOf(xcb_connection_t *connection);
    void forgetWindowManagerQuestion();
    // Reads the answers asked for before the map (asks when there are none).
    bool windowManagerRuns(xcb_connection_t *connection);

    Atoms m_atoms;
    X11WindowManagerCheck m_windowManager;
    // Asked before the map and read when the keyboard is taken: read after the map, the answer
    // would wait for the window manager, which holds the server while it takes the window in.
    std::optional<X11WindowManagerCheck::Question> m_question;
    // Who has the focus, asked along with it.
    std::optional<xcb_get_input_focus_cookie_t> m_focusQuestion;
    // The window that had the focus when the panel took it without a window manager.
    xcb_window_t m_focusBefore = XCB_WINDOW_NONE;
};

} // namespace vanto
