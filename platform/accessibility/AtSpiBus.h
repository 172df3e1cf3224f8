#pragma once

#include <QDBusConnection>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vanto {

// A private connection to the accessibility bus, whose address the session bus's "org.a11y.Bus"
// service hands out. Connecting runs on a thread of its own: a bus that takes the connection and
// then never answers holds that thread, never a caller, who waits no longer than its time-out.
// A lost connection is made again on the next request. Usable from any thread.
class AtSpiBus {
public:
    using ConnectedHandler = std::function<void(const QDBusConnection &)>;

    explicit AtSpiBus(QDBusConnection sessionBus, QString connectionName = QStringLiteral("vanto-accessibility"));
    // Waits for a connection attempt that is still running.
    ~AtSpiBus();
    AtSpiBus(const AtSpiBus &) = delete;
    AtSpiBus &operator=(const AtSpiBus &) = delete;

    QDBusConnection sessionBus() const;
    // The live connection, or one that an attempt makes within the time-out; none otherwise.
    std::optional<QDBusConnection> connection(int timeoutMs);
    // Starts an attempt unless one runs or, when renew is false, a live connection exists; never
    // waits. Renewing suits a bus that may have been replaced before its old connection noticed;
    // while the launcher hands out the live connection's address, that connection stays.
    void connectInBackground(bool renew = false);
    // Told each new connection, on the attempt's thread, and the live one at once, on this one.
    void setConnectedHandler(ConnectedHandler handler);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace vanto
