#include "platform/preferences/PortalDesktopPreferences.h"

#include "tests/support/Wait.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

const QString kService = "org.freedesktop.portal.Desktop";
const QString kPath = "/org/freedesktop/portal/desktop";
const QString kInterface = "org.freedesktop.portal.Settings";

// A settings portal serving a table of values; unknown keys answer NotFound.
class FakeSettingsPortal : public QDBusVirtualObject {
public:
    QHash<QString, QVariant> values; // "namespace/key"
    bool hasReadOne = true;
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
        const QString key = message.arguments().value(0).toString() + "/" + message.arguments().value(1).toString();
        if (!values.contains(key)) {
            connection.send(message.createErrorReply("org.freedesktop.portal.Error.NotFound", "not found"));
            return true;
        }
        const QDBusVariant value(values.value(key));
        connection.send(message.createReply(readOne ? QVariant::fromValue(value)
                                                    : QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)))));
        return true;
    }
};

void sendSettingChanged(const QDBusConnection &connection, const QString &ns, const QString &key, const QVariant &value)
{
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, "SettingChanged");
    signal << ns << key << QVariant::fromValue(QDBusVariant(value));
    connection.send(signal);
}

class PortalDesktopPreferencesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no private session bus"; }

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

    FakeSettingsPortal portal;
};

} // namespace

TEST_F(PortalDesktopPreferencesTest, ReadsBothPreferencesAtStart)
{
    struct Case {
        const char *name;
        QHash<QString, QVariant> values;
        bool readOne;
        bool reduceMotion;
        bool increasedContrast;
    };
    const Case cases[] = {
        {"nothing set", {}, true, false, false},
        {"reduced motion and higher contrast",
         {{"org.freedesktop.appearance/reduced-motion", QVariant::fromValue(uint(1))},
          {"org.freedesktop.appearance/contrast", QVariant::fromValue(uint(1))}},
         true, true, true},
        {"animations switched off, through Read",
         {{"org.gnome.desktop.interface/enable-animations", QVariant(false)}}, false, true, false},
        {"animations on, no preference",
         {{"org.gnome.desktop.interface/enable-animations", QVariant(true)},
          {"org.freedesktop.appearance/reduced-motion", QVariant::fromValue(uint(0))}},
         true, false, false},
        {"values of another shape",
         {{"org.freedesktop.appearance/reduced-motion", QVariant("1")},
          {"org.freedesktop.appearance/contrast", QVariant::fromValue(uint(7))},
          {"org.gnome.desktop.interface/enable-animations", QVariant::fromValue(uint(0))}},
         true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        portal.values = c.values;
        portal.hasReadOne = c.readOne;
        portal.reads = 0;
        startPortal();
        PortalDesktopPreferences preferences;
        // Every key is asked once (and once more through Read on an older portal).
        ASSERT_TRUE(test::waitUntil([&] { return portal.reads == 3; }));
        ASSERT_TRUE(test::waitUntil(
            [&] { return preferences.reduceMotion() == c.reduceMotion && preferences.increasedContrast() == c.increasedContrast; }));
        TearDown();
    }
}

TEST_F(PortalDesktopPreferencesTest, FollowsChangesFromThePortalOnly)
{
    const QDBusConnection bus = startPortal();
    PortalDesktopPreferences preferences;
    ASSERT_TRUE(test::waitUntil([&] { return portal.reads == 3; }));
    QSignalSpy motion(&preferences, &DesktopPreferences::reduceMotionChanged);
    QSignalSpy contrast(&preferences, &DesktopPreferences::increasedContrastChanged);

    const QDBusConnection intruder = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "intruder");
    sendSettingChanged(intruder, "org.freedesktop.appearance", "contrast", QVariant::fromValue(uint(1)));
    sendSettingChanged(bus, "org.gnome.desktop.interface", "enable-animations", QVariant(false));
    ASSERT_TRUE(test::waitUntil([&] { return motion.count() == 1; }));
    EXPECT_TRUE(preferences.reduceMotion());
    // The portal's own signal came after the intruder's, so the intruder's would have arrived by now.
    EXPECT_FALSE(preferences.increasedContrast());
    EXPECT_EQ(contrast.count(), 0);

    sendSettingChanged(bus, "org.freedesktop.appearance", "reduced-motion", QVariant::fromValue(uint(1)));
    sendSettingChanged(bus, "org.gnome.desktop.interface", "enable-animations", QVariant(true));
    sendSettingChanged(bus, "org.freedesktop.appearance", "contrast", QVariant::fromValue(uint(1)));
    ASSERT_TRUE(test::waitUntil([&] { return contrast.count() == 1; }));
    // Less motion stays asked for by the other setting: no change signal in between.
    EXPECT_TRUE(preferences.reduceMotion());
    EXPECT_EQ(motion.count(), 1);
    EXPECT_TRUE(preferences.increasedContrast());
}
