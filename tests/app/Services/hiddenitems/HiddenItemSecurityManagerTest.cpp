/*
 * Drives a real HiddenItemSecurityManager against a scripted authenticator to check its
 * unlocked-item set, its announcements and its prompts. A request travels from authenticateUser()
 * through the main queue to the fake, and the answer travels back the same way, so the tests drain
 * that queue between steps and check the state before and after. The fixture logs both session
 * signals as short strings in one list, which makes their relative order testable. The last two
 * tests build their own manager, one to destroy it under an open prompt and one to use it from
 * several threads.
 */
#include "app/Services/hiddenitems/HiddenItemSecurityManager.h"
#include "tests/app/Services/hiddenitems/FakeUserPresenceAuthenticator.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vanto {
namespace {

// Runs the queued main-thread work now. Several passes are made because a handler may post further
// calls, and a later pass picks those up.
void drainMainQueue()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Owns the fake and the manager and records the two session signals in events. The authenticator
// is declared before the manager because the manager is built from it, and the two ids differ so
// that name() can tell them apart.
class HiddenItemSessionTest : public ::testing::Test {
protected:
    HiddenItemSessionTest()
        : authenticator(std::make_shared<FakeUserPresenceAuthenticator>())
        , manager(authenticator)
    {
        // A null id stands for the whole session, so it is logged as "changed:all", and an item id
        // as for example "changed:a".
        QObject::connect(&manager, &HiddenItemSecurityManager::hiddenItemSessionChanged, &manager,
                         [this](const QUuid &id) { events.push_back(id.isNull() ? QStringLiteral("changed:all")
                                                                               : QStringLiteral("changed:") + name(id)); });
        QObject::connect(&manager, &HiddenItemSecurityManager::hiddenItemSessionReset, &manager,
                         [this](HiddenItemSecurityManager *sender) {
                             EXPECT_EQ(sender, &manager);
                             events.push_back(QStringLiteral("reset"));
                         });
    }
    // Delivers announcements that are still queued while events and the ids, which the handlers
    // use, are alive.
    ~HiddenItemSessionTest() override { drainMainQueue(); }

    QString name(const QUuid &id) const { return id == a ? QStringLiteral("a") : id == b ? QStringLiteral("b") : QStringLiteral("?"); }

    struct Reply {
        int calls = 0;
        std::optional<UserPresenceResult> result;
        bool onMainThread = false;
    };
    // The returned callback writes into the caller's Reply by reference, so the Reply must outlive
    // the request. Counting the calls lets a test catch a missing reply and a double one.
    HiddenItemSecurityManager::AuthenticationCompletion record(Reply &reply)
    {
        return [&reply](UserPresenceResult result) {
            ++reply.calls;
            reply.onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            reply.result = std::move(result);
        };
    }
    static bool refused(const Reply &reply)
    {
        // The count is tested first: with no call there is no result to dereference.
        return reply.calls == 1 && !reply.result->hasValue()
            && reply.result->error().hiddenItemError() == HiddenItemError::authenticationCancelled;
    }

    std::shared_ptr<FakeUserPresenceAuthenticator> authenticator;
    HiddenItemSecurityManager manager;
    QStringList events;
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
};

// Changes are announced through the main queue, so events stays empty until it is drained; a call
// that changes neither the state nor the text must add nothing.
TEST_F(HiddenItemSessionTest, MarkAndLockAnnounceOnlyRealChangesOnTheMainQueue)
{
    manager.markItemUnlockedInSession(a, QStringLiteral("secret"));
    EXPECT_TRUE(events.isEmpty()); // later, not at once
    drainMainQueue();
    EXPECT_EQ(events, QStringList{"changed:a"});
    EXPECT_TRUE(manager.isItemUnlockedInSession(a));
    EXPECT_EQ(manager.cachedRevealedText(a), QStringLiteral("secret"));

    manager.markItemUnlockedInSession(a, QStringLiteral("secret")); // same text: nothing
    manager.markItemUnlockedInSession(a, std::nullopt);             // nil keeps the text: nothing
    drainMainQueue();
    EXPECT_EQ(events.size(), 1);
    EXPECT_EQ(manager.cachedRevealedText(a), QStringLiteral("secret"));

    manager.markItemUnlockedInSession(a, QStringLiteral("edited"));
    drainMainQueue();
    EXPECT_EQ(events, (QStringList{"changed:a", "changed:a"}));
    EXPECT_EQ(manager.cachedRevealedText(a), QStringLiteral("edited"));

    // Unlocking without a text is a change; the item has no cached text yet.
    manager.markItemUnlockedInSession(b, std::nullopt);
    // Locking an item that was never unlocked still announces it.
    const QUuid never = QUuid::createUuid();
    manager.lockItemInSession(never);
    manager.lockItemInSession(a);
    drainMainQueue();
    // The three new entries keep the order of the calls: b unlocked, the unknown id locked, a
    // locked.
    EXPECT_EQ(events, (QStringList{"changed:a", "changed:a", "changed:b", "changed:?", "changed:a"}));
    EXPECT_TRUE(manager.isItemUnlockedInSession(b));
    EXPECT_EQ(manager.cachedRevealedText(b), std::nullopt);
    EXPECT_FALSE(manager.isItemUnlockedInSession(a));
    EXPECT_EQ(manager.cachedRevealedText(a), std::nullopt);
}

TEST_F(HiddenItemSessionTest, ResetLocksEverythingAndAnnouncesResetBeforeTheChange)
{
    manager.markItemUnlockedInSession(a, QStringLiteral("x"));
    manager.markItemUnlockedInSession(b, QStringLiteral("y"));
    drainMainQueue();
    events.clear();
    const auto generation = manager.sessionGeneration();

    manager.resetSession();
    EXPECT_EQ(events, QStringList{"reset"}); // before resetSession returned
    EXPECT_EQ(authenticator->cancelCount, 1);
    EXPECT_EQ(manager.sessionGeneration(), generation + 1);
    for (const QUuid &id : {a, b}) {
        EXPECT_FALSE(manager.isItemUnlockedInSession(id));
        EXPECT_EQ(manager.cachedRevealedText(id), std::nullopt);
    }
    drainMainQueue();
    EXPECT_EQ(events, (QStringList{"reset", "changed:all"}));

    // The conceal operation's announcement is synchronous, on the caller's thread.
    manager.notifySessionChanged(a);
    EXPECT_EQ(events.last(), QStringLiteral("changed:a"));
}

TEST_F(HiddenItemSessionTest, PromptRepliesLaterOnTheMainQueueWithTheAuthenticatorsResult)
{
    Reply reply;
    manager.authenticateUser(std::nullopt, record(reply));
    EXPECT_EQ(authenticator->pendingCount(), 0); // nothing runs before the main queue gets to it
    drainMainQueue();
    ASSERT_EQ(authenticator->pendingCount(), 1);
    EXPECT_EQ(authenticator->reasons, QStringList{"Authenticate to reveal hidden clipboard content"});
    EXPECT_TRUE(manager.isAuthenticating());

    ASSERT_TRUE(authenticator->succeed());
    // The fake runs its completion inside succeed(), so a count of 0 here shows that the manager
    // queues the answer instead of passing it straight on.
    EXPECT_EQ(reply.calls, 0); // moved to the main queue
    drainMainQueue();
    ASSERT_EQ(reply.calls, 1);
    EXPECT_TRUE(reply.onMainThread);
    EXPECT_TRUE(reply.result->hasValue());
    EXPECT_FALSE(manager.isAuthenticating());

    // The framework's error goes through unchanged, with the caller's reason.
    Reply cancelled;
    manager.authenticateUser(QStringLiteral("Authenticate to clear all clipboard history"), record(cancelled));
    drainMainQueue();
    EXPECT_EQ(authenticator->reasons.last(), QStringLiteral("Authenticate to clear all clipboard history"));
    const AuthenticationError userCancel = AuthenticationError::deviceOwner(AuthenticationError::userCancel, "u");
    ASSERT_TRUE(authenticator->fail(userCancel));
    drainMainQueue();
    ASSERT_EQ(cancelled.calls, 1);
    EXPECT_EQ(cancelled.result->error(), AuthenticationFailure(userCancel));
    EXPECT_FALSE(manager.isAuthenticating());
}

// Both requests are queued before either runs; the first opens the prompt, and the second finds it
// open and is refused with authenticationCancelled.
TEST_F(HiddenItemSessionTest, OnlyOnePromptAtATime)
{
    Reply first;
    Reply second;
    manager.authenticateUser(std::nullopt, record(first));
    manager.authenticateUser(std::nullopt, record(second));
    drainMainQueue();
    EXPECT_EQ(authenticator->pendingCount(), 1);
    EXPECT_TRUE(refused(second));
    EXPECT_EQ(first.calls, 0); // the running prompt is left alone

    ASSERT_TRUE(authenticator->succeed());
    drainMainQueue();
    ASSERT_EQ(first.calls, 1);
    EXPECT_TRUE(first.result->hasValue());
}

// The fake leaves replyOnCancel off, so a reset does not answer the open prompt. That lets the
// test hold the old session's prompt open and answer it with success afterwards.
TEST_F(HiddenItemSessionTest, RequestsAndRepliesAreBoundToTheirSession)
{
    // Asked, then reset before the main queue ran the request: no prompt at all.
    Reply early;
    manager.authenticateUser(std::nullopt, record(early));
    manager.resetSession();
    drainMainQueue();
    EXPECT_TRUE(refused(early));
    EXPECT_TRUE(authenticator->reasons.isEmpty());

    // A successful reply that arrives after a reset unlocks nothing.
    Reply late;
    manager.authenticateUser(std::nullopt, record(late));
    drainMainQueue();
    ASSERT_EQ(authenticator->pendingCount(), 1);
    manager.resetSession();
    EXPECT_TRUE(manager.isAuthenticating()); // until the dismissed prompt's reply is handled

    // Right after the reset, before that reply is handled, a new request is refused.
    Reply meanwhile;
    manager.authenticateUser(std::nullopt, record(meanwhile));
    drainMainQueue();
    EXPECT_TRUE(refused(meanwhile));
    EXPECT_EQ(authenticator->pendingCount(), 1);

    // The authenticator reports success, but the manager turns it into authenticationCancelled
    // because the session has changed since the request.
    ASSERT_TRUE(authenticator->succeed());
    drainMainQueue();
    EXPECT_TRUE(refused(late));
    EXPECT_FALSE(manager.isAuthenticating());

    // The next session prompts again.
    Reply next;
    manager.authenticateUser(std::nullopt, record(next));
    drainMainQueue();
    ASSERT_TRUE(authenticator->succeed());
    drainMainQueue();
    ASSERT_EQ(next.calls, 1);
    EXPECT_TRUE(next.result->hasValue());
}

TEST_F(HiddenItemSessionTest, UnavailablePromptStillRepliesLater)
{
    // The fake now answers inside authenticate(), so the reply comes with no prompt ever pending.
    authenticator->unavailable = AuthenticationFailure::unavailable();
    Reply reply;
    manager.authenticateUser(std::nullopt, record(reply));
    drainMainQueue();
    ASSERT_EQ(reply.calls, 1);
    EXPECT_EQ(reply.result->error(), AuthenticationFailure::unavailable());
    EXPECT_FALSE(manager.isAuthenticating());
}

TEST(HiddenItemSession, NoReplyAfterTheManagerIsGone)
{
    auto authenticator = std::make_shared<FakeUserPresenceAuthenticator>();
    int calls = 0;
    {
        // The shared authenticator outlives the manager and still holds the completion, so
        // succeed() below does run it; the caller's callback must not be reached through it.
        HiddenItemSecurityManager manager(authenticator);
        manager.authenticateUser(std::nullopt, [&calls](UserPresenceResult) { ++calls; });
        drainMainQueue();
        ASSERT_EQ(authenticator->pendingCount(), 1);
    }
    ASSERT_TRUE(authenticator->succeed());
    drainMainQueue();
    EXPECT_EQ(calls, 0);
}

// Four threads walk the same 16 ids, each shifted by its own number: thread 0 at i = 5 and thread
// 3 at i = 2 both work on ids[5].
TEST(HiddenItemSession, SessionSetIsSafeToUseFromManyThreads)
{
    HiddenItemSecurityManager manager(std::make_shared<FakeUserPresenceAuthenticator>());
    std::vector<QUuid> ids;
    for (int i = 0; i < 16; ++i)
        ids.push_back(QUuid::createUuid());
    std::atomic<bool> broken{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                const QUuid &id = ids[std::size_t((i + t) % ids.size())];
                manager.markItemUnlockedInSession(id, QString::number(i));
                // Reads race with the writes of the other threads.
                (void)manager.cachedRevealedText(id);
                (void)manager.isItemUnlockedInSession(id);
                manager.lockItemInSession(id);
                // Nothing here resets the session, so the generation must stay 0 throughout.
                if (manager.sessionGeneration() != 0)
                    broken = true;
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_FALSE(broken);
    // Every mark is followed by a lock from the same thread, so whichever thread touched an id
    // last has left it locked.
    for (const QUuid &id : ids)
        EXPECT_FALSE(manager.isItemUnlockedInSession(id));
    // The threads' queued announcements are delivered while the manager still exists.
    drainMainQueue();
}

} // namespace
} // namespace vanto
