#include "platform/accessibility/AtSpiBus.h"

#include <QDBusMessage>
#include <QDBusReply>

namespace vanto {

AtSpiBus::AtSpiBus(QDBusConnection sessionBus, QString connectionName)
    : m_sessionBus(std::move(sessionBus))
    , m_name(std::move(connectionName))
{
}

AtSpiBus::~AtSpiBus()
{
    QDBusConnection::disconnectFromBus(m_name);
}

std::optional<QDBusConnection> AtSpiBus::connection(int timeoutMs)
{
    std::lock_guard lock(m_mutex);
    if (m_connected) {
        QDBusConnection existing(m_name);
        if (existing.isConnected())
            return existing;
        QDBusConnection::disconnectFromBus(m_name);
        m_connected = false;
    }
    if (!m_sessionBus.isConnected())
        return std::nullopt;
    const auto request = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusReply<QString> address = m_sessionBus.call(request, QDBus::Block, timeoutMs);
    if (!address.isValid() || address.value().isEmpty())
        return std::nullopt;
    auto bus = QDBusConnection::connectToBus(address.value(), m_name);
    if (!bus.isConnected()) {
        QDBusConnection::disconnectFromBus(m_name);
        return std::nullopt;
    }
    m_connected = true;
    return bus;
}

} // namespace vanto
