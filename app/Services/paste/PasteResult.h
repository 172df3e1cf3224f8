#pragma once

namespace vanto {

// The outcome of one paste into the previous application.
enum class PasteResult {
    completed,
    permissionDenied,
    cancelled,
    targetUnavailable,
    eventCreationFailed,
    // The target has no key that pastes the clipboard (xterm): nothing was typed, and the item
    // stays on the clipboard for the user's own paste.
    noPasteKey,
};

} // namespace vanto
