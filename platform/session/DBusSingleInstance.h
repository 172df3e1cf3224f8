#pragma once

#include "platform/session/SingleInstance.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <functional>

namespace vanto {

// The application's name on the session bus, and the "show" signal that another start sends.
class DBusSingleInstance final : public SingleInstance {
    Q_OBJECT
public:
    static inline const QString serviceName = QStringLiteral("com.nimbra.vanto");
    static inline const QString objectPath = QStringLiteral("/com/nimbra/vanto");
    static inline const QString interfaceName = QStringLiteral("com.nimbra.vanto");
    static inline const QString showSignal = QStringLiteral("show");

    explicit DBusSingleInstance(QDBusConnection connection = QDBusConnection::sessionBus(),
                                QObject *parent = nullptr);
    ~DBusSingleInstance() override;

    bool claimOrForward(bool show) override;

    bool ownsName() const { return m_ownsName; }

    // Runs between a refused claim and the lookup of the running copy: where a test makes that
    // copy end.
    std::function<void()> beforeOwnerLookup;

private slots:
    void handleShow(const QDBusMessage &message);

private:
    void stopListening();

    QDBusConnection m_connection;
    bool m_ownsName = false;
    bool m_listening = false;
};

} // namespace vanto
