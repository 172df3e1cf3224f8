#pragma once

namespace vanto {

// The outcome of one paste into the previous application.
enum class PasteResult {
    completed,
    permissionDenied,
    cancelled,
    targetUnavailable,
    eventCreationFailed,
};

} // namespace vanto
