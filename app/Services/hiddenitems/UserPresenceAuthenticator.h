#pragma once

#include "app/Services/hiddenitems/AuthenticationFailure.h"
#include "base/Result.h"
#include "platform/authentication/AuthenticationContext.h"

#include <QString>

#include <functional>
#include <memory>

namespace vanto {

// Success carries the context that authenticated; the caller may invalidate it after use.
using UserPresenceResult = Result<std::shared_ptr<AuthenticationContext>, AuthenticationFailure>;

// Asks the person at the machine to prove they are its owner.
class UserPresenceAuthenticator {
public:
    using Completion = std::function<void(UserPresenceResult)>;

    virtual ~UserPresenceAuthenticator() = default;

    // Prompts with the reason text. The completion runs exactly once, on any thread (or before
    // this returns when no prompt can be shown); callers move it to the main queue themselves.
    virtual void authenticate(const QString &reason, Completion completion) = 0;
    // Abandons the running authentication; its prompt replies with a cancellation.
    virtual void cancelAuthentication() = 0;
};

} // namespace vanto
