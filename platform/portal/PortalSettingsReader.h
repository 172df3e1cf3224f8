// platform/portal: reading the desktop portal's settings over D-Bus, for the appearance and
// preferences. May include base.

#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

class QDBusVariant;

namespace vanto {

// Chosen keys of the desktop portal's settings ("org.freedesktop.portal.Settings"): each is read
// once without blocking, then followed through SettingChanged, accepted only from the portal's
// owner. Values arrive unwrapped of the variants around them. A change that arrives before a
// key's first answer is newer than that answer, which is then dropped. Without a portal nothing
// arrives.
class PortalSettingsReader : public QObject {
    Q_OBJECT
public:
    struct Key {
        QString settingNamespace;
        QString name;
    };

    // An empty connection name means the session bus; otherwise a connection opened with
    // QDBusConnection::connectToBus under that name. The first reads start at once; their
    // answers come later, from the event loop.
    PortalSettingsReader(const QString &connectionName, QList<Key> keys, QObject *parent = nullptr);
    ~PortalSettingsReader() override;

signals:
    // keyIndex is the key's position in the list given at construction.
    void valueChanged(int keyIndex, const QVariant &value);

private slots:
    void onSettingChanged(const QString &settingNamespace, const QString &key, const QDBusVariant &value);

private:
    void read(int keyIndex, bool useReadOne);
    void take(int keyIndex, const QVariant &value);

    QString m_connectionName;
    QList<Key> m_keys;
    QList<bool> m_answered;
};

} // namespace vanto
