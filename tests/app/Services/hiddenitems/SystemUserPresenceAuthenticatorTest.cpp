/*
 * Runs SystemUserPresenceAuthenticator on fake authentication contexts supplied by a factory, so
 * that each prompt can be inspected and answered by hand. A test calls authenticate(), takes the
 * newest context from the factory, answers it, and reads the outcome from a Recorder. Together the
 * tests cover how a context's answer becomes a UserPresenceResult, which errors count as
 * cancellations, and what happens to an open prompt when it is cancelled, replaced or its
 * authenticator is destroyed. The last test checks only the app's own error values and texts.
 */
#include "app/Services/hiddenitems/SystemUserPresenceAuthenticator.h"
#include "tests/support/platform/authentication/FakeAuthenticationContext.h"
#include "tests/support/platform/authentication/FakeAuthenticationContext.h"

#include <gtest/gtest.h>

#include <optional>

namespace vanto {
namespace {

// The completion captures this, so a Recorder must outlive any prompt that can still reply, and it
// must stay in place once a completion has been handed out.
struct Recorder {
    int calls = 0;
    std::optional<UserPresenceResult> result;
    UserPresenceAuthenticator::Completion completion()
    {
        return [this](UserPresenceResult r) {
            ++calls;
            result = std::move(r);
        };
    }
};

TEST(SystemUserPresenceAuthenticator, EachCallPromptsWithAFreshContextAndSucceedsWithIt)
{
    Recorder first;
    Recorder second;
    FakeAuthenticationContextFactory contexts;
    SystemUserPresenceAuthenticator authenticator(contexts.factory());

    authenticator.authenticate(QStringLiteral("Reveal it"), first.completion());
    ASSERT_EQ(contexts.contexts().size(), 1u);
    auto context = contexts.last();
    EXPECT_EQ(context->reasons, QStringList{QStringLiteral("Reveal it")});
    EXPECT_EQ(context->cancelTitle, QStringLiteral("Cancel"));
    EXPECT_EQ(first.calls, 0);

    ASSERT_TRUE(context->succeed());
    ASSERT_EQ(first.calls, 1);
    ASSERT_TRUE(first.result->hasValue());
    // Success hands over the very context that was evaluated, compared here by address.
    EXPECT_EQ(first.result->value().get(), context.get());

    authenticator.authenticate(QStringLiteral("Again"), second.completion());
    ASSERT_EQ(contexts.contexts().size(), 2u);
    // An answered context is not reused: the second request gets its own, which is evaluating
    // while no reply has come.
    EXPECT_NE(contexts.last(), context);
    EXPECT_TRUE(contexts.last()->isEvaluating());
    EXPECT_EQ(second.calls, 0);
}

TEST(SystemUserPresenceAuthenticator, GoingAwayDismissesItsPrompt)
{
    Recorder recorder;
    FakeAuthenticationContextFactory contexts;
    {
        // The recorder is declared outside this scope because the authenticator's destruction
        // answers the open prompt, and that reply is written into it.
        SystemUserPresenceAuthenticator authenticator(contexts.factory());
        authenticator.authenticate(QStringLiteral("r"), recorder.completion());
    }
    ASSERT_EQ(recorder.calls, 1);
    EXPECT_TRUE(recorder.result->error().isCancellation());
}

TEST(SystemUserPresenceAuthenticator, UnavailablePromptFailsBeforeAuthenticateReturns)
{
    FakeAuthenticationContextFactory contexts;
    // With no reason set by the test, the failure carries the general "unavailable" error checked
    // below; the reason set further down replaces it.
    contexts.canEvaluate = false;
    SystemUserPresenceAuthenticator authenticator(contexts.factory());

    Recorder recorder;
    authenticator.authenticate(QStringLiteral("Reveal"), recorder.completion());
    ASSERT_EQ(recorder.calls, 1);
    ASSERT_FALSE(recorder.result->hasValue());
    const AuthenticationError *error = recorder.result->error().systemError();
    // systemError() yields a pointer, so it is checked before its fields are read.
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->domain, QStringLiteral("LockedItemAuthentication"));
    EXPECT_EQ(error->code, -1);
    EXPECT_EQ(error->message, QStringLiteral("Authentication is unavailable on this device."));
    EXPECT_FALSE(recorder.result->error().isCancellation());
    // The context of the refused attempt is kept.
    EXPECT_EQ(authenticator.activeContext(), contexts.last());
    EXPECT_FALSE(contexts.last()->isEvaluating());

    // A reason named by the platform goes through unchanged.
    contexts.canEvaluateError = AuthenticationError::deviceOwner(AuthenticationError::passcodeNotSet, "no password");
    Recorder named;
    authenticator.authenticate(QStringLiteral("Reveal"), named.completion());
    ASSERT_EQ(named.calls, 1);
    EXPECT_EQ(named.result->error(), AuthenticationFailure(*contexts.canEvaluateError));
}

TEST(SystemUserPresenceAuthenticator, FailuresPassThroughAndOnlyCancelCodesAreCancellations)
{
    // One answer given by the context, the failure the caller must receive, and whether
    // isCancellation() holds for it. An empty reply means that the context failed without naming
    // an error.
    struct Case {
        std::optional<AuthenticationError> reply;
        AuthenticationFailure expected;
        bool cancellation;
    };
    const AuthenticationError userCancel = AuthenticationError::deviceOwner(-2, "user");
    const AuthenticationError systemCancel = AuthenticationError::deviceOwner(-4, "system");
    const AuthenticationError appCancel = AuthenticationError::deviceOwner(-9, "app");
    const AuthenticationError failed = AuthenticationError::deviceOwner(-1, "wrong password");
    const AuthenticationError lockout = AuthenticationError::deviceOwner(-8, "locked out");
    // The same code as userCancel in another domain: the code alone does not make an error a
    // cancellation.
    const AuthenticationError otherDomainCancel{QStringLiteral("LockedItemAuthentication"), -2, "x"};
    const Case cases[] = {
        {userCancel, userCancel, true},
        {systemCancel, systemCancel, true},
        {appCancel, appCancel, true},
        {failed, failed, false},
        {lockout, lockout, false},
        {otherDomainCancel, otherDomainCancel, false},
        // A failure without a reason is our own cancellation error, which is shown.
        {std::nullopt, HiddenItemError::authenticationCancelled, false},
    };
    for (const Case &c : cases) {
        // Each case gets a new factory and authenticator, so last() is the context of this case.
        FakeAuthenticationContextFactory contexts;
        SystemUserPresenceAuthenticator authenticator(contexts.factory());
        Recorder recorder;
        authenticator.authenticate(QStringLiteral("r"), recorder.completion());
        ASSERT_TRUE(contexts.last()->fail(c.reply));
        ASSERT_EQ(recorder.calls, 1);
        ASSERT_FALSE(recorder.result->hasValue());
        EXPECT_EQ(recorder.result->error(), c.expected) << c.expected.localizedDescription().toStdString();
        EXPECT_EQ(recorder.result->error().isCancellation(), c.cancellation)
            << c.expected.localizedDescription().toStdString();
    }
}

TEST(SystemUserPresenceAuthenticator, CancelReachesOnlyTheNewestPrompt)
{
    FakeAuthenticationContextFactory contexts;
    SystemUserPresenceAuthenticator authenticator(contexts.factory());

    authenticator.cancelAuthentication(); // nothing to cancel
    EXPECT_EQ(authenticator.activeContext(), nullptr);

    Recorder first;
    Recorder second;
    authenticator.authenticate(QStringLiteral("one"), first.completion());
    auto firstContext = contexts.last();
    // The second request replaces the first as the active context, but the first prompt stays
    // open. cancelAuthentication() then acts on the second only and leaves no active context.
    authenticator.authenticate(QStringLiteral("two"), second.completion());
    auto secondContext = contexts.last();

    authenticator.cancelAuthentication();
    EXPECT_EQ(authenticator.activeContext(), nullptr);
    ASSERT_EQ(second.calls, 1);
    EXPECT_TRUE(second.result->error().isCancellation());
    // Cancelling through the authenticator is reported as appCancel, not as the user's own cancel.
    EXPECT_EQ(second.result->error().systemError()->code, AuthenticationError::appCancel);

    // The earlier prompt was replaced, not invalidated: it keeps its own reply.
    EXPECT_EQ(first.calls, 0);
    EXPECT_FALSE(firstContext->invalidated);
    ASSERT_TRUE(firstContext->succeed());
    ASSERT_EQ(first.calls, 1);
    EXPECT_TRUE(first.result->hasValue());
}

TEST(HiddenItemError, MessagesAreTheLocalizedTexts)
{
    EXPECT_EQ(errorDescription(HiddenItemError::authenticationCancelled),
              QStringLiteral("Authentication was cancelled or failed."));
    EXPECT_EQ(AuthenticationFailure(HiddenItemError::persistenceFailed).localizedDescription(),
              QStringLiteral("The change could not be saved. The item remains unchanged."));
    // An app error wrapped in an AuthenticationFailure can be read back unchanged.
    EXPECT_EQ(AuthenticationFailure(HiddenItemError::persistenceFailed).hiddenItemError(),
              HiddenItemError::persistenceFailed);
}

} // namespace
} // namespace vanto
