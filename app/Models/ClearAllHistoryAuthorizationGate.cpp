/*
 * Reduces an authentication result to one of two callbacks, both moved into the completion so that
 * they outlive run() if the answer comes later.
 */
#include "app/Models/ClearAllHistoryAuthorizationGate.h"

namespace vanto::ClearAllHistoryAuthorizationGate {

void run(const Authenticate &authenticate, std::function<void()> onAuthorized, std::function<void()> onRejected)
{
    // With no authenticator the request counts as rejected at once.
    if (!authenticate) {
        if (onRejected)
            onRejected();
        return;
    }
    authenticate([onAuthorized = std::move(onAuthorized), onRejected = std::move(onRejected)](AuthorizationResult result) {
        if (result.hasValue() && result.value()) {
            if (onAuthorized)
                onAuthorized();
        } else if (onRejected) {
            onRejected();
        }
    });
}

} // namespace vanto::ClearAllHistoryAuthorizationGate
