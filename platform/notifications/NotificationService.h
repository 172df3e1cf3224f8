// platform/notifications: desktop notifications over D-Bus. May include base.

#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace vanto {

// The desktop's notifications with actions. Each posted notification keeps its user
// information on our side; an invoked action hands it back. Main thread only.
class NotificationService : public QObject {
    Q_OBJECT
public:
    enum class AuthorizationStatus { notDetermined, denied, authorized };

    struct Action {
        QString identifier;
        QString title;
    };

    struct Request {
        // Ours, unique per posting.
        QString identifier;
        QString title;
        QString body;
        QString categoryIdentifier;
        QList<Action> actions;
        QVariantMap userInfo;
    };

    using QObject::QObject;
    ~NotificationService() override = default;

    // Whether notifications can be shown; the answer may come later, on the main thread.
    virtual void getAuthorizationStatus(std::function<void(AuthorizationStatus)> completion) = 0;
    // Asks the user where the desktop has such a question; the answer is true when allowed.
    virtual void requestAuthorization(std::function<void(bool)> completion) = 0;
    virtual void post(const Request &request) = 0;

signals:
    // The user chose one of a posted notification's actions.
    void actionInvoked(const QString &notificationIdentifier, const QString &actionIdentifier,
                       const QVariantMap &userInfo);
};

} // namespace vanto
