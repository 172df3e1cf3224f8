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

std::optional<QDBusConnection> AtSpiBus::existing()
{
    if (!m_connected)
        return std::nullopt;
    QDBusConnection bus(m_name);
    if (bus.isConnected())
        return bus;
    QDBusConnection::disconnectFromBus(m_name);
    m_connected = false;
    return std::nullopt;
}

std::optional<QDBusConnection> AtSpiBus::connectTo(const QString &address)
{
    if (address.isEmpty())
        return std::nullopt;
    auto bus = QDBusConnection::connectToBus(address, m_name);
    if (!bus.isConnected()) {
        QDBusConnection::disconnectFromBus(m_name);
        return std::nullopt;
    }
    m_connected = true;
    return bus;
}

std::optional<QDBusConnection> AtSpiBus::connection(int timeoutMs)
{
    std::lock_guard lock(m_mutex);
    if (auto bus = existing())
        return bus;
    if (!m_sessionBus.isConnected())
        return std::nullopt;
    const auto request = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusReply<QString> address = m_sessionBus.call(request, QDBus::Block, timeoutMs);
    if (!address.isValid())
        return std::nullopt;
    return connectTo(address.value());
}

std::optional<QDBusConnection> AtSpiBus::attach(const QString &address)
{
    std::lock_guard lock(m_mutex);
    if (auto bus = existing())
        return bus;
    return connectTo(address);
}

} // namespace vanto
