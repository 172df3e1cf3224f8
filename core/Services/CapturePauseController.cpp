/*
 * Pauses and resumes monitoring, for a set time or without end, and keeps the pause in the user
 * defaults so that it survives a restart. The calls that change the pause first move to the main
 * queue, then update the stored entry, the monitoring, the published state and the timer. A timer
 * ticks about once a second, derives the remaining time from the clock and ends the pause when the
 * deadline is reached. The transition is reported last, when state and storage already agree.
 */
#include "core/Services/CapturePauseController.h"

#include "base/Clock.h"
#include "base/DelayedWorkItem.h"
#include "base/MainQueue.h"
#include "base/Scheduler.h"
#include "platform/defaults/UserDefaults.h"

#include <QPointer>
#include <QVariantMap>

#include <chrono>
#include <cmath>

namespace vanto {

namespace {

const QString modeKey = QStringLiteral("mode");
const QString deadlineKey = QStringLiteral("deadline");
const QString repeatDurationKey = QStringLiteral("repeatDuration");
const QString timedMode = QStringLiteral("timed");
const QString indefiniteMode = QStringLiteral("indefinite");

// Longer pauses than this (about 31,700 years) would take deadlines out of the range of dates.
constexpr double maximumDuration = 1e12;

// Zero is not usable, which lets numberValue return 0 for no duration. The finite check also turns
// away NaN.
bool isUsableDuration(double seconds)
{
    return std::isfinite(seconds) && seconds > 0 && seconds <= maximumDuration;
}

// At least one millisecond, so that a tiny pause still begins before it ends.
qint64 durationInMilliseconds(double seconds)
{
    // Rounds up, so 0.0001 seconds become 1 millisecond. Callers check isUsableDuration first: the
    // largest duration gives 1e15 milliseconds, which fits, while converting NaN or a huge number
    // to an integer would be undefined.
    return std::max<qint64>(1, qint64(std::ceil(seconds * 1000.0)));
}

// A stored number, else 0; the settings file may hold anything.
double numberValue(const QVariant &value)
{
    // The kind is checked first because QVariant would also convert a text such as "60" to a
    // number.
    const std::optional<UserDefaults::Kind> kind = UserDefaults::kindOf(value);
    if (kind != UserDefaults::Kind::Double && kind != UserDefaults::Kind::Integer)
        return 0;
    const double number = value.toDouble();
    return isUsableDuration(number) ? number : 0;
}

} // namespace

CapturePauseController::CapturePauseController(UserDefaults &defaults, std::function<void()> startMonitoring,
                                               std::function<void()> stopMonitoring, Clock &clock,
                                               Scheduler &scheduler, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_startMonitoring(std::move(startMonitoring))
    , m_stopMonitoring(std::move(stopMonitoring))
    , m_clock(clock)
    , m_scheduler(scheduler)
{
    // Empty callbacks are replaced here, so the rest of the class calls them without a check.
    if (!m_startMonitoring)
        m_startMonitoring = [] {};
    if (!m_stopMonitoring)
        m_stopMonitoring = [] {};
}

CapturePauseController::CapturePauseController(UserDefaults &defaults, std::function<void()> startMonitoring,
                                               std::function<void()> stopMonitoring, QObject *parent)
    : CapturePauseController(defaults, std::move(startMonitoring), std::move(stopMonitoring), Clock::system(),
                             Scheduler::mainQueue(), parent)
{
}

CapturePauseController::~CapturePauseController()
{
    stopTimer();
}

// True means the operation was queued and the caller must return at once; false means it is
// already on the main queue and should go on. The queued operation calls the same method again,
// and does nothing if the controller has been destroyed by then.
bool CapturePauseController::hopToMainQueue(std::function<void(CapturePauseController &)> operation)
{
    if (MainQueue::isCurrent())
        return false;
    QPointer<CapturePauseController> self(this);
    MainQueue::async([self, operation = std::move(operation)] {
        if (self)
            operation(*self);
    });
    return true;
}

void CapturePauseController::setState(const CapturePauseState &state)
{
    if (m_state == state)
        return;
    // Assigned before the signal, so a slot that asks for the state sees the new one.
    m_state = state;
    emit stateChanged();
}

void CapturePauseController::setRemainingSeconds(std::optional<qint64> seconds)
{
    if (m_remainingSeconds == seconds)
        return;
    m_remainingSeconds = seconds;
    emit remainingSecondsChanged();
}

void CapturePauseController::report(const CapturePauseTransition &transition)
{
    if (onTransition)
        onTransition(transition);
}

void CapturePauseController::tick()
{
    if (m_state.kind() != CapturePauseState::Kind::paused)
        return;
    // Measured against the clock rather than counted down, so late ticks do not add up to an
    // error. Rounding up shows 1500 milliseconds as 2 seconds and keeps the last fraction at 1;
    // the pause ends at 0 or below.
    const qint64 milliseconds = m_clock.now().msecsTo(m_state.until());
    const qint64 seconds = qint64(std::ceil(double(milliseconds) / 1000.0));
    if (seconds < 1) {
        finishTimedPause();
        return;
    }
    setRemainingSeconds(seconds);
}

// Each work item covers one tick and then schedules the next, as long as a timed pause is running.
// Calling this again replaces the pending item, so two chains of ticks never run side by side.
void CapturePauseController::startTimer()
{
    stopTimer();
    if (m_state.kind() != CapturePauseState::Kind::paused)
        return;
    QPointer<CapturePauseController> self(this);
    m_timer = m_scheduler.schedule(std::chrono::seconds(1), [self] {
        if (!self)
            return;
        // Cleared before the tick, so that a timer found afterwards must have been started by a
        // callback and is left alone. The pointer is tested again after the tick because a
        // callback may also destroy the controller.
        self->m_timer.reset();
        self->tick();
        // The tick may have ended the pause, or a callback may have started a new timer.
        if (self && !self->m_timer)
            self->startTimer();
    });
}

void CapturePauseController::stopTimer()
{
    if (m_timer)
        m_timer->cancel();
    m_timer.reset();
}

// Gives 0 when nothing is stored, and for an indefinite pause, whose entry has no duration.
double CapturePauseController::storedRepeatDuration() const
{
    const std::optional<QVariantMap> stored = m_defaults.dictionary(defaultsKey);
    return stored ? numberValue(stored->value(repeatDurationKey)) : 0;
}

void CapturePauseController::storeTimed(const QDateTime &deadline, double repeatDuration)
{
    m_defaults.setDictionary(defaultsKey, QVariantMap{{modeKey, timedMode},
                                                      {deadlineKey, deadline},
                                                      {repeatDurationKey, repeatDuration}});
}

void CapturePauseController::finishTimedPause()
{
    // Must be read before the entry is removed below, or the report would carry 0.
    const double repeatDuration = storedRepeatDuration();
    stopTimer();
    m_defaults.removeObject(defaultsKey);
    setRemainingSeconds(std::nullopt);
    setState(CapturePauseState::active());
    m_startMonitoring();
    report(CapturePauseTransition::resumedAutomatically(repeatDuration));
}

void CapturePauseController::restoreAtLaunch()
{
    if (hopToMainQueue([](CapturePauseController &self) { self.restoreAtLaunch(); }))
        return;
    // Later calls do nothing, so they cannot overwrite a pause chosen since launch.
    if (m_didRestoreAtLaunch)
        return;
    m_didRestoreAtLaunch = true;

    const QVariantMap stored = m_defaults.dictionary(defaultsKey).value_or(QVariantMap());
    const QVariant mode = stored.value(modeKey);
    // A mode of another type becomes an empty text, matches neither mode and ends in the cleanup
    // at the bottom.
    const QString modeText = UserDefaults::kindOf(mode) == UserDefaults::Kind::Text ? mode.toString() : QString();
    const QVariant deadlineValue = stored.value(deadlineKey);
    const bool hasDeadline = UserDefaults::kindOf(deadlineValue) == UserDefaults::Kind::Date;

    if (modeText == indefiniteMode) {
        stopTimer();
        setRemainingSeconds(std::nullopt);
        setState(CapturePauseState::pausedIndefinitely());
        // Restoring a pause stops monitoring but reports no transition, since the user has not
        // just chosen it.
        m_stopMonitoring();
        return;
    }
    if (modeText == timedMode && hasDeadline) {
        const QDateTime deadline = deadlineValue.toDateTime().toUTC();
        const double repeatDuration = numberValue(stored.value(repeatDurationKey));
        if (deadline > m_clock.now()) {
            setState(CapturePauseState::paused(deadline));
            m_stopMonitoring();
            // Sets the remaining time at once instead of a second later. If the deadline passes
            // just now, the tick ends the pause and startTimer finds nothing to do.
            tick();
            startTimer();
            return;
        }
        // The pause ran out while the application was not running.
        m_defaults.removeObject(defaultsKey);
        setState(CapturePauseState::active());
        setRemainingSeconds(std::nullopt);
        m_startMonitoring();
        // Without a usable stored duration the pause still ends, but no transition is reported.
        if (repeatDuration > 0)
            report(CapturePauseTransition::resumedAutomatically(repeatDuration));
        return;
    }
    // Reached with no entry, an unknown mode or a timed pause without a date: the entry is dropped
    // and monitoring starts.
    m_defaults.removeObject(defaultsKey);
    setState(CapturePauseState::active());
    setRemainingSeconds(std::nullopt);
    m_startMonitoring();
}

// Also replaces a pause that is already running. An unusable duration changes nothing. pause(90)
// stores a deadline 90,000 milliseconds ahead, and the first tick normally shows 90 seconds.
void CapturePauseController::pause(double seconds)
{
    if (hopToMainQueue([seconds](CapturePauseController &self) { self.pause(seconds); }))
        return;
    if (!isUsableDuration(seconds))
        return;
    const QDateTime deadline = m_clock.now().addMSecs(durationInMilliseconds(seconds));
    if (!deadline.isValid())
        return;
    stopTimer();
    storeTimed(deadline, seconds);
    m_stopMonitoring();
    setState(CapturePauseState::paused(deadline));
    tick();
    startTimer();
    if (onTimedPauseSelected)
        onTimedPauseSelected();
    report(CapturePauseTransition::paused());
}

void CapturePauseController::pauseIndefinitely()
{
    if (hopToMainQueue([](CapturePauseController &self) { self.pauseIndefinitely(); }))
        return;
    stopTimer();
    // Overwrites the whole entry, so no deadline or duration of an earlier timed pause stays
    // behind.
    m_defaults.setDictionary(defaultsKey, QVariantMap{{modeKey, indefiniteMode}});
    m_stopMonitoring();
    setState(CapturePauseState::pausedIndefinitely());
    setRemainingSeconds(std::nullopt);
    report(CapturePauseTransition::paused());
}

// Adds to the current deadline, not to the present time. A 600-second pause extended by 300 after
// two minutes has 780 seconds left, and its stored repeat duration becomes 900. Indefinite pauses
// and the active state are left as they are.
void CapturePauseController::extend(double seconds)
{
    if (hopToMainQueue([seconds](CapturePauseController &self) { self.extend(seconds); }))
        return;
    if (!isUsableDuration(seconds) || m_state.kind() != CapturePauseState::Kind::paused)
        return;
    const QDateTime newDeadline = m_state.until().addMSecs(durationInMilliseconds(seconds));
    if (!newDeadline.isValid())
        return;
    if (m_clock.now() < newDeadline) {
        storeTimed(newDeadline, storedRepeatDuration() + seconds);
        setState(CapturePauseState::paused(newDeadline));
        tick();
        startTimer();
        return;
    }
    // The old deadline passed so long ago that even the extended one is over. The pause ends with
    // the duration stored before this call.
    finishTimedPause();
}

void CapturePauseController::resume()
{
    if (hopToMainQueue([](CapturePauseController &self) { self.resume(); }))
        return;
    // Nothing to resume, so monitoring is not started a second time and no transition is reported.
    if (m_state.kind() == CapturePauseState::Kind::active)
        return;
    stopTimer();
    m_defaults.removeObject(defaultsKey);
    setRemainingSeconds(std::nullopt);
    setState(CapturePauseState::active());
    m_startMonitoring();
    report(CapturePauseTransition::resumedManually());
}

// Leaves the stored entry and the state alone, so a running pause is found again by
// restoreAtLaunch.
void CapturePauseController::stopMonitoringForApplicationTermination()
{
    if (hopToMainQueue([](CapturePauseController &self) { self.stopMonitoringForApplicationTermination(); }))
        return;
    stopTimer();
    m_stopMonitoring();
}

// Hours appear from 3600 seconds on and are not wrapped into days: 3599 gives 59:59, 3725 gives
// 1:02:05 and 90000 gives 25:00:00. Negative input reads as 00:00.
QString CapturePauseController::formatDuration(qint64 seconds)
{
    seconds = std::max<qint64>(0, seconds);
    const qint64 minutes = (seconds % 3600) / 60;
    const qint64 rest = seconds % 60;
    if (seconds < 3600)
        return QString::asprintf("%02lld:%02lld", minutes, rest);
    return QString::asprintf("%lld:%02lld:%02lld", seconds / 3600, minutes, rest);
}

} // namespace vanto
