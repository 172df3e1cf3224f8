/*
 * Holds what focused-input lookups over AT-SPI2 share: the bus connection, the conversion from
 * root pixels to accessibility coordinates, the state of the key press, and facts learnt from
 * earlier lookups. A lookup passes through open(), which waits for the connection and wraps it in
 * a Call, while screen signals refresh the mapping on the GUI side. The mapping, the key state and
 * the remembered tables sit behind m_mutex, which is held for the access itself and not while
 * waiting for the bus. Remembered values leave as copies, and an empty optional means "not known,
 * ask the application".
 */
#include "platform/accessibility/AtSpiAccessibilityTable.h"

#include "platform/accessibility/AtSpiCall.h"
#include "platform/accessibility/AccessibilityLog.h"
#include "platform/accessibility/AtSpiBus.h"
#include "platform/accessibility/AtSpiFocusEvents.h"
#include "platform/accessibility/X11FocusedWindow.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <array>
#include <climits>
#include <cmath>

namespace vanto {

using namespace atspi;

// Makes no connection to the accessibility bus: AtSpiBus only stores the session bus here. The
// first open(), isTrusted() or startFocusTracking() starts connecting.
AtSpiAccessibilityTable::AtSpiAccessibilityTable(QDBusConnection sessionBus, Mapping mapping)
    : m_events(std::make_unique<AtSpiFocusEvents>())
    , m_bus(std::make_unique<AtSpiBus>(std::move(sessionBus)))
    , m_focusedWindow(std::make_unique<X11FocusedWindow>())
    , m_mapping(mapping)
{
}

AtSpiAccessibilityTable::~AtSpiAccessibilityTable()
{
    // Nothing may reach the events or the mapping once they start to go.
    m_watch.reset();
    // Joins a connection attempt that is still running. Its handler holds a bare pointer to
    // m_events, so the bus has to go while m_events still exists.
    m_bus.reset();
}

AtSpiAccessibilityTable &AtSpiAccessibilityTable::shared()
{
    // Never destroyed: lookups may still run on the worker while the program ends.
    static auto *table = [] {
        // The static's initialiser runs once, even if several threads arrive together. The first
        // caller must be on the GUI thread, because followScreens() creates m_watch there and
        // reads the screens.
        auto *created = new AtSpiAccessibilityTable(QDBusConnection::sessionBus(), primaryScreenMapping());
        created->followScreens();
        return created;
    }();
    return *table;
}

AtSpiAccessibilityTable::Mapping AtSpiAccessibilityTable::mapping() const
{
    std::lock_guard lock(m_mutex);
    return m_mapping;
}

void AtSpiAccessibilityTable::setMapping(Mapping mapping)
{
    std::lock_guard lock(m_mutex);
    m_mapping = mapping;
}

void AtSpiAccessibilityTable::setKeyPress(std::chrono::steady_clock::time_point at)
{
    std::lock_guard lock(m_mutex);
    m_keyPress = at;
}

std::optional<std::chrono::steady_clock::time_point> AtSpiAccessibilityTable::keyPress() const
{
    std::lock_guard lock(m_mutex);
    // Empty until the first press. After that it is the latest one, however old, since nothing
    // here clears it.
    return m_keyPress;
}

void AtSpiAccessibilityTable::setKeyboardHeld(std::function<bool()> held)
{
    std::lock_guard lock(m_mutex);
    m_keyboardHeld = std::move(held);
}

bool AtSpiAccessibilityTable::isKeyboardHeld() const
{
    std::lock_guard lock(m_mutex);
    // The callback runs with m_mutex held and the mutex is not recursive: a callback that calls a
    // locking method of this table, such as keyPress(), would deadlock. With no callback set, the
    // answer is false.
    return m_keyboardHeld && m_keyboardHeld();
}

void AtSpiAccessibilityTable::followScreens()
{
    // startFocusTracking() shares this object, so whichever of the two runs first creates it. As
    // the context of the connections it ends them when the destructor resets it, before the
    // captured table goes.
    if (!m_watch)
        m_watch = std::make_unique<QObject>();
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    auto update = [this] { setMapping(primaryScreenMapping()); };
    auto watchScreen = [this, update](QScreen *screen) {
        QObject::connect(screen, &QScreen::geometryChanged, m_watch.get(), update);
        QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, m_watch.get(), update);
        QObject::connect(screen, &QScreen::physicalDotsPerInchChanged, m_watch.get(), update);
    };
    for (QScreen *screen : QGuiApplication::screens())
        watchScreen(screen);
    QObject::connect(app, &QGuiApplication::screenAdded, m_watch.get(), [watchScreen, update](QScreen *screen) {
        watchScreen(screen);
        update();
    });
    QObject::connect(app, &QGuiApplication::screenRemoved, m_watch.get(), update);
    QObject::connect(app, &QGuiApplication::primaryScreenChanged, m_watch.get(), update);
    // Catches a change that came between the constructor's reading of the screen and the
    // connections above.
    update();
}

AtSpiAccessibilityTable::Mapping AtSpiAccessibilityTable::primaryScreenMapping()
{
    const auto *screen = QGuiApplication::primaryScreen();
    // Without a screen the default mapping applies: origin (0, 0) and scale 1, which leaves root
    // coordinates unchanged.
    if (!screen)
        return {};
    const double scale = screen->devicePixelRatio();
    // The origin is kept in device pixels, so toAccessibility() can subtract it before scaling: a
    // top-left of (1920, 0) at scale 2 is stored as (3840, 0). The fallback to 1 keeps that method
    // from dividing by zero.
    return {QPointF(screen->geometry().topLeft()) * scale, scale > 0 ? scale : 1};
}

bool AtSpiAccessibilityTable::isTrusted()
{
    // May block for up to trustTimeoutMs while a connection is made. An attempt that takes longer
    // carries on in the background, so a later call can succeed after this one returned false.
    return m_bus->connection(trustTimeoutMs).has_value();
}

void AtSpiAccessibilityTable::startFocusTracking()
{
    if (!m_watch)
        m_watch = std::make_unique<QObject>();
    // Each new connection carries the listener over: after the bus restarted, its reports come
    // from the new one. Connecting happens off this thread (the bus may have to start first).
    AtSpiFocusEvents *events = m_events.get();
    // The handler can run on the connecting thread, so the queued call moves attach() to the
    // thread m_events lives on. If a connection is already live, setConnectedHandler() calls the
    // handler at once.
    m_bus->setConnectedHandler([events](const QDBusConnection &bus) {
        QMetaObject::invokeMethod(events, [events, bus] { events->attach(bus); }, Qt::QueuedConnection);
    });
    // A launcher that comes (again) hands out a new bus, maybe before the old connection noticed
    // that its bus went away.
    auto *launcher = new QDBusServiceWatcher(QStringLiteral("org.a11y.Bus"), m_bus->sessionBus(),
                                             QDBusServiceWatcher::WatchForRegistration, m_watch.get());
    // Passing true looks up the address again even while the old connection still seems alive, and
    // makes a running attempt go round once more. If the address is unchanged, AtSpiBus keeps the
    // live connection.
    QObject::connect(launcher, &QDBusServiceWatcher::serviceRegistered, m_watch.get(),
                     [this] { m_bus->connectInBackground(true); });
    m_bus->connectInBackground();
}


float AtSpiAccessibilityTable::sharedTimeout(const AccessibilityElement &element) const
{
    // An element nobody set a time-out on gets the longest the lookup ever sets.
    std::lock_guard lock(m_mutex);
    return m_timeouts.value(timeoutKey(element), 0.1f);
}

std::optional<AtSpiAccessibilityTable::Call> AtSpiAccessibilityTable::open(const AccessibilityElement &,
                                                                           float seconds)
{
    // Rounds up and waits at least 1 ms, so a tiny or zero time-out does not become no wait at
    // all: 0.0004 s gives 1, and 0.1f, stored slightly above 0.1, gives 101. The Call below still
    // receives the full seconds, whatever this wait used up.
    const auto bus = m_bus->connection(std::max(1, static_cast<int>(std::ceil(double(seconds) * 1000))));
    if (!bus)
        return std::nullopt;
    return Call(*bus, seconds, m_busCalls, m_roundTrips);
}

QRectF AtSpiAccessibilityTable::toAccessibility(const QRectF &root) const
{
    // One copy for the whole rectangle, so origin and scale belong together even if the screens
    // change meanwhile. With origin (3840, 0) and scale 2, a root rectangle at x 4040 and 300 wide
    // becomes x 100, width 150.
    const Mapping m = mapping();
    const double s = m.scale;
    return QRectF((root.x() - m.primaryOrigin.x()) / s, (root.y() - m.primaryOrigin.y()) / s,
                  root.width() / s, root.height() / s);
}

std::optional<AccessibilityElement> AtSpiAccessibilityTable::knownApplication(const QString &bus, qint64 pid) const
{
    std::lock_guard lock(m_mutex);
    if (bus != m_applicationsBus)
        return std::nullopt;
    const auto it = m_applications.constFind(pid);
    if (it == m_applications.cend())
        return std::nullopt;
    return *it;
}

void AtSpiAccessibilityTable::rememberApplication(const QString &bus, qint64 pid, const AccessibilityElement &application)
{
    std::lock_guard lock(m_mutex);
    // Names on another bus mean nothing here.
    if (bus != m_applicationsBus || m_applications.size() >= maxRemembered) {
        // Both tables go together, as both count only for m_applicationsBus. A full table is
        // emptied whole rather than trimmed, which costs later lookups a fresh question but no
        // wrong answer.
        m_applications.clear();
        m_windowRelative.clear();
        m_applicationsBus = bus;
    }
    m_applications.insert(pid, application);
}

std::optional<bool> AtSpiAccessibilityTable::rememberedWindowRelative(const QString &bus, const QString &service) const
{
    std::lock_guard lock(m_mutex);
    if (bus != m_applicationsBus)
        return std::nullopt;
    const auto it = m_windowRelative.constFind(service);
    if (it == m_windowRelative.cend())
        return std::nullopt;
    // False is a learnt answer, unlike the empty optional above, so callers must test for a value
    // before reading it.
    return *it;
}

// rememberApplication() must have run for this bus first, since only it sets m_applicationsBus;
// otherwise the fact is dropped.
void AtSpiAccessibilityTable::rememberWindowRelative(const QString &bus, const QString &service, bool windowRelative)
{
    std::lock_guard lock(m_mutex);
    // Learnt for an application found on this bus, whose names it keeps.
    if (bus != m_applicationsBus)
        return;
    if (m_windowRelative.size() >= maxRemembered)
        m_windowRelative.clear();
    m_windowRelative.insert(service, windowRelative);
}

void AtSpiAccessibilityTable::forgetApplication(const QString &bus, qint64 pid)
{
    std::lock_guard lock(m_mutex);
    // A failure reported for an earlier bus must not remove an entry learnt since on the current
    // one.
    if (bus == m_applicationsBus)
        m_applications.remove(pid);
}

std::optional<AccessibilityElement> AtSpiAccessibilityTable::rememberedParent(const AccessibilityElement &element) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_parents.constFind(elementKey(element));
    if (it == m_parents.cend())
        return std::nullopt;
    return *it;
}

std::optional<uint> AtSpiAccessibilityTable::rememberedRole(const AccessibilityElement &element) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_roles.constFind(elementKey(element));
    if (it == m_roles.cend())
        return std::nullopt;
    return *it;
}

void AtSpiAccessibilityTable::rememberRole(const AccessibilityElement &element, uint role)
{
    std::lock_guard lock(m_mutex);
    // Updating an element already in the table adds no entry, so only a new one empties a full
    // table. rememberCaret() and rememberParent() do the same.
    if (m_roles.size() >= maxRemembered && !m_roles.contains(elementKey(element)))
        m_roles.clear();
    m_roles.insert(elementKey(element), role);
}

bool AtSpiAccessibilityTable::isRememberedScrollArea(const AccessibilityElement &element) const
{
    // An unknown role compares unequal to any value, so false means "not known to be one" as well
    // as "is not one".
    return rememberedRole(element) == roleScrollPane;
}

std::optional<int> AtSpiAccessibilityTable::rememberedCaret(const AccessibilityElement &element) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_carets.constFind(elementKey(element));
    if (it == m_carets.cend())
        return std::nullopt;
    return *it;
}

void AtSpiAccessibilityTable::rememberCaret(const AccessibilityElement &element, int offset)
{
    std::lock_guard lock(m_mutex);
    if (m_carets.size() >= maxRemembered && !m_carets.contains(elementKey(element)))
        m_carets.clear();
    m_carets.insert(elementKey(element), offset);
}

void AtSpiAccessibilityTable::forgetParent(const AccessibilityElement &element)
{
    std::lock_guard lock(m_mutex);
    m_parents.remove(elementKey(element));
}

void AtSpiAccessibilityTable::rememberParent(const AccessibilityElement &element, const AccessibilityElement &parent)
{
    std::lock_guard lock(m_mutex);
    if (m_parents.size() >= maxRemembered && !m_parents.contains(elementKey(element)))
        m_parents.clear();
    m_parents.insert(elementKey(element), parent);
}

} // namespace vanto
