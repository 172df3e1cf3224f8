#pragma once

#include <QRect>

#include <optional>

namespace vanto {

// What the application shell asks of the history panel: the hot key, the menu-bar item, the
// show request of another start, the launch presentation, screen lock and sleep, and
// termination. The history panel answers it; a shell without one skips these steps.
//
// An anchor is the status item's rectangle in global coordinates; none means the focused
// text input of the frontmost application. Main thread only.
class HistoryPanelControl {
public:
    virtual ~HistoryPanelControl() = default;

    // The panel window itself is on screen.
    virtual bool isPanelVisible() const = 0;
    // Opens the list (not the settings), through the ordinary opening with its access check.
    virtual void showPanel(std::optional<QRect> anchor) = 0;
    // Closes a visible panel, opens a hidden one.
    virtual void toggle(std::optional<QRect> anchor) = 0;
    // Opens the settings at the category shown last.
    virtual void openSettings() = 0;
    virtual void showClearAllConfirmation() = 0;
    virtual void lockClipboardHistory() = 0;
    // Forgets the pick that waits to be pasted.
    virtual void clearPendingPasteRequest() = 0;
    // Closes the panel without asking about the preview window: cancels a pending opening,
    // ends the history-access and hidden-item sessions and hides the window.
    virtual void orderOut() = 0;
};

} // namespace vanto
