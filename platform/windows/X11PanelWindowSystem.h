#pragma once

#include "platform/windows/PanelWindowSystem.h"

namespace vanto {

// Over the application's own X connection (requests stay in order with Qt's map of the window):
// _NET_WM_STATE above, skip task bar and skip pager and _NET_WM_DESKTOP "all" set on the
// withdrawn window; the keyboard through a _NET_ACTIVE_WINDOW request carrying the user's
// timestamp, so that focus-stealing prevention lets it through, or through SetInputFocus when no
// window manager runs.
class X11PanelWindowSystem : public PanelWindowSystem {
public:
    void preparePanel(QWidget &window) override;
    void takeKeyboard(QWidget &window, std::uint32_t userTime) override;
    // From the FocusIn events that Qt's connection receives for the window.
    void watchFocus(QWidget &window, std::function<void()> gained) override;
    // QueryPointer's button mask (one round trip).
    bool isPrimaryButtonDown() const override;
};

} // namespace vanto
