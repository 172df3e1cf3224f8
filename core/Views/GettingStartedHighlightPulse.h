#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>

namespace vanto {

class Clock;
class DesktopPreferences;

// The one pulse of the getting-started rings, in the window and on the tray icon: its level p
// (0 to 1, one cycle every 2.8 s counted from 2001-01-01 UTC, held at 1 when the desktop asks
// for less motion) and the opacities of the two rings at that level. Main thread only.
class GettingStartedHighlightPulse : public QObject {
    Q_OBJECT
public:
    static constexpr double period = 2.8;
    static constexpr double outerLineWidth = 6;
    static constexpr double innerLineWidth = 2;
    // Redraws while pulsing: in the window, and on the tray icon (each frame travels to the tray host).
    static constexpr int windowFramesPerSecond = 30;
    static constexpr int trayFramesPerSecond = 10;

    struct RingOpacities {
        double outer; // 0.03 to 0.60
        double inner; // 0.2 to 1.0
    };

    // Both must outlive the pulse; without preferences motion is allowed.
    GettingStartedHighlightPulse(Clock &clock, DesktopPreferences *preferences, QObject *parent = nullptr);

    // Over the system clock and the preferences that configureShared() named (none: motion allowed).
    static GettingStartedHighlightPulse &shared();
    // Names the desktop's preferences for shared(); the start-up calls it before the first shared().
    static void configureShared(std::function<DesktopPreferences *()> preferences);

    static double level(double secondsSinceReference, bool reduceMotion);
    static double secondsSinceReference(const QDateTime &time);
    static RingOpacities opacities(double level);

    bool reduceMotion() const;
    double level() const;
    RingOpacities opacities() const { return opacities(level()); }

signals:
    void reduceMotionChanged(bool reduce);

private:
    Clock &m_clock;
    QPointer<DesktopPreferences> m_preferences;
};

} // namespace vanto
