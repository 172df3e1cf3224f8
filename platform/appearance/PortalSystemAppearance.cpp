#include "platform/appearance/PortalSystemAppearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace vanto {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
constexpr int kCallTimeoutMs = 5000;
// 0: no preference, 1: prefer dark, 2: prefer light.
constexpr qint64 kPreferDark = 1;

QDBusConnection connectionNamed(const QString &name)
{
    return name.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(name);
}

// The portal's value, unwrapped from the variants around it ("Read" wraps it twice); anything
// but an integer 1 counts as bright.
bool isDarkValue(QVariant value)
{
    for (int depth = 0; depth < 4 && value.userType() == qMetaTypeId<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    switch (value.typeId()) {
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return value.toLongLong() == kPreferDark;
    case QMetaType::ULongLong:
        return value.toULongLong() == quint64(kPreferDark);
    default:
        return false;
    }
}

} // namespace

class PortalSystemAppearance::Receiver : public QObject {
    Q_OBJECT
public:
    explicit Receiver(PortalSystemAppearance &owner)
        : m_owner(owner)
    {
    }

public slots:
    void onSettingChanged(const QString &settingNamespace, const QString &key, const QDBusVariant &value)
    {
        if (settingNamespace != kNamespace || key != kKey)
            return;
        m_owner.m_hasAnswer = true;
        m_owner.takeValue(isDarkValue(value.variant()));
    }

private:
    PortalSystemAppearance &m_owner;
};

PortalSystemAppearance::PortalSystemAppearance(const QString &connectionName, QObject *parent)
    : SystemAppearance(parent)
    , m_receiver(std::make_unique<Receiver>(*this))
    , m_connectionName(connectionName)
{
    QDBusConnection connection = connectionNamed(m_connectionName);
    if (!connection.isConnected())
        return;
    // The slot is matched by its parameter types' names, so QDBusVariant must be known first.
    qRegisterMetaType<QDBusVariant>();
    // Naming the service makes the bus deliver the signal only from the name's owner.
    if (!connection.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), m_receiver.get(),
                            SLOT(onSettingChanged(QString, QString, QDBusVariant)))) {
        qWarning("Cannot follow the desktop's appearance setting");
    }
    readInitialValue(true);
}

PortalSystemAppearance::~PortalSystemAppearance()
{
    QDBusConnection connection = connectionNamed(m_connectionName);
    if (connection.isConnected()) {
        connection.disconnect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), m_receiver.get(),
                              SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    }
}

PortalSystemAppearance &PortalSystemAppearance::shared()
{
    // Never destroyed: the bus connection may outlive the application object.
    static auto *instance = new PortalSystemAppearance();
    return *instance;
}

void PortalSystemAppearance::readInitialValue(bool useReadOne)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                       useReadOne ? QStringLiteral("ReadOne") : QStringLiteral("Read"));
    call << kNamespace << kKey;
    auto *watcher = new QDBusPendingCallWatcher(connectionNamed(m_connectionName).asyncCall(call, kCallTimeoutMs),
                                                m_receiver.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, m_receiver.get(),
                     [this, watcher, useReadOne] {
                         watcher->deleteLater();
                         const QDBusMessage reply = watcher->reply();
                         if (reply.type() == QDBusMessage::ErrorMessage) {
                             // Portals before version 2 only have "Read".
                             if (useReadOne && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
                                 readInitialValue(false);
                             return;
                         }
                         // A change signal that came first is newer than this answer.
                         if (m_hasAnswer || reply.arguments().isEmpty())
                             return;
                         m_hasAnswer = true;
                         takeValue(isDarkValue(reply.arguments().constFirst()));
                     });
}

void PortalSystemAppearance::takeValue(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit changed();
}

} // namespace vanto

#include "PortalSystemAppearance.moc"
