#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace vanto::test {

// The desktop's notification server, to be registered on a test's private bus: records what it
// is asked to show and hands out ids from `nextId` on.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    static inline const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");

    struct Shown {
        uint id = 0;
        QString application;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };

    using QObject::QObject;

    QList<Shown> shown;
    uint nextId = 7;

public slots:
    uint Notify(const QString &application, uint replacesId, const QString &icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout);
    QStringList GetCapabilities();
};

} // namespace vanto::test
