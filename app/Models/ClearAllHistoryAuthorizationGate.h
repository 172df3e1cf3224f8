#pragma once

#include "app/Services/hiddenitems/AuthenticationFailure.h"
#include "base/Result.h"

#include <functional>

namespace vanto {

// The authentication that must pass before the clear-all confirmation may show.
namespace ClearAllHistoryAuthorizationGate {

// success(true): authorized; success(false) or any failure (cancellation included): rejected.
using AuthorizationResult = Result<bool, AuthenticationFailure>;
using AuthorizationCompletion = std::function<void(AuthorizationResult)>;
using Authenticate = std::function<void(AuthorizationCompletion)>;

// Calls `authenticate` once; its completion calls exactly one of the two outcomes. The error
// itself is neither shown nor kept.
void run(const Authenticate &authenticate, std::function<void()> onAuthorized, std::function<void()> onRejected);

} // namespace ClearAllHistoryAuthorizationGate

} // namespace vanto
