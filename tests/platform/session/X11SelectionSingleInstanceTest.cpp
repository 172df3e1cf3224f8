#include "platform/session/X11SelectionSingleInstance.h"

#include "platform/x11/X11Connection.h"

#include "tests/support/TestDisplay.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"
#include "tests/support/platform/session/FakeSingleInstance.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

#include <xcb/xcb.h>

using namespace vanto;

namespace {

QByteArray testDisplayName()
{
    return test::testDisplay()->display().toLocal8Bit();
}

// The selection's owner as the server has it now.
quint32 selectionOwner(const QByteArray &selection)
{
    xcb_connection_t *connection = X11Connection::connect(testDisplayName());
    if (!connection)
        return 0;
    const quint32 atom = X11Connection::atom(connection, selection);
    X11Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom), nullptr));
    xcb_disconnect(connection);
    return owner ? owner->owner : 0;
}

} // namespace

// Each start is its own connection to the display, as each process has.
TEST(X11SelectionSingleInstanceTest, OneCopyRunsPerDisplayAndTakesTheShowRequests)
{
    ASSERT_NE(test::testDisplay(), nullptr);
    auto first = std::make_unique<X11SelectionSingleInstance>(nullptr, testDisplayName());
    ASSERT_TRUE(first->claimOrForward(false));
    EXPECT_TRUE(first->ownsSelection());
    EXPECT_EQ(first->selectionName(), QByteArray("_NIMBRA_VANTO_S0"));
    QSignalSpy shows(first.get(), &SingleInstance::showRequested);

    // A plain second start ends and asks for nothing; one with "--show" hands it over. Both
    // messages, had there been two, are with the first copy once the second start returns.
    {
        X11SelectionSingleInstance plain(nullptr, testDisplayName());
        EXPECT_FALSE(plain.claimOrForward(false));
        EXPECT_FALSE(plain.ownsSelection());
        X11SelectionSingleInstance showing(nullptr, testDisplayName());
        EXPECT_FALSE(showing.claimOrForward(true));
    }
    ASSERT_TRUE(test::waitUntil([&] { return shows.count() > 0; }));
    EXPECT_EQ(shows.count(), 1);
    EXPECT_TRUE(first->ownsSelection());

    // A client that asks for the selection's contents is told there are none, not left waiting.
    QByteArray output;
    EXPECT_NE(test::testDisplay()->run(QStringLiteral("xclip"),
                                       {QStringLiteral("-o"), QStringLiteral("-selection"),
                                        QString::fromLatin1(first->selectionName())},
                                       {}, &output, 20000),
              0);

    // However the running copy ends, its window goes with its connection and the next start runs.
    const QByteArray selection = first->selectionName();
    EXPECT_NE(selectionOwner(selection), 0u);
    first.reset();
    ASSERT_TRUE(test::waitUntil([&] { return selectionOwner(selection) == 0; }));
    X11SelectionSingleInstance next(nullptr, testDisplayName());
    EXPECT_TRUE(next.claimOrForward(true));
}

TEST(X11SelectionSingleInstanceTest, AnotherDisplayRunsACopyOfItsOwn)
{
    X11SelectionSingleInstance here(nullptr, testDisplayName());
    ASSERT_TRUE(here.claimOrForward(false));
    test::XvfbServer other;
    QString error;
    ASSERT_TRUE(other.start(&error)) << error.toStdString();
    X11SelectionSingleInstance there(nullptr, other.display().toLocal8Bit());
    EXPECT_TRUE(there.claimOrForward(false));
    EXPECT_TRUE(there.ownsSelection());
    EXPECT_TRUE(here.ownsSelection());
}

// The bus decides first when it knows the running copy; the display still stops a copy next to
// one the bus does not know, and the bus's show requests come out of the same object.
TEST(X11SelectionSingleInstanceTest, TheBusDecidesFirstAndTheDisplayStillGuards)
{
    X11SelectionSingleInstance running(nullptr, testDisplayName());
    ASSERT_TRUE(running.claimOrForward(false));
    QSignalSpy runningShows(&running, &SingleInstance::showRequested);

    FakeSingleInstance busWithCopy;
    busWithCopy.anotherInstanceRunning = true;
    X11SelectionSingleInstance handedOverOnTheBus(&busWithCopy, testDisplayName());
    EXPECT_FALSE(handedOverOnTheBus.claimOrForward(true));
    EXPECT_EQ(busWithCopy.forwardedShowCount, 1);

    FakeSingleInstance emptyBus;
    X11SelectionSingleInstance secondOnTheDisplay(&emptyBus, testDisplayName());
    EXPECT_FALSE(secondOnTheDisplay.claimOrForward(true));
    EXPECT_EQ(emptyBus.claimCount, 1);
    ASSERT_TRUE(test::waitUntil([&] { return runningShows.count() > 0; }));
    EXPECT_EQ(runningShows.count(), 1);

    test::XvfbServer other;
    QString error;
    ASSERT_TRUE(other.start(&error)) << error.toStdString();
    FakeSingleInstance bus;
    X11SelectionSingleInstance owner(&bus, other.display().toLocal8Bit());
    ASSERT_TRUE(owner.claimOrForward(false));
    QSignalSpy shows(&owner, &SingleInstance::showRequested);
    bus.simulateShowRequest();
    EXPECT_EQ(shows.count(), 1);
}
