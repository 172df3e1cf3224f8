/*
 * Exercises the gate in front of the clipboard history: when opening needs a prompt, what a reply
 * does to the session, the lock and the kept error, and which replies are dropped. requestAccess()
 * either completes at once or starts a prompt through the authenticator. A reply is applied
 * through the main thread's event queue, so the tests answer a fake prompt and then run that queue
 * before checking the outcome. endSession() withdraws the authorization and abandons a running
 * prompt, but leaves the lock in place.
 */
#include "app/Services/hiddenitems/ClipboardHistoryAccessController.h"
#include "app/Services/hiddenitems/SystemUserPresenceAuthenticator.h"
#include "tests/support/platform/authentication/FakeAuthenticationContext.h"
#include "tests/app/Services/hiddenitems/FakeUserPresenceAuthenticator.h"
#include "tests/support/Wait.h"
#include "tests/support/platform/authentication/FakeAuthenticationContext.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vanto {
namespace {

// Several passes give work that is posted while handling an earlier event a chance to run too. It
// processes what is pending and does not wait for events that have yet to be posted.
void drainMainQueue()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Hands every prompt's completion to the test, which answers with a context it keeps.
class HandOverAuthenticator : public UserPresenceAuthenticator {
public:
    // Keeping the completion lets a test answer after the request was abandoned, or from another
    // thread.
    void authenticate(const QString &, Completion completion) override { pending.push_back(std::move(completion)); }
    // Only counts the call: the completion stays in pending, so a reply can still arrive after the
    // cancellation.
    void cancelAuthentication() override { ++cancelCount; }

    std::vector<Completion> pending;
    int cancelCount = 0;
};

// The call count separates a refusal (calls 1, granted false) from a request that was never
// completed (calls 0, granted false), and also exposes a double completion.
struct Outcome {
    int calls = 0;
    bool granted = false;
    bool onMainThread = false;
};

// The returned callback holds a reference, so the outcome must outlive any call to it. The thread
// check needs an existing QCoreApplication, whose thread counts as the main one.
ClipboardHistoryAccessController::AccessCompletion record(Outcome &outcome)
{
    return [&outcome](bool granted) {
        ++outcome.calls;
        outcome.granted = granted;
        outcome.onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    };
}

class HistoryAccessTest : public ::testing::Test {
protected:
    HistoryAccessTest()
        : authenticator(std::make_shared<FakeUserPresenceAuthenticator>())
        , controller([this] { return requireSetting; }, authenticator)
    {
    }
    // The destructor body runs before the members are destroyed, so replies still queued find the
    // controller alive.
    ~HistoryAccessTest() override { drainMainQueue(); }

    // Declaration order matters: the controller is built from the authenticator and must stay
    // below it. The setting is read through a lambda, so a test can change it after construction.
    bool requireSetting = false;
    std::shared_ptr<FakeUserPresenceAuthenticator> authenticator;
    ClipboardHistoryAccessController controller;
};

TEST_F(HistoryAccessTest, OpeningWithoutProtectionIsGrantedAtOnceAndAuthorizesTheSession)
{
    Outcome outcome;
    controller.requestAccess(record(outcome));

    EXPECT_EQ(outcome.calls, 1); // synchronously
    EXPECT_TRUE(outcome.granted);
    EXPECT_TRUE(controller.isSessionAuthorized());
    EXPECT_FALSE(controller.isAuthenticating());
    // No reason was recorded, which shows that the authenticator was not asked at all.
    EXPECT_TRUE(authenticator->reasons.isEmpty());
}

TEST_F(HistoryAccessTest, SettingOnPromptsAtEveryOpeningAfterAClose)
{
    requireSetting = true;
    // The second round proves that endSession() took the authorization back: without that, the
    // request would be granted with no prompt and the final count of reasons would stay at 1.
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        Outcome outcome;
        controller.requestAccess(record(outcome));
        EXPECT_TRUE(controller.isAuthenticating());
        EXPECT_EQ(outcome.calls, 0);
        ASSERT_EQ(authenticator->pendingCount(), 1);
        EXPECT_EQ(authenticator->reasons.last(), QStringLiteral("Authenticate to open clipboard history"));

        ASSERT_TRUE(authenticator->succeed());
        EXPECT_EQ(outcome.calls, 0); // applied on the main queue, not in the reply
        drainMainQueue();
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_TRUE(outcome.granted);
        EXPECT_TRUE(outcome.onMainThread);
        EXPECT_TRUE(controller.isSessionAuthorized());
        EXPECT_FALSE(controller.isAuthenticating());
        // The setting is still on, but an authorized session needs no further prompt until it
        // ends.
        EXPECT_FALSE(controller.requiresAuthenticationForOpening());

        controller.endSession();
        EXPECT_FALSE(controller.isSessionAuthorized());
        EXPECT_TRUE(controller.requiresAuthenticationForOpening());
    }
    EXPECT_EQ(authenticator->reasons.size(), 2);
}

TEST_F(HistoryAccessTest, ASecondRequestWhileOneRunsIsIgnoredAndNeverCompleted)
{
    requireSetting = true;
    Outcome first;
    Outcome second;
    controller.requestAccess(record(first));
    controller.requestAccess(record(second));
    EXPECT_EQ(authenticator->pendingCount(), 1);

    authenticator->succeed();
    drainMainQueue();
    EXPECT_EQ(first.calls, 1);
    // The ignored request gets no call at all, not even a refusal, so a caller must not wait for
    // its completion.
    EXPECT_EQ(second.calls, 0);
}

TEST_F(HistoryAccessTest, CancellationsAreNotErrorsButEveryOtherFailureIsKept)
{
    struct Case {
        const char *name;
        AuthenticationFailure failure;
        bool kept;
    };
    const auto owner = [](int code) { return AuthenticationError::deviceOwner(code, QStringLiteral("x")); };
    // A cancellation is recognised by domain and code together: code -2 under "Other" is kept as
    // an error. HiddenItemError::authenticationCancelled is kept as well, despite its name,
    // because it is not a device owner error.
    const std::vector<Case> cases{
        {"user cancel", owner(AuthenticationError::userCancel), false},
        {"system cancel", owner(AuthenticationError::systemCancel), false},
        {"application cancel", owner(AuthenticationError::appCancel), false},
        {"failed", owner(AuthenticationError::authenticationFailed), true},
        {"no password set", owner(AuthenticationError::passcodeNotSet), true},
        {"invalid context", owner(AuthenticationError::invalidContext), true},
        {"unavailable", AuthenticationFailure::unavailable(), true},
        {"cancel code of another domain", AuthenticationError{QStringLiteral("Other"), -2, QString()}, true},
        {"failure without a system error", HiddenItemError::authenticationCancelled, true},
    };
    // The setting is off here, so the lock is what forces a prompt. Setting it once is enough for
    // the whole loop because a failure does not lift it.
    controller.setLocked(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome;
        controller.requestAccess(record(outcome));
        ASSERT_TRUE(authenticator->fail(c.failure));
        drainMainQueue();

        EXPECT_EQ(outcome.calls, 1);
        EXPECT_FALSE(outcome.granted);
        EXPECT_FALSE(controller.isAuthenticating());
        EXPECT_FALSE(controller.isSessionAuthorized());
        EXPECT_TRUE(controller.isLocked()); // the menu keeps offering to unlock
        EXPECT_EQ(controller.authenticationError().has_value(), c.kept);
        if (c.kept) {
            EXPECT_EQ(*controller.authenticationError(), c.failure);
        }
    }
}

TEST_F(HistoryAccessTest, TheKeptErrorIsClearedByTheNextRequestAndByEndSession)
{
    requireSetting = true;
    // An empty completion is accepted; this test looks only at the controller's state.
    controller.requestAccess({});
    authenticator->fail(AuthenticationError::deviceOwner(AuthenticationError::authenticationFailed, QString()));
    drainMainQueue();
    ASSERT_TRUE(controller.authenticationError().has_value());

    controller.requestAccess({});
    // The old error is gone as soon as the new request starts, before its prompt has been
    // answered.
    EXPECT_FALSE(controller.authenticationError().has_value());
    authenticator->fail(AuthenticationFailure::unavailable());
    drainMainQueue();
    ASSERT_TRUE(controller.authenticationError().has_value());

    controller.endSession();
    EXPECT_FALSE(controller.authenticationError().has_value());
}

TEST_F(HistoryAccessTest, AnUnavailablePromptStillCompletesLaterOnTheMainQueue)
{
    requireSetting = true;
    authenticator->unavailable = AuthenticationFailure::unavailable();
    Outcome outcome;
    controller.requestAccess(record(outcome));
    // Even when no prompt can be shown, the refusal is not delivered inside requestAccess(), so
    // callers see the same order as with a prompt that fails.
    EXPECT_EQ(outcome.calls, 0);
    drainMainQueue();
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.granted);
    EXPECT_FALSE(controller.isAuthenticating());
    ASSERT_TRUE(controller.authenticationError().has_value());
    EXPECT_EQ(controller.authenticationError()->systemError()->domain, QStringLiteral("LockedItemAuthentication"));
}

TEST_F(HistoryAccessTest, ClosingDuringThePromptDismissesItAndDropsItsLateReply)
{
    struct Case {
        const char *name;
        bool replyOnCancel; // the prompt answers appCancel as it goes, or later answers success
    };
    // Both rounds share one controller and must leave it without authorization, or the next
    // request would be granted without a prompt.
    for (const Case c : {Case{"cancelled reply", true}, Case{"late success", false}}) {
        SCOPED_TRACE(c.name);
        authenticator->replyOnCancel = c.replyOnCancel;
        controller.setLocked(true);
        Outcome outcome;
        controller.requestAccess(record(outcome));
        ASSERT_TRUE(controller.isAuthenticating());

        // The fake's counter keeps growing over both rounds, so the check compares against its
        // value just before the session ends.
        const int cancels = authenticator->cancelCount;
        controller.endSession();
        EXPECT_EQ(authenticator->cancelCount, cancels + 1);
        EXPECT_FALSE(controller.isAuthenticating()); // at once
        // With replyOnCancel the prompt has already answered during endSession(). Otherwise it is
        // still pending, and this success arrives after the session is over.
        if (!c.replyOnCancel) {
            ASSERT_TRUE(authenticator->succeed());
        }
        drainMainQueue();

        // Neither reply reaches the caller. The late success does not authorize the session or
        // lift the lock, and the cancelled one leaves no error behind.
        EXPECT_EQ(outcome.calls, 0);
        EXPECT_FALSE(controller.isSessionAuthorized());
        EXPECT_TRUE(controller.isLocked());
        EXPECT_FALSE(controller.authenticationError().has_value());
    }
}

TEST_F(HistoryAccessTest, AReplyForAnEarlierRequestDoesNotAnswerTheNewerOne)
{
    requireSetting = true;
    Outcome first;
    Outcome second;
    controller.requestAccess(record(first));
    controller.endSession();
    controller.requestAccess(record(second));
    // The abandoned prompt is still unanswered in the fake, next to the new one, so both replies
    // can be given in turn.
    ASSERT_EQ(authenticator->pendingCount(), 2);

    // This answers the first, abandoned request. Its failure must neither end the second prompt
    // nor leave an error; the success further down then belongs to the second request.
    authenticator->fail(AuthenticationError::deviceOwner(AuthenticationError::authenticationFailed, QString()));
    drainMainQueue();
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(second.calls, 0);
    EXPECT_TRUE(controller.isAuthenticating());
    EXPECT_FALSE(controller.authenticationError().has_value());

    authenticator->succeed();
    drainMainQueue();
    EXPECT_EQ(second.calls, 1);
    EXPECT_TRUE(second.granted);
}

TEST_F(HistoryAccessTest, LockingAsksOnceThenASuccessLiftsTheLock)
{
    controller.setLocked(true);
    // The setting is off, so the lock alone demands authentication.
    EXPECT_TRUE(controller.requiresAuthenticationForOpening());

    Outcome outcome;
    controller.requestAccess(record(outcome));
    authenticator->succeed();
    drainMainQueue();
    EXPECT_TRUE(outcome.granted);
    EXPECT_FALSE(controller.isLocked());

    // Ending the session shows that the lock is really lifted: otherwise the remaining
    // authorization would hide it, since an authorized session needs no prompt.
    controller.endSession();
    EXPECT_FALSE(controller.requiresAuthenticationForOpening());
    Outcome later;
    controller.requestAccess(record(later));
    EXPECT_EQ(later.calls, 1); // no prompt any more
    EXPECT_EQ(authenticator->reasons.size(), 1);
}

TEST_F(HistoryAccessTest, EndSessionNeverClearsTheLock)
{
    controller.requestAccess({});
    ASSERT_TRUE(controller.isSessionAuthorized());
    // Covers both orders: ending an authorized session before the lock is set, and ending again
    // once it is set. Only a lock that survives the second call makes the next opening ask.
    controller.endSession();
    controller.setLocked(true);
    controller.endSession();
    EXPECT_TRUE(controller.isLocked());
    EXPECT_TRUE(controller.requiresAuthenticationForOpening());
}

TEST_F(HistoryAccessTest, RequiresAuthenticationForOpeningFollowsAuthorizationThenLockThenSetting)
{
    struct Case {
        bool authorized;
        bool locked;
        bool setting;
        bool required;
    };
    // Columns are authorized, locked, setting, required. Authorization wins over the others, so
    // {true, true, false} needs no prompt; without it, either the lock or the setting is enough,
    // as in {false, true, false}.
    const std::vector<Case> cases{
        {false, false, false, false}, {false, false, true, true}, {false, true, false, true},
        {false, true, true, true},    {true, false, true, false}, {true, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.authorized << c.locked << c.setting);
        bool setting = false;
        ClipboardHistoryAccessController access([&setting] { return setting; },
                                                std::make_shared<FakeUserPresenceAuthenticator>());
        // Has to come before the lock and the setting are applied, because with either of them on
        // the request would start a prompt and the session would not be authorized yet.
        if (c.authorized)
            access.requestAccess({}); // nothing required yet: authorizes at once
        ASSERT_EQ(access.isSessionAuthorized(), c.authorized);
        access.setLocked(c.locked);
        setting = c.setting; // read on every question, not once
        EXPECT_EQ(access.requiresAuthenticationForOpening(), c.required);
    }
}

TEST(HistoryAccessContextTest, TheContextOfAGrantedOrDroppedPromptIsInvalidated)
{
    FakeAuthenticationContextFactory contexts;
    // Shared by the two controllers below, so it outlives both and can still deliver a reply after
    // its controller is gone.
    auto system = std::make_shared<SystemUserPresenceAuthenticator>(contexts.factory());
    {
        ClipboardHistoryAccessController controller([] { return true; }, system);
        controller.requestAccess({});
        ASSERT_TRUE(contexts.last()->isEvaluating());
        contexts.last()->succeed();
        drainMainQueue();
        EXPECT_TRUE(controller.isSessionAuthorized());
        // A context is invalidated even after a success, so the authentication it carries is not
        // kept for later use.
        EXPECT_TRUE(contexts.last()->invalidated);
    }

    // The controller went away before the reply came.
    Outcome outcome;
    auto controller = std::make_unique<ClipboardHistoryAccessController>([] { return true; }, system);
    controller->requestAccess(record(outcome));
    // Destroyed while its prompt is open. The reply must then reach no caller, yet its context
    // still has to be invalidated.
    controller.reset();
    contexts.last()->succeed();
    drainMainQueue();
    EXPECT_EQ(outcome.calls, 0);
    EXPECT_TRUE(contexts.last()->invalidated);

    // A later request came in between: the stale success unlocks nothing.
    auto handOver = std::make_shared<HandOverAuthenticator>();
    ClipboardHistoryAccessController access([] { return true; }, handOver);
    access.requestAccess({});
    access.endSession();
    EXPECT_EQ(handOver->cancelCount, 1);
    auto stale = std::make_shared<FakeAuthenticationContext>();
    // Calls the kept completion directly, after endSession() has abandoned the request. The
    // success is ignored, but the context that came with it is still invalidated.
    handOver->pending.front()(UserPresenceResult::success(stale));
    drainMainQueue();
    EXPECT_TRUE(stale->invalidated);
    EXPECT_FALSE(access.isSessionAuthorized());
}

TEST(HistoryAccessThreadTest, AReplyFromAnotherThreadIsAppliedOnTheMainThread)
{
    auto handOver = std::make_shared<HandOverAuthenticator>();
    ClipboardHistoryAccessController controller([] { return true; }, handOver);
    Outcome outcome;
    controller.requestAccess(record(outcome));
    ASSERT_EQ(handOver->pending.size(), 1u);

    auto context = std::make_shared<FakeAuthenticationContext>();
    // Runs the completion on the worker thread, so the controller itself has to move the result to
    // the main thread.
    std::thread replier([&] { handOver->pending.front()(UserPresenceResult::success(context)); });
    // Joining first ensures the reply has been handed in; what remains is for the main thread to
    // process it, which the wait below allows.
    replier.join();
    ASSERT_TRUE(test::waitUntil([&] { return outcome.calls == 1; }));
    EXPECT_TRUE(outcome.onMainThread);
    EXPECT_TRUE(outcome.granted);
    EXPECT_TRUE(controller.isSessionAuthorized());
}

// Listeners see the prompt end first, then the lock, and the authorization last, so whoever reacts
// to the authorization finds the other two flags settled. The lock is announced as 0 although it
// was never set here, so that signal does not imply a changed value.
TEST_F(HistoryAccessTest, PublishedFlagsAnnounceTheirChanges)
{
    requireSetting = true;
    QStringList events;
    QObject::connect(&controller, &ClipboardHistoryAccessController::isAuthenticatingChanged, &controller,
                     [&](bool value) { events << QStringLiteral("authenticating=%1").arg(value); });
    QObject::connect(&controller, &ClipboardHistoryAccessController::isSessionAuthorizedChanged, &controller,
                     [&](bool value) { events << QStringLiteral("authorized=%1").arg(value); });
    QObject::connect(&controller, &ClipboardHistoryAccessController::isLockedChanged, &controller,
                     [&](bool value) { events << QStringLiteral("locked=%1").arg(value); });

    controller.requestAccess({});
    authenticator->succeed();
    drainMainQueue();
    EXPECT_EQ(events, (QStringList{"authenticating=1", "authenticating=0", "locked=0", "authorized=1"}));
}

} // namespace
} // namespace vanto
