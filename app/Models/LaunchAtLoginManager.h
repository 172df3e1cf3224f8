#pragma once

#include "platform/login/LoginItemService.h"

#include <QLoggingCategory>

#include <functional>
#include <optional>

namespace vanto {

Q_DECLARE_LOGGING_CATEGORY(lcLaunchAtLogin)

// Registers the application to start at login, and reads whether it is. Holds no state of its
// own: the registration lives in the system. Main thread only.
class LaunchAtLoginManager {
public:
    // The service must outlive the manager.
    explicit LaunchAtLoginManager(LoginItemService &service);

    // The process-wide instance over the system's login item, created on first use.
    static LaunchAtLoginManager &shared();
    // Names the system's login item for shared(); the start-up calls it before the first shared().
    static void configureShared(std::function<LoginItemService &()> service);

    bool isEnabled() const;
    // Nothing when the system cannot tell, else whether the login item is enabled.
    std::optional<bool> syncStatus() const;
    // Makes the registration match; a registration that already matches succeeds at once.
    // A failure is logged once, at error level, and returned.
    LoginItemResult setEnabled(bool enabled);

private:
    LoginItemService &m_service;
};

} // namespace vanto
