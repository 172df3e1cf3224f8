/*
 * Holds the completion of each prompt in a first-in, first-out queue until the test answers the
 * oldest one through succeed() or fail(). A prompt refused as unavailable is answered inside
 * authenticate() and never enters that queue.
 */
#include "tests/app/Services/hiddenitems/FakeUserPresenceAuthenticator.h"

#include "tests/support/platform/authentication/FakeAuthenticationContext.h"

namespace vanto {

void FakeUserPresenceAuthenticator::authenticate(const QString &reason, Completion completion)
{
    reasons.append(reason);
    if (unavailable) {
        if (completion)
            completion(UserPresenceResult::failure(*unavailable));
        return;
    }
    m_pending.push_back(std::move(completion));
}

void FakeUserPresenceAuthenticator::cancelAuthentication()
{
    ++cancelCount;
    if (!replyOnCancel)
        return;
    // Answers oldest first until fail() finds the queue empty and returns false.
    while (fail(AuthenticationError::deviceOwner(AuthenticationError::appCancel, QStringLiteral("canceled")))) {
    }
}

bool FakeUserPresenceAuthenticator::succeed()
{
    if (m_pending.empty())
        return false;
    // Taken off the queue before it runs, so a callback that starts another prompt finds the queue
    // consistent.
    Completion completion = std::move(m_pending.front());
    m_pending.pop_front();
    if (completion)
        completion(UserPresenceResult::success(std::make_shared<FakeAuthenticationContext>()));
    return true;
}

bool FakeUserPresenceAuthenticator::fail(const AuthenticationFailure &failure)
{
    if (m_pending.empty())
        return false;
    Completion completion = std::move(m_pending.front());
    m_pending.pop_front();
    if (completion)
        completion(UserPresenceResult::failure(failure));
    return true;
}

} // namespace vanto
