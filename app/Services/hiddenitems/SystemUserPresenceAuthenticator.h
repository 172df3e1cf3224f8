#pragma once

#include "app/Services/hiddenitems/UserPresenceAuthenticator.h"

namespace vanto {

// Device-owner authentication through the platform's authentication contexts (PAM by
// default). A new context is made for every prompt, so every call asks again.
class SystemUserPresenceAuthenticator : public UserPresenceAuthenticator {
public:
    SystemUserPresenceAuthenticator();
    explicit SystemUserPresenceAuthenticator(AuthenticationContextFactory makeContext);
    // A prompt of ours left on screen would have nobody to answer to.
    ~SystemUserPresenceAuthenticator() override;

    void authenticate(const QString &reason, Completion completion) override;
    void cancelAuthentication() override;

    // The context of the running or last authentication.
    const std::shared_ptr<AuthenticationContext> &activeContext() const { return m_activeContext; }

private:
    AuthenticationContextFactory m_makeContext;
    std::shared_ptr<AuthenticationContext> m_activeContext;
};

} // namespace vanto
