#include "platform/accessibility/AtSpiFocusEvents.h"

#include "platform/accessibility/AccessibilityLog.h"

#include <QDBusPendingCall>
#include <QDBusServiceWatcher>

#include <chrono>

namespace vanto {

namespace {
const QString eventInterface = QStringLiteral("org.a11y.atspi.Event.Object");
const QString eventMember = QStringLiteral("StateChanged");
const QString registryService = QStringLiteral("org.a11y.atspi.Registry");
} // namespace

// The reports of one connection: replaced with the connection, so that a report still queued
// from an old bus never lands among the new bus's names.
class AtSpiFocusListener : public QObject {
    Q_OBJECT
public:
    AtSpiFocusListener(AtSpiFocusEvents *events, QDBusConnection bus)
        : m_events(events)
        , m_bus(std::move(bus))
    {
        m_listening = m_bus.connect(QString(), QString(), eventInterface, eventMember, this,
                                    SLOT(stateChanged(QDBusMessage)));
    }
    ~AtSpiFocusListener() override
    {
        if (m_listening)
            m_bus.disconnect(QString(), QString(), eventInterface, eventMember, this, SLOT(stateChanged(QDBusMessage)));
    }

    bool isListening() const { return m_listening; }
    QDBusConnection bus() const { return m_bus; }

private slots:
    void stateChanged(const QDBusMessage &message) { m_events->record(m_bus.name(), message); }

private:
    AtSpiFocusEvents *m_events;
    QDBusConnection m_bus;
    bool m_listening = false;
};

AtSpiFocusEvents::AtSpiFocusEvents(QObject *parent)
    : QObject(parent)
{
}

AtSpiFocusEvents::~AtSpiFocusEvents() = default;

void AtSpiFocusEvents::attach(const QDBusConnection &bus)
{
    if (m_listener && m_listener->bus().name() == bus.name())
        return;
    m_registry.reset();
    m_listener.reset();
    {
        std::lock_guard lock(m_mutex);
        m_connectionName = bus.name();
        m_focused.clear();
    }
    auto listener = std::make_unique<AtSpiFocusListener>(this, bus);
    if (!listener->isListening()) {
        qCDebug(lcAccessibility, "cannot listen for focus reports on the accessibility bus");
        return;
    }
    m_listener = std::move(listener);
    // A registry that starts anew knows of no registration.
    m_registry = std::make_unique<QDBusServiceWatcher>(registryService, bus, QDBusServiceWatcher::WatchForRegistration);
    connect(m_registry.get(), &QDBusServiceWatcher::serviceRegistered, this, [this] { registerEvent(); });
    registerEvent();
}

void AtSpiFocusEvents::registerEvent()
{
    if (!m_listener)
        return;
    auto request = QDBusMessage::createMethodCall(registryService, QStringLiteral("/org/a11y/atspi/registry"),
                                                  QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
    request << QString::fromLatin1(eventName) << QStringList() << QString();
    // Nothing waits for the registry: applications start sending once it has told them.
    m_listener->bus().asyncCall(request);
}

std::optional<AtSpiFocusEvents::Report> AtSpiFocusEvents::lastReport(const QString &connectionName,
                                                                      const QString &service) const
{
    std::lock_guard lock(m_mutex);
    if (connectionName != m_connectionName)
        return std::nullopt;
    const auto it = m_focused.constFind(service);
    if (it == m_focused.cend())
        return std::nullopt;
    return *it;
}

QStringList AtSpiFocusEvents::reportingServices(const QString &connectionName) const
{
    std::lock_guard lock(m_mutex);
    if (connectionName != m_connectionName)
        return {};
    return m_focused.keys();
}

quint64 AtSpiFocusEvents::reports() const
{
    std::lock_guard lock(m_mutex);
    return m_reports;
}

bool AtSpiFocusEvents::waitForReport(quint64 seen, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    return m_reported.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)),
                               [&] { return m_reports > seen; });
}

void AtSpiFocusEvents::record(const QString &connectionName, const QDBusMessage &message)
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
    {
        std::lock_guard lock(m_mutex);
        if (connectionName != m_connectionName)
            return;
        // Applications that left keep their entry; a bound keeps a busy desktop from growing it.
        if (m_focused.size() >= maxApplications && !m_focused.contains(sender))
            m_focused.clear();
        // A loss is kept as the last report: a key grab (the shortcut's own) takes the focus
        // from the input for a moment, and the lookup checks the element's state anyway.
        const bool focused = args[1].toInt() != 0;
        const Report earlier = m_focused.value(sender);
        const auto now = std::chrono::steady_clock::now();
        Report report{focused || earlier.path.isEmpty() ? path : earlier.path, focused, now, earlier.gained};
        for (qsizetype i = 0; i < report.gained.size(); ++i) {
            if (report.gained[i].path != path)
                continue;
            if (focused)
                report.gained.removeAt(i--);
            else
                report.gained[i].lost = now;
        }
        if (focused) {
            report.gained.prepend({path, std::nullopt});
            report.gained = report.gained.mid(0, maxGained);
        }
        m_focused.insert(sender, report);
        ++m_reports;
    }
    m_reported.notify_all();
}

} // namespace vanto

#include "AtSpiFocusEvents.moc"
