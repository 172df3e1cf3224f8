/*
 * Holds one pending reply, which evaluatePolicy() stores and succeed(), fail() or invalidate()
 * takes out and runs. The factory makes such contexts and keeps a shared reference to each, so a
 * test can complete a prompt whose user has already let go of it.
 */
#include "tests/support/platform/authentication/FakeAuthenticationContext.h"

namespace vanto {

bool FakeAuthenticationContext::canEvaluatePolicy(std::optional<AuthenticationError> *error)
{
    if (error)
        *error = canEvaluate ? std::nullopt : canEvaluateError;
    return canEvaluate;
}

void FakeAuthenticationContext::evaluatePolicy(const QString &reason, Reply reply)
{
    reasons.append(reason);
    if (invalidated) {
        if (reply)
            reply(false, AuthenticationError::deviceOwner(AuthenticationError::invalidContext, QStringLiteral("invalid")));
        return;
    }
    m_reply = std::move(reply);
}

void FakeAuthenticationContext::invalidate()
{
    // Set before the reply runs, so an evaluation started from inside that reply is refused with
    // invalidContext.
    invalidated = true;
    fail(AuthenticationError::deviceOwner(AuthenticationError::appCancel, QStringLiteral("canceled")));
}

bool FakeAuthenticationContext::succeed()
{
    // Taken out and cleared before it runs, so the reply can start another evaluation without that
    // one being wiped afterwards, and a second succeed() returns false.
    Reply reply = std::move(m_reply);
    m_reply = nullptr;
    if (!reply)
        return false;
    reply(true, std::nullopt);
    return true;
}

bool FakeAuthenticationContext::fail(std::optional<AuthenticationError> error)
{
    Reply reply = std::move(m_reply);
    m_reply = nullptr;
    if (!reply)
        return false;
    reply(false, std::move(error));
    return true;
}

AuthenticationContextFactory FakeAuthenticationContextFactory::factory()
{
    auto contexts = m_contexts;
    return [this, contexts] {
        auto context = std::make_shared<FakeAuthenticationContext>();
        // Copied when the context is made: later changes to the factory's settings reach only
        // contexts made after them.
        context->canEvaluate = canEvaluate;
        context->canEvaluateError = canEvaluateError;
        contexts->push_back(context);
        return context;
    };
}

std::shared_ptr<FakeAuthenticationContext> FakeAuthenticationContextFactory::last() const
{
    return m_contexts->empty() ? nullptr : m_contexts->back();
}

} // namespace vanto
