#include "platform/appearance/PortalSystemAppearance.h"

#include "tests/support/Wait.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

const QString kService = "org.freedesktop.portal.Desktop";
const QString kPath = "/org/freedesktop/portal/desktop";
const QString kInterface = "org.freedesktop.portal.Settings";

// A desktop portal that only knows the appearance setting.
class FakePortal : public QDBusVirtualObject {
public:
    QVariant colorScheme = QVariant::fromValue(uint(1));
    bool hasReadOne = true;
    // Holds back the answers to reads until release() is called.
    bool holdReplies = false;
    int reads = 0;

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != kInterface)
            return false;
        const bool readOne = message.member() == "ReadOne" && hasReadOne;
        if (!readOne && message.member() != "Read") {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, "no such method"));
            return true;
        }
        ++reads;
        const QVariantList args = message.arguments();
        QDBusMessage reply;
        if (args.value(0) != "org.freedesktop.appearance" || args.value(1) != "color-scheme") {
            reply = message.createErrorReply("org.freedesktop.portal.Error.NotFound", "not found");
        } else {
            // "Read" wraps the value in one variant more.
            const QDBusVariant value(colorScheme);
            reply = message.createReply(readOne ? QVariant::fromValue(value)
                                                : QVariant::fromValue(QDBusVariant(QVariant::fromValue(value))));
        }
        if (holdReplies)
            m_held.append(reply);
        else
            connection.send(reply);
        return true;
    }

    void release(const QDBusConnection &connection)
    {
        for (const QDBusMessage &reply : std::as_const(m_held))
            connection.send(reply);
        m_held.clear();
    }

private:
    QList<QDBusMessage> m_held;
};

void sendSettingChanged(const QDBusConnection &connection, const QString &ns, const QString &key, const QVariant &value)
{
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, "SettingChanged");
    signal << ns << key << QVariant::fromValue(QDBusVariant(value));
    connection.send(signal);
}

class PortalSystemAppearanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no private session bus";
    }

    void TearDown() override
    {
        QDBusConnection::disconnectFromBus("portal");
        QDBusConnection::disconnectFromBus("intruder");
        test::waitUntil([] { return !QDBusConnection::sessionBus().interface()->isServiceRegistered(kService); });
    }

    QDBusConnection startPortal()
    {
        QDBusConnection connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "portal");
        EXPECT_TRUE(connection.registerService(kService));
        EXPECT_TRUE(connection.registerVirtualObject(kPath, &portal));
        return connection;
    }

    // Serves events for a while, for things that must not happen.
    static void settle(int ms = 300)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    FakePortal portal;
};

} // namespace

TEST_F(PortalSystemAppearanceTest, WithoutAPortalTheSystemIsBright)
{
    PortalSystemAppearance appearance;
    QSignalSpy changed(&appearance, &SystemAppearance::changed);
    settle();
    EXPECT_FALSE(appearance.isDark());
    EXPECT_FALSE(appearance.hasAnswer());
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(PortalSystemAppearanceTest, ReadsThePreferenceAndFollowsItsChanges)
{
    const QDBusConnection bus = startPortal();
    PortalSystemAppearance appearance;
    QSignalSpy changed(&appearance, &SystemAppearance::changed);
    // Creation does not wait for the portal.
    EXPECT_FALSE(appearance.isDark());
    ASSERT_TRUE(test::waitUntil([&] { return appearance.isDark(); }));
    EXPECT_EQ(changed.count(), 1);
    sendSettingChanged(bus, "org.freedesktop.appearance", "color-scheme", QVariant::fromValue(uint(2)));
    ASSERT_TRUE(test::waitUntil([&] { return !appearance.isDark(); }));
    EXPECT_EQ(changed.count(), 2);

    // Other settings, and values of another shape, are not a dark preference.
    sendSettingChanged(bus, "org.freedesktop.appearance", "accent-color", QVariant::fromValue(uint(1)));
    sendSettingChanged(bus, "org.gnome.desktop.interface", "color-scheme", QVariant::fromValue(uint(1)));
    sendSettingChanged(bus, "org.freedesktop.appearance", "color-scheme", QVariant("1"));
    sendSettingChanged(bus, "org.freedesktop.appearance", "color-scheme", QVariant::fromValue(uint(1)));
    ASSERT_TRUE(test::waitUntil([&] { return appearance.isDark(); }));
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(PortalSystemAppearanceTest, OlderPortalIsReadThroughRead)
{
    portal.hasReadOne = false;
    startPortal();
    PortalSystemAppearance appearance;
    ASSERT_TRUE(test::waitUntil([&] { return appearance.hasAnswer(); }));
    EXPECT_TRUE(appearance.isDark());
    EXPECT_EQ(portal.reads, 1);
}

TEST_F(PortalSystemAppearanceTest, UnexpectedValuesCountAsBright)
{
    const QVariant values[] = {QVariant("dark"), QVariant::fromValue(uint(7)), QVariant(true),
                               QVariant::fromValue(QStringList{"1"})};
    for (const QVariant &value : values) {
        SCOPED_TRACE(value.typeName());
        portal.colorScheme = value;
        startPortal();
        PortalSystemAppearance appearance;
        ASSERT_TRUE(test::waitUntil([&] { return appearance.hasAnswer(); }));
        EXPECT_FALSE(appearance.isDark());
        TearDown();
    }
}

TEST_F(PortalSystemAppearanceTest, AChangeBeforeTheFirstAnswerWins)
{
    portal.holdReplies = true;
    const QDBusConnection bus = startPortal();
    PortalSystemAppearance appearance;
    ASSERT_TRUE(test::waitUntil([&] { return portal.reads == 1; }));
    sendSettingChanged(bus, "org.freedesktop.appearance", "color-scheme", QVariant::fromValue(uint(2)));
    ASSERT_TRUE(test::waitUntil([&] { return appearance.hasAnswer(); }));
    // The stale answer (dark) arrives after the change and is dropped.
    portal.release(bus);
    settle();
    EXPECT_FALSE(appearance.isDark());
}

TEST_F(PortalSystemAppearanceTest, SignalsFromOtherSendersAreIgnored)
{
    portal.colorScheme = QVariant::fromValue(uint(0));
    const QDBusConnection bus = startPortal();
    PortalSystemAppearance appearance;
    ASSERT_TRUE(test::waitUntil([&] { return appearance.hasAnswer(); }));
    QSignalSpy changed(&appearance, &SystemAppearance::changed);

    const QDBusConnection intruder = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "intruder");
    sendSettingChanged(intruder, "org.freedesktop.appearance", "color-scheme", QVariant::fromValue(uint(1)));
    settle();
    EXPECT_FALSE(appearance.isDark());
    EXPECT_EQ(changed.count(), 0);
}
