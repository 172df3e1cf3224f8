#pragma once

#include <QUuid>

#include <optional>

namespace vanto {

// The paste whose outcome the panel waits for, and whether the panel stays on screen for it.
// Main thread only.
class PastePanelFocusState {
public:
    std::optional<QUuid> requestID;
    bool keepsPanelVisible = false;

    // Ends the wait for `id`; true when a panel kept visible for it must now close (the
    // target did not come forward).
    bool complete(const QUuid &id, bool targetActivated);
};

} // namespace vanto
