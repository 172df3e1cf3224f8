#include "platform/session/TerminationSignalNotifier.h"

#include "tests/support/Wait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>

using namespace vanto;

TEST(TerminationSignalNotifierTest, DeliversTermAndIntOnTheMainThread)
{
    TerminationSignalNotifier notifier;
    ASSERT_TRUE(notifier.isInstalled());
    QSignalSpy spy(&notifier, &TerminationSignalNotifier::terminationRequested);

    // Delivered from the handler through the pipe, not from inside it.
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_EQ(spy.count(), 0);
    ASSERT_TRUE(test::waitUntil([&] { return spy.count() == 1; }));
    EXPECT_EQ(spy.takeFirst().first().toInt(), SIGTERM);

    ASSERT_EQ(std::raise(SIGINT), 0);
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(test::waitUntil([&] { return spy.count() == 2; }));
    EXPECT_EQ(spy.at(0).first().toInt(), SIGINT);
    EXPECT_EQ(spy.at(1).first().toInt(), SIGTERM);
}

TEST(TerminationSignalNotifierTest, OneInstanceHoldsTheHandlersAtATime)
{
    {
        TerminationSignalNotifier first;
        TerminationSignalNotifier second;
        EXPECT_TRUE(first.isInstalled());
        EXPECT_FALSE(second.isInstalled());
    }
    TerminationSignalNotifier again;
    EXPECT_TRUE(again.isInstalled());
    QSignalSpy spy(&again, &TerminationSignalNotifier::terminationRequested);
    ASSERT_EQ(std::raise(SIGINT), 0);
    EXPECT_TRUE(test::waitUntil([&] { return spy.count() == 1; }));
}
