#pragma once

#include "app/Services/hiddenitems/UserPresenceAuthenticator.h"

#include <QStringList>

#include <deque>

namespace vanto {

// A scripted authenticator: it records every prompt and answers only when the test says so.
// Cancelling marks the running prompts as dismissed; with `replyOnCancel` they also reply
// appCancel at once, as a real prompt does.
class FakeUserPresenceAuthenticator : public UserPresenceAuthenticator {
public:
    void authenticate(const QString &reason, Completion completion) override;
    void cancelAuthentication() override;

    bool replyOnCancel = false;
    // When set, authenticate() replies at once with this failure (no prompt can be shown).
    std::optional<AuthenticationFailure> unavailable;

    QStringList reasons;
    int cancelCount = 0;

    int pendingCount() const { return int(m_pending.size()); }
    // Answers the oldest prompt; false when none waits.
    bool succeed();
    bool fail(const AuthenticationFailure &failure);

private:
    std::deque<Completion> m_pending;
};

} // namespace vanto
