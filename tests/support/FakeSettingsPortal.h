#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

namespace vanto::test {

// A desktop settings portal on the session bus, serving a table of values keyed
// "namespace/key"; unknown keys answer NotFound. It lives on a connection of its own, so its
// change signals come from the portal's name and those of another connection do not.
class FakeSettingsPortal : public QDBusVirtualObject {
public:
    QHash<QString, QVariant> values;
    // Without it, only the older "Read" answers.
    bool hasReadOne = true;
    // Holds back the answers to reads until release() is called.
    bool holdReplies = false;
    int reads = 0;

    ~FakeSettingsPortal() override;

    // Takes the portal's name on a connection of its own and serves it.
    QDBusConnection start();
    // Drops the connection and waits until the name is gone from the bus.
    void stop();
    void release();
    void sendSettingChanged(const QString &settingNamespace, const QString &key, const QVariant &value) const;
    // The same signal from a connection that does not own the portal's name.
    static void sendForgedSettingChanged(const QString &settingNamespace, const QString &key, const QVariant &value);

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    QList<QDBusMessage> m_held;
};

} // namespace vanto::test
