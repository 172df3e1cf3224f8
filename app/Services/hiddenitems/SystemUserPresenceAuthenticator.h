#pragma once

#include "app/Services/hiddenitems/UserPresenceAuthenticator.h"

namespace vanto {

// Device-owner authentication through the platform's authentication contexts. A new context is
// made for every prompt, so every call asks again.
class SystemUserPresenceAuthenticator : public UserPresenceAuthenticator {
public:
    // Over the system's contexts that configureSystemContexts() named; none: every prompt fails
    // as unavailable.
    SystemUserPresenceAuthenticator();
    explicit SystemUserPresenceAuthenticator(AuthenticationContextFactory makeContext);
    // A prompt of ours left on screen would have nobody to answer to.
    ~SystemUserPresenceAuthenticator() override;

    void authenticate(const QString &reason, Completion completion) override;
    void cancelAuthentication() override;

    // Names the system's contexts for the default constructor; the start-up calls it before the
    // first authenticator is made.
    static void configureSystemContexts(AuthenticationContextFactory makeContext);

    // The context of the running or last authentication.
    const std::shared_ptr<AuthenticationContext> &activeContext() const { return m_activeContext; }

private:
    AuthenticationContextFactory m_makeContext;
    std::shared_ptr<AuthenticationContext> m_activeContext;
};

} // namespace vanto
