// platform/login: starting at login through an XDG autostart entry. May include base.

#pragma once

#include "base/Result.h"

#include <QString>

namespace vanto {

// The state of the application's login item as the system keeps it.
enum class LoginItemStatus {
    notRegistered,
    enabled,
    // Registered but waiting for the user's approval; counts as off.
    requiresApproval,
    // The system cannot tell (nothing is concluded from it).
    notFound,
};

struct LoginItemError {
    QString localizedDescription;
};

using LoginItemResult = Result<void, LoginItemError>;

// Starts the application at login. Main thread only; calls are synchronous.
class LoginItemService {
public:
    virtual ~LoginItemService() = default;
    virtual LoginItemStatus status() const = 0;
    virtual LoginItemResult registerItem() = 0;
    virtual LoginItemResult unregisterItem() = 0;
};

} // namespace vanto
