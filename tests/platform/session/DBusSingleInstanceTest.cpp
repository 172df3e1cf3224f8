/*
 * Checks that one copy of the application owns a bus name and that later starts reach it by a
 * signal. claimOrForward returns true when the caller should run, and false when another copy runs
 * and the caller must exit; its argument says whether that copy is asked to show itself. The tests
 * use a separate bus peer for each process they imitate. They also cover the moments in which a
 * show or the name itself could slip through: before anyone listens, and while the running copy is
 * ending.
 */
#include "platform/session/DBusSingleInstance.h"

#include "tests/support/BusPeer.h"
#include "tests/support/Wait.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vanto;
using test::BusPeer;

namespace {

// Carries no arguments, which is part of what makes it valid; a test adds one to see it refused.
QDBusMessage showSignal()
{
    return QDBusMessage::createSignal(DBusSingleInstance::objectPath, DBusSingleInstance::interfaceName,
                                      DBusSingleInstance::showSignal);
}

} // namespace

TEST(DBusSingleInstanceTest, SecondStartHandsShowToTheRunningCopy)
{
    BusPeer firstBus(QStringLiteral("first-start"));
    BusPeer secondBus(QStringLiteral("second-start"));
    DBusSingleInstance first(firstBus.connection());
    QSignalSpy shown(&first, &SingleInstance::showRequested);

    ASSERT_TRUE(first.claimOrForward(false));
    EXPECT_TRUE(first.ownsName());

    {
        // A start without "--show" only learns that it must exit.
        DBusSingleInstance second(secondBus.connection());
        EXPECT_FALSE(second.claimOrForward(false));
        EXPECT_FALSE(second.ownsName());
    }
    // A claim that is merely refused must not disturb the running copy, so the whole time limit
    // has to pass without a show.
    EXPECT_FALSE(test::waitUntil([&] { return shown.count() > 0; }, 500));

    {
        DBusSingleInstance second(secondBus.connection());
        QSignalSpy secondShown(&second, &SingleInstance::showRequested);
        EXPECT_FALSE(second.claimOrForward(true));
        ASSERT_TRUE(test::waitUntil([&] { return shown.count() == 1; }));
        // The forwarding start must not take its own signal for a request to itself.
        EXPECT_EQ(secondShown.count(), 0);
    }
    EXPECT_FALSE(test::waitUntil([&] { return shown.count() > 1; }, 500));
}

TEST(DBusSingleInstanceTest, AcceptsOnlyTheArgumentLessShowSignal)
{
    BusPeer runningBus(QStringLiteral("running"));
    BusPeer otherBus(QStringLiteral("other-process"));
    DBusSingleInstance running(runningBus.connection());
    ASSERT_TRUE(running.claimOrForward(false));
    QSignalSpy shown(&running, &SingleInstance::showRequested);

    // Three signals that differ from the right one in a single point each: an extra argument,
    // another name, another object path. The right one is sent last over the same connection, so
    // the others have been handled once it arrives.
    QDBusMessage withData = showSignal();
    withData << QStringLiteral("--settings");
    otherBus.sendAndFlush(withData);
    otherBus.sendAndFlush(QDBusMessage::createSignal(DBusSingleInstance::objectPath, DBusSingleInstance::interfaceName,
                                                     QStringLiteral("hide")));
    otherBus.sendAndFlush(QDBusMessage::createSignal(QStringLiteral("/elsewhere"), DBusSingleInstance::interfaceName,
                                                     DBusSingleInstance::showSignal));
    // The show signal itself, from any process of the session (as "dbus-send" would send it).
    otherBus.sendAndFlush(showSignal());

    // Accepts more than one so that a wrongly accepted signal is reported by the next check
    // instead of by a timeout here.
    ASSERT_TRUE(test::waitUntil([&] { return shown.count() >= 1; }));
    EXPECT_FALSE(test::waitUntil([&] { return shown.count() > 1; }, 500));
}

TEST(DBusSingleInstanceTest, NameIsFreeAgainOnceTheRunningCopyIsGone)
{
    BusPeer firstBus(QStringLiteral("gone-first"));
    BusPeer laterBus(QStringLiteral("gone-later"));
    {
        // The inner block ends the object while its bus connection stays open. The name must
        // therefore be given up by the object's destructor, not by the connection closing.
        DBusSingleInstance first(firstBus.connection());
        ASSERT_TRUE(first.claimOrForward(false));
    }
    DBusSingleInstance later(laterBus.connection());
    // With the name free there is nobody to forward to, so asking for a show still claims the name
    // and returns true.
    EXPECT_TRUE(later.claimOrForward(true));
    EXPECT_TRUE(later.ownsName());
}

// A show that came between our claim and the delegate's start used to be lost.
TEST(DBusSingleInstanceTest, AShowBeforeAnyoneListensIsDeliveredToTheFirstListener)
{
    BusPeer runningBus(QStringLiteral("early-running"));
    BusPeer otherBus(QStringLiteral("early-other"));
    DBusSingleInstance running(runningBus.connection());
    ASSERT_TRUE(running.claimOrForward(false));

    otherBus.sendAndFlush(showSignal());
    otherBus.sendAndFlush(showSignal());
    // Both signals must be waiting before the spy is made, or it would simply receive them live
    // and test nothing about the delay.
    ASSERT_TRUE(test::waitUntil([&] { return running.hasPendingShow(); }));

    QSignalSpy shown(&running, &SingleInstance::showRequested);
    // Connecting the spy is what releases the waiting show. Two were sent, yet one is delivered,
    // as only the fact that a show is pending is kept.
    ASSERT_TRUE(test::waitUntil([&] { return shown.count() == 1; }));
    EXPECT_FALSE(running.hasPendingShow());
    EXPECT_FALSE(test::waitUntil([&] { return shown.count() > 1; }, 300));
}

// The running copy ending between our refused claim and the lookup of its name used to make
// the new start exit too, leaving nothing running.
TEST(DBusSingleInstanceTest, ARunningCopyThatEndsDuringTheClaimIsSucceededByThisStart)
{
    BusPeer endingBus(QStringLiteral("ending-copy"));
    BusPeer laterBus(QStringLiteral("later-start"));
    // This peer only holds the name, which is enough to have the first claim refused.
    ASSERT_TRUE(endingBus.claim(DBusSingleInstance::serviceName));

    DBusSingleInstance later(laterBus.connection());
    int lookups = 0;
    // The hook runs after the refused claim and before the owner is looked up, which places the
    // release exactly in that gap. The lookup then finds no owner, and the start has to claim the
    // name again.
    later.beforeOwnerLookup = [&] {
        ++lookups;
        endingBus.release(DBusSingleInstance::serviceName);
    };
    EXPECT_TRUE(later.claimOrForward(true));
    EXPECT_TRUE(later.ownsName());
    // One round is enough: the second claim succeeds, so the owner is not looked up again.
    EXPECT_EQ(lookups, 1);

    // And it listens like any running copy.
    QSignalSpy shown(&later, &SingleInstance::showRequested);
    endingBus.sendAndFlush(showSignal());
    EXPECT_TRUE(test::waitUntil([&] { return shown.count() == 1; }));
}
