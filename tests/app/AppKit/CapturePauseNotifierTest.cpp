/*
 * Drives the pause notifier against a fake notification service and checks what the user gets for
 * a pause transition: a toast, a desktop notification or nothing. The harness replaces the
 * notifier's callbacks, so panel visibility is a plain flag while toasts and requested pauses
 * collect in lists. A transition goes in through handleCapturePauseTransition, a posted request
 * lands in the fake's list, and invoking its action leads back through the notifier to pauseFor.
 * Each test builds its own harness, so its lists start empty.
 */
#include "app/AppKit/CapturePauseNotifier.h"

#include "tests/support/platform/notifications/FakeNotificationService.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vanto;
using Status = NotificationService::AuthorizationStatus;

namespace {

// The callbacks capture this, so a harness has to stay where it was built: a copy would still
// write into the first object's lists.
struct NotifierHarness {
    FakeNotificationService service;
    // Declared after service because it takes a reference to it at construction and, destroyed in
    // reverse order, goes before it.
    CapturePauseNotifier notifier{service};
    bool panelVisible = false;
    QStringList toasts;
    std::vector<double> pauses;

    NotifierHarness()
    {
        notifier.isPanelVisible = [this] { return panelVisible; };
        notifier.showToast = [this](const QString &text) { toasts << text; };
        notifier.pauseFor = [this](double seconds) { pauses.push_back(seconds); };
        notifier.configureCapturePauseNotifications();
        // Permission is granted by default; tests of the other states overwrite it after
        // construction. They pass only if the notifier reads the status when it is about to post
        // or ask, not once during setup.
        service.status = Status::authorized;
    }
};

const QString pausedToast = QStringLiteral("Clipboard capture paused");
const QString resumedToast = QStringLiteral("Clipboard capture resumed");

} // namespace

TEST(CapturePauseNotifierTest, ToastOrNotificationForEachTransition)
{
    struct Case {
        const char *name;
        CapturePauseTransition transition;
        bool panelVisible;
        QStringList toasts;
        // How many requests the fake service must have received, 0 or 1.
        int notifications;
    };
    const Case cases[] = {
        {"paused, panel open", CapturePauseTransition::paused(), true, {pausedToast}, 0},
        {"paused, panel closed", CapturePauseTransition::paused(), false, {}, 0},
        {"resumed by hand, panel open", CapturePauseTransition::resumedManually(), true, {resumedToast}, 0},
        {"resumed by hand, panel closed", CapturePauseTransition::resumedManually(), false, {}, 0},
        {"ran out, panel open", CapturePauseTransition::resumedAutomatically(300), true, {resumedToast}, 0},
        {"ran out, panel closed", CapturePauseTransition::resumedAutomatically(300), false, {}, 1},
    };
    for (const Case &c : cases) {
        // A new harness for each row keeps the toasts and requests of one case out of the next.
        NotifierHarness harness;
        harness.panelVisible = c.panelVisible;
        harness.notifier.handleCapturePauseTransition(c.transition);
        // Both channels are compared in each row, so a case also fails when a toast and a
        // notification appear together.
        EXPECT_EQ(harness.toasts, c.toasts) << c.name;
        EXPECT_EQ(harness.service.posted.size(), c.notifications) << c.name;
    }
}

TEST(CapturePauseNotifierTest, ResumedNotificationCarriesThePauseLength)
{
    NotifierHarness harness;
    harness.notifier.handleCapturePauseTransition(CapturePauseTransition::resumedAutomatically(1800));
    // Posted directly, without a transition, to get a second request whose identifier can be
    // compared with the first. The checks on the contents below use the first one, from the 1800
    // second pause.
    harness.notifier.postCaptureResumedNotification(300);
    ASSERT_EQ(harness.service.posted.size(), 2);
    const auto &request = harness.service.posted.first();
    // The suffix is a UUID in uppercase without braces. QUuid's default text, lowercase and in
    // braces, would not match.
    static const QRegularExpression identifier(
        QStringLiteral("^capture-resumed-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    EXPECT_TRUE(identifier.match(request.identifier).hasMatch()) << request.identifier.toStdString();
    EXPECT_NE(request.identifier, harness.service.posted.last().identifier);
    EXPECT_EQ(request.title, QStringLiteral("Clipboard capture resumed"));
    EXPECT_EQ(request.body, QStringLiteral("Nimbra Vanto is capturing new clipboard items again."));
    EXPECT_EQ(request.categoryIdentifier, QStringLiteral("capture-resumed"));
    ASSERT_EQ(request.actions.size(), 1);
    EXPECT_EQ(request.actions[0].identifier, QStringLiteral("capture-pause-again"));
    EXPECT_EQ(request.actions[0].title, QStringLiteral("Pause again"));
    // The length of the ended pause travels inside the request, so repeating it needs nothing
    // remembered by the notifier.
    EXPECT_EQ(request.userInfo, (QVariantMap{{QStringLiteral("capturePauseDuration"), 1800.0}}));
}

TEST(CapturePauseNotifierTest, PostsOnlyWhenAllowedAndNeverAsksThen)
{
    // A pause that ran out with the panel closed would normally be announced. Without permission
    // it is dropped, and even the undecided state does not raise the permission question at that
    // moment.
    for (Status status : {Status::notDetermined, Status::denied}) {
        NotifierHarness harness;
        harness.service.status = status;
        harness.notifier.handleCapturePauseTransition(CapturePauseTransition::resumedAutomatically(300));
        EXPECT_TRUE(harness.service.posted.isEmpty());
        EXPECT_EQ(harness.service.authorizationRequests, 0);
    }
}

TEST(CapturePauseNotifierTest, AsksForPermissionOnlyWhileUndecided)
{
    NotifierHarness harness;
    harness.service.status = Status::notDetermined;
    harness.notifier.requestCaptureNotificationAuthorizationIfNeeded();
    EXPECT_EQ(harness.service.authorizationRequests, 1);
    // The repeated call leaves the count at 1, so callers need not remember whether they already
    // asked.
    harness.notifier.requestCaptureNotificationAuthorizationIfNeeded();
    EXPECT_EQ(harness.service.authorizationRequests, 1);

    NotifierHarness denied;
    denied.service.status = Status::denied;
    denied.notifier.requestCaptureNotificationAuthorizationIfNeeded();
    EXPECT_EQ(denied.service.authorizationRequests, 0);
}

TEST(CapturePauseNotifierTest, OpenPanelShowsTheToastInsteadOfOurNotification)
{
    NotifierHarness harness;
    // The result tells whether the notification may be shown. It is false only in the combination
    // tested last, our own category with the panel open, and then the toast takes its place.
    EXPECT_TRUE(harness.notifier.presentNotification(QStringLiteral("capture-resumed")));
    harness.panelVisible = true;
    EXPECT_TRUE(harness.notifier.presentNotification(QStringLiteral("other")));
    EXPECT_TRUE(harness.toasts.isEmpty());
    EXPECT_FALSE(harness.notifier.presentNotification(QStringLiteral("capture-resumed")));
    EXPECT_EQ(harness.toasts, QStringList{resumedToast});

    // The panel opened while the permission was being read: toast, no notification.
    harness.toasts.clear();
    // The panel is still marked visible here, so posting has to look at it again instead of
    // relying on a check made before the permission was known.
    harness.notifier.postCaptureResumedNotification(300);
    EXPECT_TRUE(harness.service.posted.isEmpty());
    EXPECT_EQ(harness.toasts, QStringList{resumedToast});
}

TEST(CapturePauseNotifierTest, PauseAgainRepeatsTheEndedPause)
{
    NotifierHarness harness;
    harness.notifier.postCaptureResumedNotification(300);
    ASSERT_EQ(harness.service.posted.size(), 1);
    const auto request = harness.service.posted.first();

    // Clicking the notification itself does nothing.
    harness.service.invokeAction(request, QStringLiteral("default"));
    EXPECT_TRUE(harness.pauses.empty());
    harness.service.invokeAction(request, QStringLiteral("capture-pause-again"));
    // The 300 passed to the post call has gone into the request's data and come back out as the
    // length to pause for.
    EXPECT_EQ(harness.pauses, std::vector<double>{300});
}

TEST(CapturePauseNotifierTest, PauseAgainWithoutAUsableLengthDoesNothing)
{
    NotifierHarness harness;
    // Each value defeats a simpler check. QVariant would convert the text to 300 and true to 1, so
    // the stored type matters; NaN is not caught by a test for zero or less, and infinity counts
    // as positive.
    const QVariant values[] = {QVariant(),
                               QVariant(0.0),
                               QVariant(-300.0),
                               QVariant(std::numeric_limits<double>::quiet_NaN()),
                               QVariant(std::numeric_limits<double>::infinity()),
                               QVariant(QStringLiteral("300")),
                               QVariant(true)};
    for (const QVariant &value : values) {
        // The invalid QVariant stands for a missing key, so the map stays empty for it.
        QVariantMap userInfo;
        if (value.isValid())
            userInfo.insert(QStringLiteral("capturePauseDuration"), value);
        harness.notifier.didReceiveAction(QStringLiteral("capture-resumed-X"), QStringLiteral("capture-pause-again"),
                                          userInfo);
    }
    EXPECT_TRUE(harness.pauses.empty());
    // An integer is accepted as well as a double. Nothing was posted in this harness, so the
    // action depends on the data it carries and not on a known request.
    harness.notifier.didReceiveAction(QStringLiteral("capture-resumed-X"), QStringLiteral("capture-pause-again"),
                                      {{QStringLiteral("capturePauseDuration"), 60}});
    EXPECT_EQ(harness.pauses, std::vector<double>{60});
}
