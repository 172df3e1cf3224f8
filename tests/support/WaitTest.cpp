#include "tests/support/Wait.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace vanto;

// A child that ended while the event loop ran, before anyone waited for it, has ended: Qt's
// own wait answers false for it.
TEST(WaitForExit, AcceptsAProcessThatHasAlreadyEnded)
{
    QProcess process;
    process.start(QStringLiteral("/bin/true"));
    ASSERT_TRUE(process.waitForStarted(5000));
    ASSERT_TRUE(test::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 10000));
    EXPECT_TRUE(test::waitForExit(process, 1000));
}

TEST(WaitForExit, WaitsForARunningProcessAndRefusesOneThatNeverStarted)
{
    QProcess running;
    running.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("read line")});
    ASSERT_TRUE(running.waitForStarted(5000));
    EXPECT_FALSE(test::waitForExit(running, 50));
    running.closeWriteChannel();
    EXPECT_TRUE(test::waitForExit(running, 10000));

    QProcess missing;
    missing.start(QStringLiteral("/nonexistent/program"));
    EXPECT_FALSE(test::waitForExit(missing, 1000));
}
