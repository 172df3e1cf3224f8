#pragma once

#include "platform/notifications/NotificationService.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>

class QDBusServiceWatcher;

namespace vanto {

// org.freedesktop.Notifications on the session bus. An action signal counts only when it
// comes from the unique name that owns the service and that answered our Notify, and only
// for an id we were given; each notification's action is handled once.
class FreedesktopNotificationService final : public NotificationService {
    Q_OBJECT
public:
    static inline const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");
    // Ids we keep at most; the oldest are forgotten first.
    static constexpr int maximumTrackedNotifications = 64;

    explicit FreedesktopNotificationService(QDBusConnection connection = QDBusConnection::sessionBus(),
                                            QString applicationName = QStringLiteral("Nimbra Vanto"),
                                            QObject *parent = nullptr);
    ~FreedesktopNotificationService() override;

    // Authorized while a notification server runs, denied otherwise; this desktop asks nobody.
    void getAuthorizationStatus(std::function<void(AuthorizationStatus)> completion) override;
    void requestAuthorization(std::function<void(bool)> completion) override;
    void post(const Request &request) override;

    int trackedNotificationCount() const { return int(m_posted.size()); }

signals:
    // The server answered a Notify (or failed to); for tests.
    void postFinished(bool accepted);

private slots:
    void handleActionInvoked(const QDBusMessage &message);
    void handleNotificationClosed(const QDBusMessage &message);
    void handleOwnerChanged(const QString &service, const QString &oldOwner, const QString &newOwner);

private:
    struct Posted {
        QString identifier;
        QString owner; // unique name of the server that issued the id
        QVariantMap userInfo;
        quint64 order = 0;
    };

    void track(quint32 id, Posted posted);

    QDBusConnection m_connection;
    QString m_applicationName;
    QDBusServiceWatcher *m_watcher = nullptr;
    QHash<quint32, Posted> m_posted;
    quint64 m_nextOrder = 0;
};

} // namespace vanto
