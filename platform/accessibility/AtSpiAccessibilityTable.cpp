#include "platform/accessibility/AtSpiAccessibilityTable.h"

#include "core/Services/AccessibilityElementSession.h"
#include "platform/accessibility/AtSpiBus.h"
#include "platform/accessibility/AtSpiFocusEvents.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>

#include <array>
#include <climits>
#include <cmath>

namespace vanto {

namespace {

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString componentInterface = QStringLiteral("org.a11y.atspi.Component");
const QString textInterface = QStringLiteral("org.a11y.atspi.Text");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString registryService = QStringLiteral("org.a11y.atspi.Registry");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString nullPath = QStringLiteral("/org/a11y/atspi/null");

// Numbers of at-spi2-core's role and state enumerations.
constexpr uint roleComboBox = 11;
constexpr uint rolePasswordText = 40;
constexpr uint roleScrollPane = 49;
constexpr uint roleText = 61;
constexpr uint roleEntry = 79;
constexpr uint stateEditable = 7;
constexpr uint stateFocused = 12;
constexpr uint coordTypeScreen = 0;
constexpr int collectionMatchAll = 1;
constexpr uint collectionSortCanonical = 1;
// How long the trust check waits for the accessibility bus.
constexpr int trustTimeoutMs = 100;
constexpr qsizetype maxKeptTimeouts = 64;

QString timeoutKey(const AccessibilityElement &element)
{
    return element.service + QLatin1Char(' ') + element.path + QLatin1Char(' ') + QString::number(element.pid);
}

QString roleName(uint role)
{
    switch (role) {
    case roleEntry:
    case rolePasswordText:
        return QStringLiteral("AXTextField");
    case roleText:
        return QStringLiteral("AXTextArea");
    case roleComboBox:
        return QStringLiteral("AXComboBox");
    case roleScrollPane:
        return QStringLiteral("AXScrollArea");
    default:
        return QStringLiteral("AXUnknown");
    }
}

std::int32_t statusOf(const QDBusMessage &reply)
{
    if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return AXError::invalidUIElement;
    switch (QDBusError(reply).type()) {
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        return AXError::cannotComplete;
    case QDBusError::UnknownObject:
    case QDBusError::ServiceUnknown:
    case QDBusError::Disconnected:
        return AXError::invalidUIElement;
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownProperty:
        return AXError::attributeUnsupported;
    default:
        return AXError::failure;
    }
}

template<typename T>
std::optional<T> basic(const QVariant &v)
{
    if (v.metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    return v.value<T>();
}

// Reading goes through a const argument: the non-const overloads of QDBusArgument write.
std::optional<const QDBusArgument> structured(const QVariant &v, const char *signature)
{
    if (v.metaType() != QMetaType::fromType<QDBusArgument>())
        return std::nullopt;
    const auto argument = v.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String(signature))
        return std::nullopt;
    return argument;
}

QVariant unwrapped(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<QDBusVariant>())
        return v.value<QDBusVariant>().variant();
    return {};
}

std::optional<AccessibilityElement> reference(const QVariant &v)
{
    auto argument = structured(v, "(so)");
    if (!argument)
        return std::nullopt;
    QString service;
    QDBusObjectPath path;
    argument->beginStructure();
    *argument >> service >> path;
    argument->endStructure();
    return AccessibilityElement{service, path.path(), 0};
}

std::optional<QList<AccessibilityElement>> references(const QVariant &v)
{
    auto argument = structured(v, "a(so)");
    if (!argument)
        return std::nullopt;
    QList<AccessibilityElement> list;
    argument->beginArray();
    while (!argument->atEnd()) {
        QString service;
        QDBusObjectPath path;
        argument->beginStructure();
        *argument >> service >> path;
        argument->endStructure();
        list.append({service, path.path(), 0});
    }
    argument->endArray();
    return list;
}

std::optional<QList<uint>> states(const QVariant &v)
{
    auto argument = structured(v, "au");
    if (!argument)
        return std::nullopt;
    QList<uint> words;
    *argument >> words;
    return words;
}

bool hasState(const QList<uint> &words, uint state)
{
    const auto word = static_cast<qsizetype>(state / 32);
    return word < words.size() && (words[word] >> (state % 32)) & 1u;
}

std::optional<std::array<int, 4>> ints(const QList<QVariant> &args, qsizetype count)
{
    if (args.size() != count)
        return std::nullopt;
    std::array<int, 4> values{};
    for (qsizetype i = 0; i < count; ++i) {
        const auto value = basic<int>(args[i]);
        if (!value)
            return std::nullopt;
        values[static_cast<size_t>(i)] = *value;
    }
    return values;
}

} // namespace

// D-Bus calls that together stay within one messaging time-out.
class AtSpiAccessibilityTable::Call {
public:
    struct Answer {
        std::int32_t status = AXError::failure;
        QList<QVariant> args;
    };

    Call(QDBusConnection bus, float seconds, std::atomic<quint64> &counter)
        : m_bus(std::move(bus))
        , m_counter(&counter)
        , m_totalMs(std::max(1, static_cast<int>(std::ceil(double(seconds) * 1000))))
    {
        m_timer.start();
    }

    int remainingMs() const { return m_totalMs - static_cast<int>(m_timer.elapsed()); }
    QDBusPendingCall asyncInvoke(const QDBusMessage &request, int ms)
    {
        ++*m_counter;
        return m_bus.asyncCall(request, ms);
    }

    QDBusMessage message(const QString &service, const QString &path, const QString &interface, const QString &method,
                         const QList<QVariant> &args = {}) const
    {
        auto request = QDBusMessage::createMethodCall(service, path, interface, method);
        request.setArguments(args);
        return request;
    }

    Answer invoke(const QString &service, const QString &path, const QString &interface, const QString &method,
                  const QList<QVariant> &args = {})
    {
        const int ms = remainingMs();
        if (ms <= 0)
            return {AXError::cannotComplete, {}};
        ++*m_counter;
        const auto reply = m_bus.call(message(service, path, interface, method, args), QDBus::Block, ms);
        if (reply.type() == QDBusMessage::ErrorMessage)
            return {statusOf(reply), {}};
        if (reply.type() != QDBusMessage::ReplyMessage)
            return {AXError::failure, {}};
        return {AXError::success, reply.arguments()};
    }

    Answer property(const AccessibilityElement &element, const QString &interface, const QString &name)
    {
        auto answer = invoke(element.service, element.path, propertiesInterface, QStringLiteral("Get"),
                             {interface, name});
        if (answer.status == AXError::success) {
            if (answer.args.size() != 1 || !unwrapped(answer.args[0]).isValid())
                return {AXError::failure, {}};
            answer.args = {unwrapped(answer.args[0])};
        }
        return answer;
    }

private:
    QDBusConnection m_bus;
    std::atomic<quint64> *m_counter;
    QElapsedTimer m_timer;
    int m_totalMs;
};

AtSpiAccessibilityTable::AtSpiAccessibilityTable(QDBusConnection sessionBus, Mapping mapping)
    : m_bus(std::make_unique<AtSpiBus>(std::move(sessionBus)))
    , m_events(std::make_unique<AtSpiFocusEvents>())
    , m_mapping(mapping)
{
}

AtSpiAccessibilityTable::~AtSpiAccessibilityTable() = default;

AtSpiAccessibilityTable &AtSpiAccessibilityTable::shared()
{
    // Never destroyed: lookups may still run on the worker while the program ends.
    static auto *table = new AtSpiAccessibilityTable(QDBusConnection::sessionBus(), primaryScreenMapping());
    return *table;
}

AtSpiAccessibilityTable::Mapping AtSpiAccessibilityTable::primaryScreenMapping()
{
    const auto *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const double scale = screen->devicePixelRatio();
    return {QPointF(screen->geometry().topLeft()) * scale, scale > 0 ? scale : 1};
}

bool AtSpiAccessibilityTable::isTrusted()
{
    return m_bus->connection(trustTimeoutMs).has_value();
}

void AtSpiAccessibilityTable::startFocusTracking()
{
    // Asking for the address may start the accessibility bus, which can take a while.
    const auto request = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    auto *watcher = new QDBusPendingCallWatcher(m_bus->sessionBus().asyncCall(request), m_events.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, m_events.get(), [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QString> address = *watcher;
        if (!address.isValid())
            return;
        if (const auto bus = m_bus->attach(address.value()))
            m_events->start(*bus);
    });
}

FocusedInputClient AtSpiAccessibilityTable::client()
{
    return accessibilityClient(api(), [this] { return isTrusted(); }, true);
}

AccessibilityAPI AtSpiAccessibilityTable::api()
{
    AccessibilityAPI api;
    // The application is found in the registry on its first read, under a messaging time-out.
    api.application = [](qint64 pid) { return AccessibilityElement{QString(), QString(), pid}; };
    api.setTimeout = [this](const AccessibilityElement &element, float seconds) {
        if (!(seconds > 0))
            return AXError::failure;
        std::lock_guard lock(m_mutex);
        // A time-out matters only until the element's next call: keep the table small.
        if (m_timeouts.size() >= maxKeptTimeouts)
            m_timeouts.clear();
        m_timeouts.insert(timeoutKey(element), seconds);
        return AXError::success;
    };
    api.copy = [this](const AccessibilityElement &element, const QString &name) { return copy(element, name); };
    // AT-SPI has no batched read.
    api.copyMultiple = [](const AccessibilityElement &, const QStringList &) {
        return AccessibilityAPI::CopyMultipleResult{AXError::notImplemented, std::nullopt};
    };
    api.boundsForRange = [this](const AccessibilityElement &element, TextRange range) {
        return boundsForRange(element, range);
    };
    api.isSettable = [this](const AccessibilityElement &element) { return isSettable(element); };
    api.equal = [](const AccessibilityElement &a, const AccessibilityElement &b) { return a == b; };
    return api;
}

std::optional<AtSpiAccessibilityTable::Call> AtSpiAccessibilityTable::open(const AccessibilityElement &element)
{
    float seconds = 0.1f; // an element nobody set a time-out on gets the longest the lookup ever sets
    {
        std::lock_guard lock(m_mutex);
        seconds = m_timeouts.value(timeoutKey(element), seconds);
    }
    const auto bus = m_bus->connection(std::max(1, static_cast<int>(std::ceil(double(seconds) * 1000))));
    if (!bus)
        return std::nullopt;
    return Call(*bus, seconds, m_busCalls);
}

QRectF AtSpiAccessibilityTable::toAccessibility(const QRectF &root) const
{
    const double s = m_mapping.scale;
    return QRectF((root.x() - m_mapping.primaryOrigin.x()) / s, (root.y() - m_mapping.primaryOrigin.y()) / s,
                  root.width() / s, root.height() / s);
}

AccessibilityAPI::CopyResult AtSpiAccessibilityTable::copy(const AccessibilityElement &element, const QString &name)
{
    auto call = open(element);
    if (!call)
        return {AXError::apiDisabled, std::nullopt};
    if (element.service.isEmpty()) {
        if (name == QLatin1String("AXFocusedUIElement") && element.pid > 0)
            return focusedElement(element, &*call);
        return {AXError::attributeUnsupported, std::nullopt};
    }
    auto rect = [&](const Call::Answer &answer, qsizetype count) -> AccessibilityAPI::CopyResult {
        if (answer.status != AXError::success)
            return {answer.status, std::nullopt};
        std::optional<std::array<int, 4>> values;
        if (count == 1) {
            if (answer.args.size() == 1) {
                if (auto argument = structured(answer.args[0], "(iiii)")) {
                    std::array<int, 4> v{};
                    argument->beginStructure();
                    *argument >> v[0] >> v[1] >> v[2] >> v[3];
                    argument->endStructure();
                    values = v;
                }
            }
        } else {
            values = ints(answer.args, count);
        }
        if (!values)
            return {AXError::failure, std::nullopt};
        const auto &v = *values;
        if (name == QLatin1String("AXSize"))
            return {AXError::success, QSizeF(v[0] / m_mapping.scale, v[1] / m_mapping.scale)};
        if (name == QLatin1String("AXPosition"))
            return {AXError::success, toAccessibility(QRectF(v[0], v[1], 0, 0)).topLeft()};
        return {AXError::success, toAccessibility(QRectF(v[0], v[1], v[2], v[3]))};
    };
    if (name == QLatin1String("AXRole")) {
        const auto answer = call->invoke(element.service, element.path, accessibleInterface, QStringLiteral("GetRole"));
        if (answer.status != AXError::success)
            return {answer.status, std::nullopt};
        const auto role = answer.args.size() == 1 ? basic<uint>(answer.args[0]) : std::nullopt;
        if (!role)
            return {AXError::failure, std::nullopt};
        return {AXError::success, roleName(*role)};
    }
    if (name == QLatin1String("AXSelectedTextRange"))
        return selectedRange(element, &*call);
    if (name == QLatin1String("AXFrame"))
        return rect(call->invoke(element.service, element.path, componentInterface, QStringLiteral("GetExtents"),
                                {coordTypeScreen}),
                    1);
    if (name == QLatin1String("AXPosition"))
        return rect(call->invoke(element.service, element.path, componentInterface, QStringLiteral("GetPosition"),
                                {coordTypeScreen}),
                    2);
    if (name == QLatin1String("AXSize"))
        return rect(call->invoke(element.service, element.path, componentInterface, QStringLiteral("GetSize")), 2);
    if (name == QLatin1String("AXParent")) {
        const auto answer = call->property(element, accessibleInterface, QStringLiteral("Parent"));
        if (answer.status != AXError::success)
            return {answer.status, std::nullopt};
        const auto parent = reference(answer.args[0]);
        if (!parent)
            return {AXError::failure, std::nullopt};
        if (parent->path == nullPath || parent->service.isEmpty())
            return {AXError::noValue, std::nullopt};
        return {AXError::success, *parent};
    }
    return {AXError::attributeUnsupported, std::nullopt};
}

AccessibilityAPI::CopyResult AtSpiAccessibilityTable::focusedElement(const AccessibilityElement &application, Call *call)
{
    const auto children = call->invoke(registryService, rootPath, accessibleInterface, QStringLiteral("GetChildren"));
    if (children.status != AXError::success)
        return {children.status, std::nullopt};
    const auto applications = children.args.size() == 1 ? references(children.args[0]) : std::nullopt;
    if (!applications)
        return {AXError::failure, std::nullopt};

    // Ask the bus for every application's process at once rather than one after another.
    const int ms = call->remainingMs();
    if (ms <= 0)
        return {AXError::cannotComplete, std::nullopt};
    QList<QDBusPendingCall> pids;
    for (const auto &candidate : *applications) {
        pids.append(call->asyncInvoke(call->message(QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("GetConnectionUnixProcessID"), {candidate.service}),
                                         ms));
    }
    std::optional<AccessibilityElement> app;
    for (qsizetype i = 0; i < pids.size() && !app; ++i) {
        pids[i].waitForFinished();
        const auto reply = pids[i].reply();
        if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1
            && basic<uint>(reply.arguments()[0]) == static_cast<uint>(application.pid))
            app = (*applications)[i];
        else if (QDBusError(reply).type() == QDBusError::NoReply || QDBusError(reply).type() == QDBusError::Timeout)
            return {AXError::cannotComplete, std::nullopt};
    }
    if (!app)
        return {AXError::noValue, std::nullopt};

    QDBusArgument rule;
    rule.beginStructure();
    rule << QList<int>{int(1u << stateFocused), 0} << collectionMatchAll << QMap<QString, QString>()
         << collectionMatchAll << QList<int>() << collectionMatchAll << QStringList() << collectionMatchAll << false;
    rule.endStructure();
    const auto matches = call->invoke(app->service, app->path, QStringLiteral("org.a11y.atspi.Collection"),
                                     QStringLiteral("GetMatches"),
                                     {QVariant::fromValue(rule), collectionSortCanonical, 1, true});
    if (matches.status == AXError::success) {
        const auto found = matches.args.size() == 1 ? references(matches.args[0]) : std::nullopt;
        if (!found)
            return {AXError::failure, std::nullopt};
        if (found->isEmpty() || found->first().path == nullPath || found->first().service.isEmpty())
            return {AXError::noValue, std::nullopt};
        return {AXError::success, found->first()};
    }
    if (matches.status != AXError::attributeUnsupported)
        return {matches.status, std::nullopt};

    // Without a searchable tree: the application's last focus report, if it still holds.
    const auto path = m_events->lastFocused(app->service);
    if (!path)
        return {AXError::noValue, std::nullopt};
    const AccessibilityElement reported{app->service, *path, 0};
    const auto state = call->invoke(reported.service, reported.path, accessibleInterface, QStringLiteral("GetState"));
    if (state.status != AXError::success)
        return {state.status, std::nullopt};
    const auto words = state.args.size() == 1 ? states(state.args[0]) : std::nullopt;
    if (!words)
        return {AXError::failure, std::nullopt};
    if (!hasState(*words, stateFocused))
        return {AXError::noValue, std::nullopt};
    return {AXError::success, reported};
}

AccessibilityAPI::CopyResult AtSpiAccessibilityTable::selectedRange(const AccessibilityElement &element, Call *call)
{
    const auto caret = call->property(element, textInterface, QStringLiteral("CaretOffset"));
    if (caret.status != AXError::success)
        return {caret.status, std::nullopt};
    const auto offset = basic<int>(caret.args[0]);
    if (!offset)
        return {AXError::failure, std::nullopt};
    const auto count = call->invoke(element.service, element.path, textInterface, QStringLiteral("GetNSelections"));
    if (count.status != AXError::success)
        return {count.status, std::nullopt};
    const auto selections = count.args.size() == 1 ? basic<int>(count.args[0]) : std::nullopt;
    if (!selections)
        return {AXError::failure, std::nullopt};
    if (*selections > 0) {
        const auto first = call->invoke(element.service, element.path, textInterface, QStringLiteral("GetSelection"), {0});
        if (first.status != AXError::success)
            return {first.status, std::nullopt};
        const auto bounds = ints(first.args, 2);
        if (!bounds)
            return {AXError::failure, std::nullopt};
        const qint64 start = std::min((*bounds)[0], (*bounds)[1]);
        const qint64 end = std::max((*bounds)[0], (*bounds)[1]);
        if (end > start)
            return {AXError::success, TextRange{start, end - start}};
    }
    return {AXError::success, TextRange{*offset, 0}};
}

AccessibilityAPI::CopyResult AtSpiAccessibilityTable::boundsForRange(const AccessibilityElement &element, TextRange range)
{
    if (element.service.isEmpty() || range.location < 0 || range.length < 0 || range.location > INT_MAX
        || range.length > INT_MAX - range.location)
        return {AXError::failure, std::nullopt};
    auto call = open(element);
    if (!call)
        return {AXError::apiDisabled, std::nullopt};
    const int location = static_cast<int>(range.location);
    // A caret is the left edge of the character after it; a single character is its own box.
    const auto answer = range.length <= 1
        ? call->invoke(element.service, element.path, textInterface, QStringLiteral("GetCharacterExtents"),
                      {location, coordTypeScreen})
        : call->invoke(element.service, element.path, textInterface, QStringLiteral("GetRangeExtents"),
                      {location, location + static_cast<int>(range.length), coordTypeScreen});
    if (answer.status != AXError::success)
        return {answer.status == AXError::attributeUnsupported ? AXError::parameterizedAttributeUnsupported
                                                               : answer.status,
                std::nullopt};
    const auto v = ints(answer.args, 4);
    if (!v)
        return {AXError::failure, std::nullopt};
    QRectF box((*v)[0], (*v)[1], range.length == 0 ? 0 : (*v)[2], (*v)[3]);
    return {AXError::success, toAccessibility(box)};
}

AccessibilityAPI::SettableResult AtSpiAccessibilityTable::isSettable(const AccessibilityElement &element)
{
    if (element.service.isEmpty())
        return {AXError::attributeUnsupported, false};
    auto call = open(element);
    if (!call)
        return {AXError::apiDisabled, false};
    const auto state = call->invoke(element.service, element.path, accessibleInterface, QStringLiteral("GetState"));
    if (state.status != AXError::success)
        return {state.status, false};
    const auto words = state.args.size() == 1 ? states(state.args[0]) : std::nullopt;
    if (!words)
        return {AXError::failure, false};
    return {AXError::success, hasState(*words, stateEditable)};
}

} // namespace vanto
