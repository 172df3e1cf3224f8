/*
 * Serves the settings portal's read calls from a table and sends change signals, on a named
 * connection apart from the default session connection. A read is counted, looked up as
 * "namespace/key" and answered at once, or queued until release() if replies are held. stop() ends
 * both the portal's and the forger's connection and drops queued replies.
 */
#include "tests/support/FakeSettingsPortal.h"

#include "tests/support/Wait.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusVariant>

namespace vanto::test {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString portalConnection = QStringLiteral("fake-settings-portal");
const QString intruderConnection = QStringLiteral("fake-settings-intruder");

void sendChange(const QDBusConnection &connection, const QString &settingNamespace, const QString &key,
                const QVariant &value)
{
    QDBusMessage signal = QDBusMessage::createSignal(path, settingsInterface, QStringLiteral("SettingChanged"));
    // The signal's third argument is a D-Bus variant, so the bare value is wrapped before it is
    // appended.
    signal << settingNamespace << key << QVariant::fromValue(QDBusVariant(value));
    connection.send(signal);
}

} // namespace

FakeSettingsPortal::~FakeSettingsPortal()
{
    stop();
}

QDBusConnection FakeSettingsPortal::start()
{
    QDBusConnection connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, portalConnection);
    if (!connection.registerService(portalService) || !connection.registerVirtualObject(path, this))
        qWarning("The fake settings portal cannot take its name");
    return connection;
}

void FakeSettingsPortal::stop()
{
    QDBusConnection::disconnectFromBus(portalConnection);
    QDBusConnection::disconnectFromBus(intruderConnection);
    // The bus gives up the name only once it sees the connection close; waiting keeps a later
    // check or start() from still finding the old owner.
    waitUntil([] { return !QDBusConnection::sessionBus().interface()->isServiceRegistered(portalService); });
    m_held.clear();
}

void FakeSettingsPortal::release()
{
    // Looks up the connection start() opened by its name; it does not open a new one.
    const QDBusConnection connection(portalConnection);
    for (const QDBusMessage &reply : std::as_const(m_held))
        connection.send(reply);
    m_held.clear();
}

void FakeSettingsPortal::sendSettingChanged(const QString &settingNamespace, const QString &key,
                                            const QVariant &value) const
{
    sendChange(QDBusConnection(portalConnection), settingNamespace, key, value);
}

void FakeSettingsPortal::sendForgedSettingChanged(const QString &settingNamespace, const QString &key,
                                                  const QVariant &value)
{
    sendChange(QDBusConnection::connectToBus(QDBusConnection::SessionBus, intruderConnection), settingNamespace, key,
               value);
}

bool FakeSettingsPortal::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    if (message.interface() != settingsInterface)
        return false;
    // With hasReadOne off, ReadOne gets the same UnknownMethod error as a method that does not
    // exist.
    const bool readOne = message.member() == QLatin1String("ReadOne") && hasReadOne;
    if (!readOne && message.member() != QLatin1String("Read")) {
        connection.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no such method")));
        return true;
    }
    ++reads;
    const QString key = message.arguments().value(0).toString() + '/' + message.arguments().value(1).toString();
    QDBusMessage reply;
    if (!values.contains(key)) {
        reply = message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                         QStringLiteral("not found"));
    } else {
        // "Read" wraps the value in one variant more.
        const QDBusVariant value(values.value(key));
        // For a stored value of 1, ReadOne answers variant(1) and Read answers
        // variant(variant(1)).
        reply = message.createReply(readOne ? QVariant::fromValue(value)
                                            : QVariant::fromValue(QDBusVariant(QVariant::fromValue(value))));
    }
    // NotFound errors are held back too, in the order the reads came.
    if (holdReplies)
        m_held.append(reply);
    else
        connection.send(reply);
    return true;
}

} // namespace vanto::test
