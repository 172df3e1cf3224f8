/*
 * Runs one platform authentication context per prompt and translates its answer into a
 * UserPresenceResult. authenticate() makes a context, checks that it can evaluate the policy, then
 * starts the prompt; a failure in the first two steps is reported before it returns. The latest
 * context is kept so that cancelAuthentication() can invalidate it.
 */
#include "app/Services/hiddenitems/SystemUserPresenceAuthenticator.h"

#include "app/Models/LocalizationManager.h"
#include "platform/authentication/AuthenticationContext.h"

namespace vanto {

namespace {

AuthenticationContextFactory &systemContexts()
{
    // Empty until configureSystemContexts() fills it. Each default-constructed authenticator
    // copies it, so a later change reaches only authenticators made afterwards.
    static AuthenticationContextFactory makeContext;
    return makeContext;
}

} // namespace

void SystemUserPresenceAuthenticator::configureSystemContexts(AuthenticationContextFactory makeContext)
{
    systemContexts() = std::move(makeContext);
}

SystemUserPresenceAuthenticator::SystemUserPresenceAuthenticator()
    : SystemUserPresenceAuthenticator(systemContexts())
{
}

SystemUserPresenceAuthenticator::SystemUserPresenceAuthenticator(AuthenticationContextFactory makeContext)
    : m_makeContext(std::move(makeContext))
{
}

SystemUserPresenceAuthenticator::~SystemUserPresenceAuthenticator()
{
    cancelAuthentication();
}

void SystemUserPresenceAuthenticator::authenticate(const QString &reason, Completion completion)
{
    // The prompt raises and activates itself, so it shows in front of the panel. An earlier
    // context is replaced, not invalidated: its prompt keeps its own reply.
    std::shared_ptr<AuthenticationContext> context = m_makeContext ? m_makeContext() : nullptr;
    m_activeContext = context;
    if (!context) {
        if (completion)
            completion(UserPresenceResult::failure(AuthenticationFailure::unavailable()));
        return;
    }
    context->setLocalizedCancelTitle(L10n(QStringLiteral("common.cancel"), QStringLiteral("Cancel")));

    std::optional<AuthenticationError> unavailable;
    if (!context->canEvaluatePolicy(&unavailable)) {
        if (completion) {
            // The context's own reason is preferred; the general unavailable error covers a
            // refusal that gives none.
            completion(UserPresenceResult::failure(unavailable ? AuthenticationFailure(*unavailable)
                                                               : AuthenticationFailure::unavailable()));
        }
        return;
    }
    // The reply handler holds the context weakly, so it does not keep it alive. If the context is
    // gone by the time of a success without an error, the result is authenticationCancelled.
    std::weak_ptr<AuthenticationContext> evaluated = context;
    context->evaluatePolicy(reason, [evaluated, completion](bool success, std::optional<AuthenticationError> error) {
        if (!completion)
            return;
        std::shared_ptr<AuthenticationContext> context = evaluated.lock();
        if (success && context)
            completion(UserPresenceResult::success(context));
        else if (error)
            completion(UserPresenceResult::failure(*error));
        else
            completion(UserPresenceResult::failure(HiddenItemError::authenticationCancelled));
    });
}

void SystemUserPresenceAuthenticator::cancelAuthentication()
{
    // The member is emptied before invalidate(), so a new context stored during that call is not
    // wiped out, and a second cancel does nothing.
    std::shared_ptr<AuthenticationContext> context = std::move(m_activeContext);
    m_activeContext = nullptr;
    if (context)
        context->invalidate();
}

} // namespace vanto
