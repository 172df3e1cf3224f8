#include "platform/preferences/PortalDesktopPreferences.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

#include <array>

namespace vanto {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
constexpr int kCallTimeoutMs = 5000;

struct Key {
    QLatin1String settingNamespace;
    QLatin1String name;
};
// In the order of PortalDesktopPreferences::Setting.
const std::array<Key, 3> kKeys{{
    {QLatin1String("org.freedesktop.appearance"), QLatin1String("reduced-motion")},
    {QLatin1String("org.freedesktop.appearance"), QLatin1String("contrast")},
    {QLatin1String("org.gnome.desktop.interface"), QLatin1String("enable-animations")},
}};

QDBusConnection connectionNamed(const QString &name)
{
    return name.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(name);
}

// The value without the variants around it ("Read" wraps it twice).
QVariant unwrapped(QVariant value)
{
    for (int depth = 0; depth < 4 && value.userType() == qMetaTypeId<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

std::optional<quint64> unsignedValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toULongLong();
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toLongLong() < 0 ? std::nullopt : std::optional<quint64>(value.toULongLong());
    default:
        return std::nullopt;
    }
}

} // namespace

class PortalDesktopPreferences::Receiver : public QObject {
    Q_OBJECT
public:
    explicit Receiver(PortalDesktopPreferences &owner)
        : m_owner(owner)
    {
    }

public slots:
    void onSettingChanged(const QString &settingNamespace, const QString &key, const QDBusVariant &value)
    {
        for (std::size_t i = 0; i < kKeys.size(); ++i) {
            if (settingNamespace == kKeys[i].settingNamespace && key == kKeys[i].name)
                m_owner.take(Setting(i), value.variant());
        }
    }

private:
    PortalDesktopPreferences &m_owner;
};

PortalDesktopPreferences::PortalDesktopPreferences(const QString &connectionName, QObject *parent)
    : DesktopPreferences(parent)
    , m_receiver(std::make_unique<Receiver>(*this))
    , m_connectionName(connectionName)
{
    QDBusConnection connection = connectionNamed(m_connectionName);
    if (!connection.isConnected())
        return;
    qRegisterMetaType<QDBusVariant>();
    // Naming the service makes the bus deliver the signal only from the name's owner.
    connection.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), m_receiver.get(),
                       SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    for (Setting setting : {Setting::reducedMotion, Setting::contrast, Setting::animations})
        read(setting, true);
}

PortalDesktopPreferences::~PortalDesktopPreferences()
{
    QDBusConnection connection = connectionNamed(m_connectionName);
    if (connection.isConnected()) {
        connection.disconnect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), m_receiver.get(),
                              SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    }
}

PortalDesktopPreferences &PortalDesktopPreferences::shared()
{
    // Never destroyed: the bus connection may outlive the application object.
    static auto *instance = new PortalDesktopPreferences();
    return *instance;
}

bool PortalDesktopPreferences::reduceMotion() const
{
    return m_reducedMotion.value_or(false) || m_animationsOff.value_or(false);
}

void PortalDesktopPreferences::read(Setting setting, bool useReadOne)
{
    const Key &key = kKeys[std::size_t(setting)];
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                       useReadOne ? QStringLiteral("ReadOne") : QStringLiteral("Read"));
    call << QString(key.settingNamespace) << QString(key.name);
    auto *watcher = new QDBusPendingCallWatcher(connectionNamed(m_connectionName).asyncCall(call, kCallTimeoutMs),
                                                m_receiver.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, m_receiver.get(), [this, watcher, setting, useReadOne] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ErrorMessage) {
            // Portals before version 2 only have "Read".
            if (useReadOne && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
                read(setting, false);
            return;
        }
        const bool known = setting == Setting::reducedMotion ? m_reducedMotion.has_value()
            : setting == Setting::contrast                   ? m_contrast.has_value()
                                                             : m_animationsOff.has_value();
        // A change signal that came first is newer than this answer.
        if (!known && !reply.arguments().isEmpty())
            take(setting, reply.arguments().constFirst());
    });
}

void PortalDesktopPreferences::take(Setting setting, const QVariant &raw)
{
    const QVariant value = unwrapped(raw);
    const bool reducedBefore = reduceMotion();
    const bool contrastBefore = increasedContrast();
    switch (setting) {
    case Setting::reducedMotion: m_reducedMotion = unsignedValue(value) == 1u; break;
    case Setting::contrast: m_contrast = unsignedValue(value) == 1u; break;
    case Setting::animations: m_animationsOff = value.typeId() == QMetaType::Bool && !value.toBool(); break;
    }
    if (reduceMotion() != reducedBefore)
        emit reduceMotionChanged(reduceMotion());
    if (increasedContrast() != contrastBefore)
        emit increasedContrastChanged(increasedContrast());
}

} // namespace vanto

#include "PortalDesktopPreferences.moc"
