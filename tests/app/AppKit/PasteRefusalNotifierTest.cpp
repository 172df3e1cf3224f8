/*
 * Checks how a refused paste is reported: as a posted notification when the service's status is
 * authorized, and in the denied cases as a toast if the panel is visible. The notifier gets the
 * service in its constructor; it asks about the panel and shows toasts through two callbacks,
 * which the test sets before calling report(). The wording is checked in the reported text and
 * through the static title() and body().
 */
#include "app/AppKit/PasteRefusalNotifier.h"

#include "tests/support/platform/notifications/FakeNotificationService.h"

#include <gtest/gtest.h>

using namespace vanto;
using Status = NotificationService::AuthorizationStatus;

namespace {

RunningApplication xterm()
{
    RunningApplication application;
    application.bundleIdentifier = QStringLiteral("debian-xterm");
    application.localizedName = QStringLiteral("XTerm");
    application.processIdentifier = 4321;
    return application;
}

} // namespace

// A desktop notification names the application and says where the item is; without a
// notification server the open panel says it, and a closed one nothing more.
TEST(PasteRefusalNotifierTest, TheRefusalIsANotificationElseTheOpenPanelsToast)
{
    const struct {
        const char *name;
        Status status;
        bool panelVisible;
        int notifications;
        int toasts;
    } cases[] = {
        {"server, panel closed", Status::authorized, false, 1, 0},
        {"server, panel open", Status::authorized, true, 1, 0},
        {"no server, panel open", Status::denied, true, 0, 1},
        {"no server, panel closed", Status::denied, false, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh service and notifier for each row keep posts and toasts from adding up across
        // the cases.
        FakeNotificationService service;
        service.status = c.status;
        PasteRefusalNotifier notifier(service);
        QStringList toasts;
        notifier.isPanelVisible = [&] { return c.panelVisible; };
        notifier.showToast = [&](const QString &text) { toasts << text; };
        notifier.report(xterm());
        // Fatal checks, because first() below needs at least one posted notification.
        ASSERT_EQ(service.posted.size(), c.notifications);
        ASSERT_EQ(toasts.size(), c.toasts);
        // Joins title and body, so an expected phrase may stand in either; a toast is one string.
        // value(0) gives an empty string when there is no toast.
        const QString text = c.notifications ? service.posted.first().title + QLatin1Char(' ') + service.posted.first().body
                                             : toasts.value(0);
        if (c.notifications || c.toasts) {
            EXPECT_TRUE(text.contains(QStringLiteral("XTerm"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("no key that pastes the clipboard"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("The item is on the clipboard"))) << text.toStdString();
        }
        EXPECT_EQ(service.authorizationRequests, 0) << "asks nobody";
    }
}

TEST(PasteRefusalNotifierTest, AnApplicationWithoutANameIsNotNamed)
{
    RunningApplication unnamed;
    unnamed.processIdentifier = 99;
    // An application known only by its process identifier and no application at all must give the
    // same wording.
    for (const std::optional<RunningApplication> &application : {std::optional<RunningApplication>(unnamed),
                                                                  std::optional<RunningApplication>()}) {
        EXPECT_EQ(PasteRefusalNotifier::title(application), QStringLiteral("Nothing was pasted"));
        EXPECT_TRUE(PasteRefusalNotifier::body(application).startsWith(QStringLiteral("The application has no key")));
    }
    EXPECT_EQ(PasteRefusalNotifier::title(xterm()), QStringLiteral("Nothing was pasted into XTerm"));
}
