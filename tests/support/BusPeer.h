#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QString>

namespace vanto::test {

// A further connection to the test's private session bus: another unique name, as another
// process would have. Closed when the object goes.
class BusPeer {
public:
    explicit BusPeer(const QString &name)
        : m_name(name)
        , m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name))
    {
    }
    ~BusPeer() { QDBusConnection::disconnectFromBus(m_name); }
    BusPeer(const BusPeer &) = delete;
    BusPeer &operator=(const BusPeer &) = delete;

    QDBusConnection &connection() { return m_connection; }
    QString uniqueName() const { return m_connection.baseService(); }

    bool claim(const QString &service)
    {
        return m_connection.interface()->registerService(service, QDBusConnectionInterface::DontQueueService,
                                                         QDBusConnectionInterface::DontAllowReplacement)
                   .value()
            == QDBusConnectionInterface::ServiceRegistered;
    }
    void release(const QString &service) { m_connection.interface()->unregisterService(service); }

    // Sends and waits until the bus has it, so that what is sent next by anyone comes later.
    void sendAndFlush(const QDBusMessage &message)
    {
        m_connection.send(message);
        m_connection.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                         QStringLiteral("/org/freedesktop/DBus"),
                                                         QStringLiteral("org.freedesktop.DBus.Peer"),
                                                         QStringLiteral("Ping")));
    }

private:
    QString m_name;
    QDBusConnection m_connection;
};

} // namespace vanto::test
