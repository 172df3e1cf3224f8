#pragma once

#include <QString>

namespace vanto {

// What the hidden-item operations report besides the authentication framework's own errors.
enum class HiddenItemError {
    // Cancelled, failed without a system error, refused because another prompt runs, or
    // answered for a session that has since been reset.
    authenticationCancelled,
    // The item's hidden state could not be changed, for instance because it is gone.
    persistenceFailed,
};

// The localized, user-facing message.
QString errorDescription(HiddenItemError error);

} // namespace vanto
