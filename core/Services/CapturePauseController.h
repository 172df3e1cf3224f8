#pragma once

#include "core/Services/CapturePauseState.h"
#include "core/Services/CapturePauseTransition.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vanto {

class Clock;
class DelayedWorkItem;
class Scheduler;
class UserDefaults;

// Pauses clipboard capture for a while or until resumed, keeps the pause across relaunches in
// user defaults ("capturePauseState") and counts a timed pause down in whole seconds.
// State lives on the main thread; the operations hop there when called from elsewhere.
class CapturePauseController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY stateChanged)
public:
    static inline const QString defaultsKey = QStringLiteral("capturePauseState");

    // Nothing is read, started or stopped until restoreAtLaunch().
    CapturePauseController(UserDefaults &defaults, std::function<void()> startMonitoring,
                           std::function<void()> stopMonitoring, Clock &clock, Scheduler &scheduler,
                           QObject *parent = nullptr);
    // With the system clock and the main queue's timers.
    CapturePauseController(UserDefaults &defaults, std::function<void()> startMonitoring,
                           std::function<void()> stopMonitoring, QObject *parent = nullptr);
    ~CapturePauseController() override;

    CapturePauseState state() const { return m_state; }
    bool isPaused() const { return m_state.isPaused(); }
    // Whole seconds left of a timed pause (at least 1); nothing otherwise.
    std::optional<qint64> remainingSeconds() const { return m_remainingSeconds; }

    // Once per process: takes up a stored pause, else starts capture.
    void restoreAtLaunch();
    // Seconds; anything but a finite duration > 0 is ignored.
    void pause(double seconds);
    void pauseIndefinitely();
    // Only while a timed pause runs.
    void extend(double seconds);
    void resume();
    // Stops capture but keeps the pause stored, so that it is restored at the next launch.
    void stopMonitoringForApplicationTermination();

    // "05:00" below an hour, "1:00:00" from an hour on.
    static QString formatDuration(qint64 seconds);

    std::function<void(CapturePauseTransition)> onTransition;
    // Each time a timed pause is started.
    std::function<void()> onTimedPauseSelected;

signals:
    void stateChanged();
    void remainingSecondsChanged();

private:
    bool hopToMainQueue(std::function<void(CapturePauseController &)> operation);
    void setState(const CapturePauseState &state);
    void setRemainingSeconds(std::optional<qint64> seconds);
    void tick();
    void startTimer();
    void stopTimer();
    void finishTimedPause();
    double storedRepeatDuration() const;
    void storeTimed(const QDateTime &deadline, double repeatDuration);
    void report(const CapturePauseTransition &transition);

    UserDefaults &m_defaults;
    std::function<void()> m_startMonitoring;
    std::function<void()> m_stopMonitoring;
    Clock &m_clock;
    Scheduler &m_scheduler;
    CapturePauseState m_state = CapturePauseState::active();
    std::optional<qint64> m_remainingSeconds;
    std::shared_ptr<DelayedWorkItem> m_timer;
    bool m_didRestoreAtLaunch = false;
};

} // namespace vanto
