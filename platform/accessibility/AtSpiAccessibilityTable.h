#pragma once

#include "platform/accessibility/AccessibilityAPI.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QPointF>
#include <QSet>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vanto {

class AtSpiBus;
class AtSpiFocusEvents;
class X11FocusedWindow;

// The accessibility calls of the focused-input lookup over AT-SPI2, on a private connection to
// the accessibility bus. Only roles, states, offsets and extents are read, never text or names.
// Every reply is untrusted: a reply of the wrong shape reads as a failure.
class AtSpiAccessibilityTable {
public:
    // X root pixels to accessibility coordinates: the primary screen's top-left corner becomes
    // the origin, and device pixels become points.
    struct Mapping {
        QPointF primaryOrigin;
        double scale = 1;
    };

    explicit AtSpiAccessibilityTable(QDBusConnection sessionBus, Mapping mapping = Mapping{QPointF(), 1});
    ~AtSpiAccessibilityTable();
    AtSpiAccessibilityTable(const AtSpiAccessibilityTable &) = delete;
    AtSpiAccessibilityTable &operator=(const AtSpiAccessibilityTable &) = delete;

    // The program's table on the session bus, following the screens; created on first use, on
    // the GUI thread.
    static AtSpiAccessibilityTable &shared();

    // The mapping of the primary screen as the GUI knows it.
    static Mapping primaryScreenMapping();
    // Any thread.
    Mapping mapping() const;
    void setMapping(Mapping mapping);
    // Keeps the mapping on the primary screen's as screens come, go, move or change their
    // scale. Call once on the GUI thread.
    void followScreens();

    // Callable from any thread; the table must outlive it. Its forLookup gives a table that
    // reads each element's facts once per lookup, the independent ones together.
    AccessibilityAPI api();
    // Trusted means the accessibility bus answers.
    bool isTrusted();

    // D-Bus calls made so far, and the round trips they took (calls sent together, then
    // awaited together, count once), for measurements.
    quint64 busCalls() const { return m_busCalls.load(); }
    quint64 busRoundTrips() const { return m_roundTrips.load(); }

    // When the key that opens the panel was pressed, as the program read it: its grab takes the
    // focus from the input in front until it ends. Any thread.
    void setKeyPress(std::chrono::steady_clock::time_point at);
    std::optional<std::chrono::steady_clock::time_point> keyPress() const;
    // Whether that grab still holds the keyboard, however long ago the press was; called from
    // any thread.
    void setKeyboardHeld(std::function<bool()> held);
    bool isKeyboardHeld() const;

    // Asks applications to report focus changes, for toolkits whose tree cannot be searched
    // for the focused element, once the accessibility bus is connected, and again on each new
    // connection to it (the bus restarted); never blocks. Call once on the GUI thread at
    // start-up.
    void startFocusTracking();

private:
    class Call;
    class Lookup;

    QRectF toAccessibility(const QRectF &root) const;
    std::optional<Call> open(const AccessibilityElement &element, float seconds);
    float sharedTimeout(const AccessibilityElement &element) const;

    // Learnt over earlier lookups: the application of each process, asked afresh when it fails;
    // the parent of each element, only to choose what to read ahead; the role of each element,
    // which stands in for a read of an ancestor reached by parents read afresh; and the last caret
    // offset of each element, whose box is asked with its other facts, and counts only where the
    // caret still stands.
    std::optional<AccessibilityElement> knownApplication(const QString &bus, qint64 pid) const;
    void rememberApplication(const QString &bus, qint64 pid, const AccessibilityElement &application);
    void forgetApplication(const QString &bus, qint64 pid);
    std::optional<AccessibilityElement> rememberedParent(const AccessibilityElement &element) const;
    void rememberParent(const AccessibilityElement &element, const AccessibilityElement &parent);
    void forgetParent(const AccessibilityElement &element);
    std::optional<uint> rememberedRole(const AccessibilityElement &element) const;
    void rememberRole(const AccessibilityElement &element, uint role);
    bool isRememberedScrollArea(const AccessibilityElement &element) const;
    std::optional<int> rememberedCaret(const AccessibilityElement &element) const;
    void rememberCaret(const AccessibilityElement &element, int offset);
    // Whether an application answers positions relative to its window, as its toolkit tells.
    std::optional<bool> rememberedWindowRelative(const QString &bus, const QString &service) const;
    void rememberWindowRelative(const QString &bus, const QString &service, bool windowRelative);

    std::unique_ptr<AtSpiFocusEvents> m_events;
    std::unique_ptr<AtSpiBus> m_bus;
    std::unique_ptr<X11FocusedWindow> m_focusedWindow;
    // GUI thread: the connections that follow the screens and the accessibility bus's launcher.
    std::unique_ptr<QObject> m_watch;
    mutable std::mutex m_mutex;
    Mapping m_mapping;
    QHash<QString, float> m_timeouts;
    QString m_applicationsBus;
    QHash<qint64, AccessibilityElement> m_applications;
    QHash<QString, bool> m_windowRelative;
    QHash<QString, AccessibilityElement> m_parents;
    QHash<QString, uint> m_roles;
    QHash<QString, int> m_carets;
    std::optional<std::chrono::steady_clock::time_point> m_keyPress;
    std::function<bool()> m_keyboardHeld;
    std::atomic<quint64> m_busCalls{0};
    std::atomic<quint64> m_roundTrips{0};
};

} // namespace vanto
