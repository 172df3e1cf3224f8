/*
 * Counts each call before deciding its outcome, so failed attempts count too. A failure the test
 * has set is returned on each call until it is reset, and leaves currentStatus unchanged.
 */
#include "tests/support/platform/login/FakeLoginItemService.h"

namespace vanto {

LoginItemStatus FakeLoginItemService::status() const
{
    ++statusCalls;
    return currentStatus;
}

LoginItemResult FakeLoginItemService::registerItem()
{
    ++registerCalls;
    if (registerFailure)
        return LoginItemResult::failure(*registerFailure);
    currentStatus = LoginItemStatus::enabled;
    return LoginItemResult::success();
}

LoginItemResult FakeLoginItemService::unregisterItem()
{
    ++unregisterCalls;
    if (unregisterFailure)
        return LoginItemResult::failure(*unregisterFailure);
    currentStatus = LoginItemStatus::notRegistered;
    return LoginItemResult::success();
}

} // namespace vanto
