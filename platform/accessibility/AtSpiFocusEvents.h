#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QString>

#include <mutex>
#include <optional>

namespace vanto {

// The last element each application reported as focused, for toolkits whose tree cannot be
// searched for the focused state. Lives on the GUI thread; read from any thread.
class AtSpiFocusEvents : public QObject {
    Q_OBJECT
public:
    static constexpr const char *eventName = "object:state-changed:focused";
    static constexpr qsizetype maxApplications = 256;

    explicit AtSpiFocusEvents(QObject *parent = nullptr);

    // Listens on the accessibility bus and asks the registry to have applications send the event.
    bool start(QDBusConnection accessibilityBus);
    std::optional<QString> lastFocused(const QString &service) const;

private slots:
    void stateChanged(const QDBusMessage &message);

private:
    mutable std::mutex m_mutex;
    QHash<QString, QString> m_focused;
    bool m_started = false;
};

} // namespace vanto
