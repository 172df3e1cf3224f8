#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <gtest/gtest.h>

// Nothing installed on the machine can be started on a test's bus: it knows no service but
// its own.
TEST(PrivateSessionBus, OffersNoServiceToStart)
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    ASSERT_NE(bus, nullptr);
    const QDBusReply<QStringList> activatable = bus->activatableServiceNames();
    ASSERT_TRUE(activatable.isValid()) << activatable.error().message().toStdString();
    EXPECT_EQ(activatable.value(), QStringList{QStringLiteral("org.freedesktop.DBus")});
    EXPECT_FALSE(bus->startService(QStringLiteral("org.freedesktop.Notifications")).isValid());
    EXPECT_TRUE(qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS").contains(QStringLiteral("nonexistent")));
}
