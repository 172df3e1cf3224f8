#include "platform/session/DBusSingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QLoggingCategory>

namespace vanto {

namespace {
Q_LOGGING_CATEGORY(lcInstance, "vanto.instance")
}

DBusSingleInstance::DBusSingleInstance(QDBusConnection connection, QObject *parent)
    : SingleInstance(parent)
    , m_connection(std::move(connection))
{
}

DBusSingleInstance::~DBusSingleInstance()
{
    stopListening();
    if (m_ownsName && m_connection.isConnected())
        m_connection.unregisterService(serviceName);
}

bool DBusSingleInstance::claimOrForward(bool show)
{
    if (m_ownsName)
        return true;
    QDBusConnectionInterface *bus = m_connection.isConnected() ? m_connection.interface() : nullptr;
    if (!bus) {
        // Without a session bus there is nobody to hand over to here; the display may still know
        // of a running copy.
        qCWarning(lcInstance) << "no session bus; the name is not claimed";
        return true;
    }

    // Listen before claiming, so that a show sent right after our claim is not lost.
    m_listening = m_connection.connect(QString(), objectPath, interfaceName, showSignal, QString(), this,
                                       SLOT(handleShow(QDBusMessage)));

    const auto claim = [bus] {
        return bus->registerService(serviceName, QDBusConnectionInterface::DontQueueService,
                                    QDBusConnectionInterface::DontAllowReplacement);
    };
    const auto claimed = [](const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> &reply) {
        return reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
    };
    QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = claim();
    if (claimed(reply)) {
        m_ownsName = true;
        return true;
    }
    if (!reply.isValid()) {
        stopListening();
        qCWarning(lcInstance) << "cannot claim" << serviceName << reply.error().message();
        return true;
    }

    if (beforeOwnerLookup)
        beforeOwnerLookup();
    QDBusReply<QString> owner = bus->serviceOwner(serviceName);
    if (!owner.isValid() || owner.value().isEmpty()) {
        // The running copy ended between our claim and the lookup: one more try, or nothing
        // would run at all.
        reply = claim();
        if (claimed(reply)) {
            m_ownsName = true;
            return true;
        }
        owner = bus->serviceOwner(serviceName);
    }
    stopListening();
    if (show) {
        // Addressed to the running copy only, not broadcast to every listener.
        QDBusMessage message = owner.isValid() && !owner.value().isEmpty()
            ? QDBusMessage::createTargetedSignal(owner.value(), objectPath, interfaceName, showSignal)
            : QDBusMessage::createSignal(objectPath, interfaceName, showSignal);
        m_connection.send(message);
        // A round trip to the bus flushes the signal before this process exits.
        m_connection.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                         QStringLiteral("/org/freedesktop/DBus"),
                                                         QStringLiteral("org.freedesktop.DBus.Peer"),
                                                         QStringLiteral("Ping")));
    }
    return false;
}

void DBusSingleInstance::stopListening()
{
    if (!m_listening)
        return;
    m_connection.disconnect(QString(), objectPath, interfaceName, showSignal, this, SLOT(handleShow(QDBusMessage)));
    m_listening = false;
}

void DBusSingleInstance::handleShow(const QDBusMessage &message)
{
    // The request carries no data; anything else under the same name is not ours.
    if (m_ownsName && message.signature().isEmpty())
        requestShow();
}

} // namespace vanto
