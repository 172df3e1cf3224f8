#pragma once

#include "platform/login/LoginItemService.h"

#include <optional>

namespace vanto {

// A login-item service for tests: a settable status, optional failures and call counts.
// A successful register makes the status enabled, a successful unregister not registered.
class FakeLoginItemService : public LoginItemService {
public:
    LoginItemStatus status() const override;
    LoginItemResult registerItem() override;
    LoginItemResult unregisterItem() override;

    LoginItemStatus currentStatus = LoginItemStatus::notRegistered;
    std::optional<LoginItemError> registerFailure;
    std::optional<LoginItemError> unregisterFailure;
    int registerCalls = 0;
    int unregisterCalls = 0;
    mutable int statusCalls = 0;
};

} // namespace vanto
