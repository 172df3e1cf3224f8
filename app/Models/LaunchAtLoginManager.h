#pragma once

#include "platform/login/LoginItemService.h"

#include <QLoggingCategory>

#include <optional>

namespace vanto {

Q_DECLARE_LOGGING_CATEGORY(lcLaunchAtLogin)

// Registers the application to start at login, and reads whether it is. Holds no state of its
// own: the registration lives in the system. Main thread only.
class LaunchAtLoginManager {
public:
    // The service must outlive the manager.
    explicit LaunchAtLoginManager(LoginItemService &service);

    // The process-wide instance over the XDG autostart entry, created on first use.
    static LaunchAtLoginManager &shared();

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
