/*
 * Reads a fixed list of desktop portal settings over D-Bus and reports each value by its position
 * in that list. The constructor subscribes to the change signal before it sends the first reads,
 * so a change made between the two is not missed. Replies and change signals meet in take, which
 * marks the key as answered and emits the bare value.
 */
#include "platform/portal/PortalSettingsReader.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace vanto {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString settingChangedSignal = QStringLiteral("SettingChanged");
// SLOT yields a plain string, so a mismatch with the declared slot shows up as a failed connect at
// run time, not as a compile error.
const char *const settingChangedSlot = SLOT(onSettingChanged(QString, QString, QDBusVariant));
constexpr int callTimeoutMs = 5000;

QDBusConnection connectionNamed(const QString &name)
{
    return name.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(name);
}

// "Read" wraps the value twice, "ReadOne" and the signal once.
QVariant unwrapped(QVariant value)
{
    // A reply to "Read" takes two rounds here and one to "ReadOne" takes one; a signal's value
    // needs none, since onSettingChanged has already removed its layer. The limit of four ends the
    // loop on deeper nesting, and the value then comes out still wrapped.
    for (int depth = 0; depth < 4 && value.userType() == qMetaTypeId<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

PortalSettingsReader::PortalSettingsReader(const QString &connectionName, QList<Key> keys, QObject *parent)
    : QObject(parent)
    , m_connectionName(connectionName)
    , m_keys(std::move(keys))
    , m_answered(m_keys.size(), false)
{
    QDBusConnection connection = connectionNamed(m_connectionName);
    if (!connection.isConnected())
        return;
    // The slot is matched by its parameter types' names, so QDBusVariant must be known first.
    qRegisterMetaType<QDBusVariant>();
    // Naming the service makes the bus deliver the signal only from the name's owner.
    if (!connection.connect(portalService, path, settingsInterface, settingChangedSignal, this, settingChangedSlot))
        qWarning("Cannot follow the desktop portal's settings");
    for (int i = 0; i < m_keys.size(); ++i)
        read(i, true);
}

PortalSettingsReader::~PortalSettingsReader()
{
    // The connection is looked up by name again and may be gone by now, hence the check. The
    // arguments must equal those given to connect, or the subscription would not be found.
    QDBusConnection connection = connectionNamed(m_connectionName);
    if (connection.isConnected())
        connection.disconnect(portalService, path, settingsInterface, settingChangedSignal, this, settingChangedSlot);
}

void PortalSettingsReader::onSettingChanged(const QString &settingNamespace, const QString &key,
                                            const QDBusVariant &value)
{
    // No break after a match: a key listed twice is reported under both of its indices.
    for (int i = 0; i < m_keys.size(); ++i) {
        if (settingNamespace == m_keys[i].settingNamespace && key == m_keys[i].name)
            take(i, value.variant());
    }
}

// Returns at once; the reply is handled in the lambda. The constructor passes true, and the
// fallback calls again with false, which rules out a further retry.
void PortalSettingsReader::read(int keyIndex, bool useReadOne)
{
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, path, settingsInterface,
                                                       useReadOne ? QStringLiteral("ReadOne") : QStringLiteral("Read"));
    call << m_keys[keyIndex].settingNamespace << m_keys[keyIndex].name;
    // The watcher is a child of this object, so destroying the reader also drops its pending calls
    // and the lambda cannot run on a dead object.
    auto *watcher = new QDBusPendingCallWatcher(connectionNamed(m_connectionName).asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, keyIndex, useReadOne] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ErrorMessage) {
            // Portals before version 2 only have "Read".
            if (useReadOne && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
                read(keyIndex, false);
            // After any other error, a timeout included, the key stays unanswered, yet a later
            // change signal for it still gets through.
            return;
        }
        // The check for arguments must come before constFirst, which may not be called on an empty
        // list.
        if (!m_answered[keyIndex] && !reply.arguments().isEmpty())
            take(keyIndex, reply.arguments().constFirst());
    });
}

void PortalSettingsReader::take(int keyIndex, const QVariant &value)
{
    m_answered[keyIndex] = true;
    emit valueChanged(keyIndex, unwrapped(value));
}

} // namespace vanto
