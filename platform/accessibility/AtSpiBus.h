#pragma once

#include <QDBusConnection>
#include <QString>

#include <mutex>
#include <optional>

namespace vanto {

// A private connection to the accessibility bus, whose address the session bus's "org.a11y.Bus"
// service hands out. Connected on first use and again after the bus went away; usable from
// any thread.
class AtSpiBus {
public:
    explicit AtSpiBus(QDBusConnection sessionBus, QString connectionName = QStringLiteral("vanto-accessibility"));
    ~AtSpiBus();
    AtSpiBus(const AtSpiBus &) = delete;
    AtSpiBus &operator=(const AtSpiBus &) = delete;

    QDBusConnection sessionBus() const { return m_sessionBus; }
    // The connection when the accessibility bus answers within the time-out; none otherwise.
    std::optional<QDBusConnection> connection(int timeoutMs);
    // The connection, made to this address when there is none yet.
    std::optional<QDBusConnection> attach(const QString &address);

private:
    std::optional<QDBusConnection> existing();
    std::optional<QDBusConnection> connectTo(const QString &address);

    QDBusConnection m_sessionBus;
    QString m_name;
    std::mutex m_mutex;
    bool m_connected = false;
};

} // namespace vanto
