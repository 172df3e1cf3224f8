/*
 * Drives LaunchAtLoginManager against a fake login item service whose status and failures are set
 * by hand and which counts the calls it gets. The tests cover when a change reaches the service,
 * how a failure is both returned and logged, and how a status is read. Log output is caught by
 * swapping Qt's message handler for the life of a LogCapture object.
 */
#include "app/Models/LaunchAtLoginManager.h"

#include "tests/support/platform/login/FakeLoginItemService.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

struct LogLine {
    QtMsgType type;
    QString category;
    QString message;
};

// Qt takes the handler as a plain function pointer, which cannot carry an object, so the target
// list has to be reachable from here. It is null while nothing is captured.
QList<LogLine> *capturedLines = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (capturedLines)
        capturedLines->append({type, QString::fromLatin1(context.category), message});
}

// Only one may live at a time: when an inner one ends it clears the shared pointer, and an outer
// one would then record nothing. Captured messages are not passed on to the previous handler.
class LogCapture {
public:
    LogCapture()
    {
        capturedLines = &lines;
        m_previous = qInstallMessageHandler(captureMessage);
    }
    ~LogCapture()
    {
        // The old handler goes back first, so the pointer is cleared only once new messages no
        // longer come here.
        qInstallMessageHandler(m_previous);
        capturedLines = nullptr;
    }
    QList<LogLine> lines;

private:
    QtMessageHandler m_previous;
};

} // namespace

TEST(LaunchAtLoginManager, SetEnabledCallsTheServiceOnlyWhenTheStateDiffers)
{
    // Waiting for approval counts as not enabled: enabling registers again, and disabling makes no
    // call.
    const struct {
        const char *name;
        LoginItemStatus status;
        bool wanted;
        int registerCalls;
        int unregisterCalls;
    } cases[] = {
        {"enable when enabled", LoginItemStatus::enabled, true, 0, 0},
        {"enable when not registered", LoginItemStatus::notRegistered, true, 1, 0},
        {"enable when waiting for approval", LoginItemStatus::requiresApproval, true, 1, 0},
        {"enable when not found", LoginItemStatus::notFound, true, 1, 0},
        {"disable when enabled", LoginItemStatus::enabled, false, 0, 1},
        {"disable when not registered", LoginItemStatus::notRegistered, false, 0, 0},
        {"disable when waiting for approval", LoginItemStatus::requiresApproval, false, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeLoginItemService service;
        service.currentStatus = c.status;
        LaunchAtLoginManager manager(service);
        EXPECT_TRUE(manager.setEnabled(c.wanted));
        EXPECT_EQ(service.registerCalls, c.registerCalls);
        EXPECT_EQ(service.unregisterCalls, c.unregisterCalls);
    }
}

TEST(LaunchAtLoginManager, FailureIsLoggedOnceAndReturned)
{
    FakeLoginItemService service;
    service.registerFailure = LoginItemError{"disk full"};
    LaunchAtLoginManager manager(service);

    LogCapture capture;
    const auto result = manager.setEnabled(true);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().localizedDescription, "disk full");
    // Stops the test here if nothing was logged, since the lines below index into the list.
    ASSERT_EQ(capture.lines.size(), 1);
    EXPECT_EQ(capture.lines[0].type, QtCriticalMsg);
    EXPECT_EQ(capture.lines[0].category, "com.nimbra.vanto.LaunchAtLogin");
    EXPECT_EQ(capture.lines[0].message, "LaunchAtLoginManager error: disk full");

    service.registerFailure.reset();
    // The status must be enabled, or setEnabled(false) would succeed without calling the service
    // and the failure would not show.
    service.currentStatus = LoginItemStatus::enabled;
    service.unregisterFailure = LoginItemError{"read-only"};
    EXPECT_FALSE(manager.setEnabled(false));
    ASSERT_EQ(capture.lines.size(), 2);
    EXPECT_TRUE(capture.lines[1].message.startsWith("LaunchAtLoginManager error: "));
}

TEST(LaunchAtLoginManager, StatusMapping)
{
    FakeLoginItemService service;
    LaunchAtLoginManager manager(service);
    const struct {
        LoginItemStatus status;
        std::optional<bool> sync;
        bool enabled;
    } cases[] = {
        {LoginItemStatus::enabled, true, true},
        {LoginItemStatus::notRegistered, false, false},
        {LoginItemStatus::requiresApproval, false, false},
        {LoginItemStatus::notFound, std::nullopt, false},
    };
    for (const auto &c : cases) {
        // The status changes after the manager was built, so the manager has to ask the service
        // each time and not keep an earlier answer.
        service.currentStatus = c.status;
        EXPECT_EQ(manager.syncStatus(), c.sync);
        EXPECT_EQ(manager.isEnabled(), c.enabled);
    }
    EXPECT_EQ(service.registerCalls + service.unregisterCalls, 0);
}
