/*
 * Runs the notification service against a fake server on a real message bus and checks what it
 * sends and which answers it believes. A post goes out over the service's own connection, the fake
 * records it and hands out an id, and the tests then send signals that carry that id. An answer
 * must come from the owner of the server's bus name, have the right shape and name an id still
 * tracked. Since signals arrive asynchronously, tests that expect nothing either send a valid
 * signal last or wait out a time limit.
 */
#include "platform/notifications/FreedesktopNotificationService.h"

#include "tests/support/BusPeer.h"
#include "tests/support/FakeNotificationServer.h"
#include "tests/support/Wait.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vanto;
using test::BusPeer;
using test::FakeNotificationServer;

namespace {

using Service = FreedesktopNotificationService;

// The second argument is a QVariant so that a test can choose its D-Bus type: a string for a
// proper action, an unsigned number for a close reason, or a wrong type on purpose.
QDBusMessage notificationSignal(const QString &name, uint id, const QVariant &second)
{
    QDBusMessage message = QDBusMessage::createSignal(Service::objectPath, Service::interfaceName, name);
    message << id << second;
    return message;
}

QDBusMessage actionInvoked(uint id, const QString &action = QStringLiteral("capture-pause-again"))
{
    return notificationSignal(QStringLiteral("ActionInvoked"), id, action);
}

NotificationService::Request resumedRequest(const QString &identifier, double duration)
{
    NotificationService::Request request;
    request.identifier = identifier;
    request.title = QStringLiteral("Clipboard capture resumed");
    request.body = QStringLiteral("Nimbra Vanto is capturing new clipboard items again.");
    request.categoryIdentifier = QStringLiteral("capture-resumed");
    request.actions = {{QStringLiteral("capture-pause-again"), QStringLiteral("Pause again")}};
    // The duration travels in userInfo, which is never sent as part of the action signal. The
    // service has to keep it by id and give it back with the action.
    request.userInfo.insert(QStringLiteral("capturePauseDuration"), duration);
    return request;
}

// The peers stand for separate senders on the bus: one owns the notification name, one never does,
// and the service under test uses the third. The signal's sender is what sets the first two apart.
struct NotificationBus {
    BusPeer server{QStringLiteral("notification-server")};
    BusPeer stranger{QStringLiteral("stranger")};
    BusPeer us{QStringLiteral("vanto")};
    FakeNotificationServer fake;

    NotificationBus()
    {
        // The object is exported before the name is claimed, so whoever finds the name also finds
        // an object that answers.
        server.connection().registerObject(Service::objectPath, &fake, QDBusConnection::ExportAllSlots);
        server.claim(Service::serviceName);
    }
};

// Posts and waits for the server's id.
uint post(Service &service, FakeNotificationServer &server, const NotificationService::Request &request)
{
    // The spy must exist before the post, or an early result would be missed.
    QSignalSpy finished(&service, &Service::postFinished);
    // The id is read before posting because the fake gives this value to the next notification.
    // That holds only while one post is under way at a time.
    const uint id = server.nextId;
    service.post(request);
    // The first argument of postFinished tells whether the server accepted the post. A timeout and
    // a refusal both return 0, which the notification standard does not allow as an id.
    if (!test::waitUntil([&] { return finished.count() == 1; }) || !finished.first().first().toBool())
        return 0;
    return id;
}

} // namespace

TEST(FreedesktopNotificationServiceTest, PostsTheNotificationWithItsAction)
{
    NotificationBus bus;
    Service service(bus.us.connection());
    ASSERT_NE(post(service, bus.fake, resumedRequest(QStringLiteral("capture-resumed-A"), 300)), 0u);
    ASSERT_EQ(bus.fake.shown.size(), 1);
    const auto &shown = bus.fake.shown.first();
    EXPECT_EQ(shown.application, QStringLiteral("Nimbra Vanto"));
    EXPECT_EQ(shown.summary, QStringLiteral("Clipboard capture resumed"));
    EXPECT_EQ(shown.body, QStringLiteral("Nimbra Vanto is capturing new clipboard items again."));
    // D-Bus takes actions as a flat list of pairs, identifier first and label second, so one
    // action gives two strings.
    EXPECT_EQ(shown.actions, (QStringList{QStringLiteral("capture-pause-again"), QStringLiteral("Pause again")}));
    EXPECT_EQ(shown.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("com.nimbra.vanto"));

    NotificationService::AuthorizationStatus status = NotificationService::AuthorizationStatus::notDetermined;
    // There is no wait before the check, so the callback has to run before this call returns. The
    // start value differs from the expected one, so a callback that never runs fails the test.
    service.getAuthorizationStatus([&](NotificationService::AuthorizationStatus s) { status = s; });
    EXPECT_EQ(status, NotificationService::AuthorizationStatus::authorized);
}

TEST(FreedesktopNotificationServiceTest, ActionFromTheServerReachesUsOnceWithItsUserInfo)
{
    NotificationBus bus;
    Service service(bus.us.connection());
    QSignalSpy invoked(&service, &NotificationService::actionInvoked);
    const uint id = post(service, bus.fake, resumedRequest(QStringLiteral("capture-resumed-B"), 1800));
    ASSERT_NE(id, 0u);

    bus.server.sendAndFlush(actionInvoked(id));
    ASSERT_TRUE(test::waitUntil([&] { return invoked.count() == 1; }));
    EXPECT_EQ(invoked.first().at(0).toString(), QStringLiteral("capture-resumed-B"));
    EXPECT_EQ(invoked.first().at(1).toString(), QStringLiteral("capture-pause-again"));
    // The signal carried only an id and an action name, so 1800 can come only from what the
    // service stored when it posted.
    EXPECT_EQ(invoked.first().at(2).toMap().value(QStringLiteral("capturePauseDuration")).toDouble(), 1800.0);

    // A repeated signal does not start the same pause twice.
    bus.server.sendAndFlush(actionInvoked(id));
    // The first answer has to use up the id. Waiting for a second signal that should not come
    // takes the whole time limit.
    EXPECT_FALSE(test::waitUntil([&] { return invoked.count() > 1; }, 500));
}

TEST(FreedesktopNotificationServiceTest, IgnoresOtherSendersUnknownIdsAndMalformedSignals)
{
    NotificationBus bus;
    Service service(bus.us.connection());
    QSignalSpy invoked(&service, &NotificationService::actionInvoked);
    const uint target = post(service, bus.fake, resumedRequest(QStringLiteral("capture-resumed-C"), 300));
    const uint marker = post(service, bus.fake, resumedRequest(QStringLiteral("capture-resumed-M"), 300));
    ASSERT_NE(target, 0u);
    ASSERT_NE(marker, 0u);

    // Four signals that must be dropped, each wrong in one way: a right id from the wrong sender,
    // an id that was never issued, a number where the action string belongs, and a missing second
    // argument.
    bus.stranger.sendAndFlush(actionInvoked(target));
    bus.server.sendAndFlush(actionInvoked(marker + 40));
    bus.server.sendAndFlush(notificationSignal(QStringLiteral("ActionInvoked"), target, 5));
    QDBusMessage shortSignal =
        QDBusMessage::createSignal(Service::objectPath, Service::interfaceName, QStringLiteral("ActionInvoked"));
    shortSignal << target;
    bus.server.sendAndFlush(shortSignal);
    // A real answer for another notification: once it is in, everything before it was handled.
    bus.server.sendAndFlush(actionInvoked(marker));
    // The wait accepts more than one signal, because two arriving together would jump past an
    // exact count and end in a timeout. The exact count is checked further down.
    ASSERT_TRUE(test::waitUntil([&] { return invoked.count() >= 1; }));
    EXPECT_FALSE(test::waitUntil([&] { return invoked.count() > 1; }, 500));
    ASSERT_EQ(invoked.count(), 1);
    EXPECT_EQ(invoked.first().at(0).toString(), QStringLiteral("capture-resumed-M"));

    // The impostor's signal did not use up the real one.
    bus.server.sendAndFlush(actionInvoked(target));
    // This also shows that the malformed signals for the same id, sent by the real server, left it
    // tracked.
    ASSERT_TRUE(test::waitUntil([&] { return invoked.count() == 2; }));
    EXPECT_EQ(invoked.last().at(0).toString(), QStringLiteral("capture-resumed-C"));
}

TEST(FreedesktopNotificationServiceTest, ForgetsIdsThatWereClosedOrBelongToAFormerServer)
{
    NotificationBus bus;
    Service service(bus.us.connection());
    QSignalSpy invoked(&service, &NotificationService::actionInvoked);
    const uint closed = post(service, bus.fake, resumedRequest(QStringLiteral("capture-resumed-D"), 300));
    const uint kept = post(service, bus.fake, resumedRequest(QStringLiteral("capture-resumed-E"), 300));
    ASSERT_NE(closed, 0u);
    ASSERT_NE(kept, 0u);
    EXPECT_EQ(service.trackedNotificationCount(), 2);

    // The close reason is an unsigned number in the protocol, hence 2u.
    bus.server.sendAndFlush(notificationSignal(QStringLiteral("NotificationClosed"), closed, 2u));
    // Waiting here makes sure the close was handled before the action for the same id is sent.
    ASSERT_TRUE(test::waitUntil([&] { return service.trackedNotificationCount() == 1; }));
    bus.server.sendAndFlush(actionInvoked(closed));

    // Another server takes over the name: it never issued `kept`.
    bus.server.release(Service::serviceName);
    // The name has to be released first, as the successor's claim is asserted and the name can
    // have only one owner.
    BusPeer successor(QStringLiteral("successor-server"));
    ASSERT_TRUE(successor.claim(Service::serviceName));
    ASSERT_TRUE(test::waitUntil([&] { return service.trackedNotificationCount() == 0; }));
    // The id is tried from both sides: the new owner never issued it, and the former one no longer
    // owns the name. The final wait also covers the action sent for the closed id above.
    successor.sendAndFlush(actionInvoked(kept));
    bus.server.sendAndFlush(actionInvoked(kept));
    EXPECT_FALSE(test::waitUntil([&] { return invoked.count() > 0; }, 500));
}

TEST(FreedesktopNotificationServiceTest, WithoutAServerNothingIsShownAndNothingBreaks)
{
    BusPeer us(QStringLiteral("alone"));
    Service service(us.connection());
    QSignalSpy finished(&service, &Service::postFinished);
    service.post(resumedRequest(QStringLiteral("capture-resumed-F"), 300));
    // No peer claims the notification name in this test. The post must still finish, with false,
    // so that a caller waiting for the result is not left hanging.
    ASSERT_TRUE(test::waitUntil([&] { return finished.count() == 1; }, 15000));
    EXPECT_FALSE(finished.first().first().toBool());
    // A failed post has no id from a server, so nothing may stay tracked for it.
    EXPECT_EQ(service.trackedNotificationCount(), 0);
}
