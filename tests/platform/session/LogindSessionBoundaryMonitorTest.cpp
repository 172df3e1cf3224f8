/*
 * Drives the logind session monitor over D-Bus with fake services and reads the outcome from
 * signal spies. The fixture's peers play logind, the screen saver and an unrelated client, and a
 * further peer lends the monitor its connection. Tests connect their spies before start(), and
 * those with a working bus wait for sessionLookupFinished, because the watched session path comes
 * from the look-up's answer. That something is ignored is shown by counts that stay put over a
 * further wait.
 */
#include "platform/session/LogindSessionBoundaryMonitor.h"

#include "tests/support/BusPeer.h"
#include "tests/support/Wait.h"

#include <QCoreApplication>
#include <QDBusObjectPath>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vanto;
using test::BusPeer;

namespace {

using Monitor = LogindSessionBoundaryMonitor;

// Answers the session look-ups as logind does.
class FakeLogindManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public slots:
    // Puts a fixed prefix before the id, so "c7" is answered with a path ending in "_3c7". A
    // monitor that passed its id on as the path would not match it.
    QDBusObjectPath GetSession(const QString &id)
    {
        askedForId = id;
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/login1/session/_3") + id);
    }
    // Answers with one fixed path whatever the pid, so the path alone tells a test which of the
    // two look-ups was used.
    QDBusObjectPath GetSessionByPID(uint pid)
    {
        askedForPid = pid;
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/login1/session/by_pid"));
    }

public:
    QString askedForId;
    uint askedForPid = 0;
};

QDBusMessage booleanSignal(const QString &path, const QString &interface, const QString &name, bool value)
{
    QDBusMessage message = QDBusMessage::createSignal(path, interface, name);
    message << value;
    return message;
}

// The manager is declared last and therefore destroyed first, while the peer whose connection
// exports it still exists. The stranger claims no service name, which is what makes it an
// impostor.
struct LogindFixture {
    BusPeer logind{QStringLiteral("fake-logind")};
    BusPeer screenSaver{QStringLiteral("fake-screensaver")};
    BusPeer stranger{QStringLiteral("stranger")};
    BusPeer us{QStringLiteral("vanto")};
    FakeLogindManager manager;

    LogindFixture()
    {
        // Exported before the name is claimed, so whoever sees the service on the bus also finds
        // its object there.
        logind.connection().registerObject(Monitor::logindPath, &manager, QDBusConnection::ExportAllSlots);
        logind.claim(Monitor::logindService);
        screenSaver.claim(Monitor::screenSaverService);
    }
};

} // namespace

TEST(LogindSessionBoundaryMonitorTest, LockAndSleepSignalsFromTheServicesReachTheMonitor)
{
    LogindFixture bus;
    Monitor monitor(bus.us.connection(), bus.us.connection(), QStringLiteral("c7"));
    QSignalSpy locked(&monitor, &SessionBoundaryMonitor::screenLocked);
    QSignalSpy sleeping(&monitor, &SessionBoundaryMonitor::willSleep);
    QSignalSpy looked(&monitor, &Monitor::sessionLookupFinished);
    monitor.start();
    ASSERT_TRUE(test::waitUntil([&] { return looked.count() == 1; }));
    EXPECT_EQ(bus.manager.askedForId, QStringLiteral("c7"));
    const QString session = monitor.watchedSessionPath();
    EXPECT_EQ(session, QStringLiteral("/org/freedesktop/login1/session/_3c7"));

    bus.logind.sendAndFlush(QDBusMessage::createSignal(session, Monitor::sessionInterface, QStringLiteral("Lock")));
    ASSERT_TRUE(test::waitUntil([&] { return locked.count() == 1; }));

    // The false value goes first. If it counted as a lock, the total would end at 3 instead of 2
    // and the checks below would fail.
    bus.screenSaver.sendAndFlush(booleanSignal(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                               Monitor::screenSaverInterface, QStringLiteral("ActiveChanged"), false));
    bus.screenSaver.sendAndFlush(booleanSignal(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                               Monitor::screenSaverInterface, QStringLiteral("ActiveChanged"), true));
    ASSERT_TRUE(test::waitUntil([&] { return locked.count() == 2; }));

    bus.logind.sendAndFlush(booleanSignal(Monitor::logindPath, Monitor::managerInterface,
                                          QStringLiteral("PrepareForSleep"), false));
    bus.logind.sendAndFlush(booleanSignal(Monitor::logindPath, Monitor::managerInterface,
                                          QStringLiteral("PrepareForSleep"), true));
    ASSERT_TRUE(test::waitUntil([&] { return sleeping.count() == 1; }));
    // A wait used the other way round: the condition turns true on any change, so false means that
    // 500 ms passed with the counts still at 2 and 1.
    EXPECT_FALSE(test::waitUntil([&] { return locked.count() != 2 || sleeping.count() != 1; }, 500));
}

TEST(LogindSessionBoundaryMonitorTest, IgnoresImpostorsOtherSessionsAndMalformedSignals)
{
    LogindFixture bus;
    Monitor monitor(bus.us.connection(), bus.us.connection(), QStringLiteral("c7"));
    QSignalSpy locked(&monitor, &SessionBoundaryMonitor::screenLocked);
    QSignalSpy sleeping(&monitor, &SessionBoundaryMonitor::willSleep);
    QSignalSpy looked(&monitor, &Monitor::sessionLookupFinished);
    monitor.start();
    ASSERT_TRUE(test::waitUntil([&] { return looked.count() == 1; }));
    const QString session = monitor.watchedSessionPath();

    // A client that does not own the service's name.
    bus.stranger.sendAndFlush(QDBusMessage::createSignal(session, Monitor::sessionInterface, QStringLiteral("Lock")));
    // These match what the first test accepts in path, interface, name and argument; the sender is
    // the only difference.
    bus.stranger.sendAndFlush(booleanSignal(Monitor::logindPath, Monitor::managerInterface,
                                            QStringLiteral("PrepareForSleep"), true));
    bus.stranger.sendAndFlush(booleanSignal(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                            Monitor::screenSaverInterface, QStringLiteral("ActiveChanged"), true));
    // Another user's session, and signals with the wrong arguments.
    bus.logind.sendAndFlush(QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1/session/_3c9"),
                                                       Monitor::sessionInterface, QStringLiteral("Lock")));
    QDBusMessage lockWithData = QDBusMessage::createSignal(session, Monitor::sessionInterface, QStringLiteral("Lock"));
    lockWithData << QStringLiteral("now");
    bus.logind.sendAndFlush(lockWithData);
    // The text "true" in place of a boolean: a lenient conversion would read it as going to sleep.
    QDBusMessage sleepAsText = QDBusMessage::createSignal(Monitor::logindPath, Monitor::managerInterface,
                                                          QStringLiteral("PrepareForSleep"));
    sleepAsText << QStringLiteral("true");
    bus.logind.sendAndFlush(sleepAsText);

    // Then one real lock, to know that everything before it was handled.
    bus.logind.sendAndFlush(QDBusMessage::createSignal(session, Monitor::sessionInterface, QStringLiteral("Lock")));
    // At least 1, not exactly 1, so that a wrongly accepted signal does not look like a time-out;
    // the next check then asks for exactly one lock and no sleep.
    ASSERT_TRUE(test::waitUntil([&] { return locked.count() >= 1; }));
    EXPECT_FALSE(test::waitUntil([&] { return locked.count() != 1 || sleeping.count() != 0; }, 500));
}

TEST(LogindSessionBoundaryMonitorTest, FindsTheSessionByProcessWithoutASessionId)
{
    LogindFixture bus;
    Monitor monitor(bus.us.connection(), bus.us.connection(), QString());
    QSignalSpy looked(&monitor, &Monitor::sessionLookupFinished);
    monitor.start();
    ASSERT_TRUE(test::waitUntil([&] { return looked.count() == 1; }));
    EXPECT_EQ(bus.manager.askedForPid, uint(QCoreApplication::applicationPid()));
    EXPECT_EQ(monitor.watchedSessionPath(), QStringLiteral("/org/freedesktop/login1/session/by_pid"));
}

TEST(LogindSessionBoundaryMonitorTest, MissingServicesAreIgnored)
{
    // No fixture here, so no fake owns the logind or screen saver name. The look-up must still
    // report that it finished, with an empty path.
    BusPeer us(QStringLiteral("lonely"));
    Monitor monitor(us.connection(), us.connection(), QStringLiteral("c7"));
    QSignalSpy looked(&monitor, &Monitor::sessionLookupFinished);
    monitor.start();
    ASSERT_TRUE(test::waitUntil([&] { return looked.count() == 1; }));
    EXPECT_TRUE(monitor.watchedSessionPath().isEmpty());

    // Not connected at all: nothing to watch, nothing breaks.
    Monitor offline(QDBusConnection(QStringLiteral("no-such-connection")),
                    QDBusConnection(QStringLiteral("no-such-connection")), QString());
    QSignalSpy offlineLooked(&offline, &Monitor::sessionLookupFinished);
    offline.start();
    // Checked without waiting: with no bus there is no reply to wait for, so start() itself has to
    // report the end of the look-up.
    EXPECT_EQ(offlineLooked.count(), 1);
}

#include "LogindSessionBoundaryMonitorTest.moc"
