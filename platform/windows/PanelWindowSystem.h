// platform/windows: other applications' windows and what the panel asks of the window system. May
// include platform/workspace, platform/x11 and base.

#pragma once

#include <cstdint>
#include <functional>

class QWidget;

namespace vanto {

// What the history panel asks of the window system beyond Qt: to float over every other window
// on every desktop without a task-bar or pager entry, and to take the keyboard when it opens
// although it was not the user's click that raised it. Main thread only.
class PanelWindowSystem {
public:
    virtual ~PanelWindowSystem() = default;

    // Before every showing: the window is created, not yet mapped.
    virtual void preparePanel(QWidget &window) = 0;
    // After showing: give the window the input focus. `userTime` is the X timestamp of the user
    // action that opened it (the hot-key press), 0 when none is known.
    virtual void takeKeyboard(QWidget &window, std::uint32_t userTime) = 0;
    // Before hiding: gives the keyboard back to the window that had it when the window took it,
    // where nobody else would (no window manager runs) and the window still has it.
    virtual void returnKeyboard(QWidget &) {}
    // Calls `gained` each time the window receives the input focus from another window, also
    // when Qt reports no activation for it: Qt on X11 reports a lost focus only after a grace
    // period, and a focus back within it as no change at all. For as long as the window lives.
    virtual void watchFocus(QWidget &window, std::function<void()> gained) = 0;
    // Whether the primary pointer button is held now, as the server knows it: while the window
    // manager moves a window it takes the button's events, and Qt does not see them.
    virtual bool isPrimaryButtonDown() const { return false; }
};

} // namespace vanto
