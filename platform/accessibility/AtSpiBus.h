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

    // The connection when the accessibility bus answers within the time-out; none otherwise.
    std::optional<QDBusConnection> connection(int timeoutMs);

private:
    QDBusConnection m_sessionBus;
    QString m_name;
    std::mutex m_mutex;
    bool m_connected = false;
};

} // namespace vanto
