#include "platform/accessibility/AtSpiFocusEvents.h"

#include <QDBusObjectPath>
#include <QDBusPendingCall>

namespace vanto {

AtSpiFocusEvents::AtSpiFocusEvents(QObject *parent)
    : QObject(parent)
{
}

bool AtSpiFocusEvents::start(QDBusConnection bus)
{
    if (m_started)
        return true;
    if (!bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"),
                     this, SLOT(stateChanged(QDBusMessage))))
        return false;
    auto request = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.atspi.Registry"),
                                                  QStringLiteral("/org/a11y/atspi/registry"),
                                                  QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
    request << QString::fromLatin1(eventName) << QStringList() << QString();
    // Nothing waits for the registry: applications start sending once it has told them.
    bus.asyncCall(request);
    m_started = true;
    return true;
}

std::optional<QString> AtSpiFocusEvents::lastFocused(const QString &service) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_focused.constFind(service);
    if (it == m_focused.cend())
        return std::nullopt;
    return *it;
}

void AtSpiFocusEvents::stateChanged(const QDBusMessage &message)
{
    // Signals come from any client of the bus: only well-formed focus changes count, and only
    // for the sender's own objects.
    const auto args = message.arguments();
    if (args.size() < 2 || args[0].metaType() != QMetaType::fromType<QString>()
        || args[1].metaType() != QMetaType::fromType<int>() || args[0].toString() != QLatin1String("focused"))
        return;
    const QString sender = message.service();
    const QString path = message.path();
    if (sender.isEmpty() || path.isEmpty())
        return;
    std::lock_guard lock(m_mutex);
    // Applications that left keep their entry; a bound keeps a busy desktop from growing it.
    if (m_focused.size() >= maxApplications && !m_focused.contains(sender))
        m_focused.clear();
    if (args[1].toInt() != 0)
        m_focused.insert(sender, path);
    else if (m_focused.value(sender) == path)
        m_focused.remove(sender);
}

} // namespace vanto
