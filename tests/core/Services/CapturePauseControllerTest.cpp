/*
 * Checks a controller that pauses capture for a given time or without end and stores the pause so
 * that it outlives the process. The fixture keeps the defaults and the fake time while relaunch()
 * replaces the controller, and it logs monitor calls, transitions and timed selections. Tests call
 * restoreAtLaunch() before anything else, because a new controller neither reads the stored entry
 * nor starts the monitor by itself. Moving time with advance() lets the countdown run; setNow()
 * moves the clock alone, as during sleep.
 */
#include "core/Services/CapturePauseController.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "tests/support/FakeTime.h"
#include "tests/support/Wait.h"

#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace vanto;
using namespace std::chrono_literals;
using Transition = CapturePauseTransition;

namespace {

// The tests read and write the stored entry directly under this key, so it has to match the one
// the controller uses.
const QString key = QStringLiteral("capturePauseState");

struct CapturePauseTest : ::testing::Test {
    MemoryUserDefaults defaults;
    test::FakeTime time;
    std::vector<QString> monitor; // "start" / "stop", in order
    std::vector<Transition> transitions;
    int timedSelections = 0;
    // Declared last so that it is destroyed first, while the defaults, the time and the logs its
    // callbacks write to still exist.
    std::unique_ptr<CapturePauseController> controller;

    CapturePauseTest() { relaunch(); }

    // A fresh controller over the same defaults, as after a relaunch.
    void relaunch()
    {
        // The new controller is built before the assignment destroys the old one. The same fake
        // time is passed for both of the last two parameters, so clock and timers move together.
        controller = std::make_unique<CapturePauseController>(
            defaults, [this] { monitor.push_back("start"); }, [this] { monitor.push_back("stop"); }, time, time);
        controller->onTransition = [this](Transition t) { transitions.push_back(t); };
        controller->onTimedPauseSelected = [this] { ++timedSelections; };
        // Cleared after the swap, so each log holds only what the new controller does from here
        // on.
        monitor.clear();
        transitions.clear();
        timedSelections = 0;
    }

    // A missing entry gives an empty map, so lookups in it yield invalid values and do not fail.
    QVariantMap stored() const { return defaults.dictionary(key).value_or(QVariantMap()); }
    // An empty string means that no countdown is running, which holds for active and indefinite
    // states alike.
    QString shown() const
    {
        return controller->remainingSeconds() ? CapturePauseController::formatDuration(*controller->remainingSeconds())
                                              : QString();
    }
};

} // namespace

TEST_F(CapturePauseTest, TimedPauseCountsDownAndResumesByItself)
{
    controller->restoreAtLaunch();
    EXPECT_EQ(monitor, std::vector<QString>{"start"});

    int stateChanges = 0;
    QObject::connect(controller.get(), &CapturePauseController::stateChanged, [&] { ++stateChanges; });
    // Taken before the pause, since the deadline is counted from this moment.
    const QDateTime start = time.now();
    controller->pause(300);
    EXPECT_EQ(controller->state(), CapturePauseState::paused(start.addSecs(300)));
    EXPECT_TRUE(controller->isPaused());
    EXPECT_EQ(stateChanges, 1);
    EXPECT_EQ(shown(), "05:00");
    EXPECT_EQ(monitor, (std::vector<QString>{"start", "stop"}));
    EXPECT_EQ(timedSelections, 1);
    EXPECT_EQ(transitions, std::vector<Transition>{Transition::paused()});
    EXPECT_EQ(stored().value("mode"), "timed");
    // The stored deadline is a point in time and not a number of seconds left, so time that passes
    // while no process runs still counts.
    EXPECT_EQ(stored().value("deadline").toDateTime(), start.addSecs(300));
    EXPECT_EQ(stored().value("repeatDuration").toDouble(), 300.0);

    time.advance(1s);
    EXPECT_EQ(shown(), "04:59");
    // Rounded up: 299.2 s left shows 300 s at the next reading.
    time.advance(299s);
    EXPECT_EQ(controller->remainingSeconds(), std::nullopt);
    EXPECT_EQ(controller->state(), CapturePauseState::active());
    EXPECT_FALSE(defaults.objectExists(key));
    EXPECT_EQ(monitor.back(), "start");
    // The transition carries the full length of the pause that ended, taken from the repeat
    // duration.
    EXPECT_EQ(transitions.back(), Transition::resumedAutomatically(300));
    EXPECT_EQ(time.pendingCount(), 0) << "no timer after the pause ended";
}

TEST_F(CapturePauseTest, RemainingSecondsRoundUp)
{
    controller->restoreAtLaunch();
    controller->pause(299.2);
    EXPECT_EQ(controller->remainingSeconds(), 300);
    // 299.2 s less 0.2 s leaves 299.0, and the extension makes it 299.5, shown as 300. One second
    // later 298.5 s are left, shown as 299. Rounding down would give 299 and 298.
    time.advance(200ms);
    controller->extend(0.5); // a tick with 299.5 s left
    EXPECT_EQ(controller->remainingSeconds(), 300);
    time.advance(1s);
    EXPECT_EQ(controller->remainingSeconds(), 299);
}

TEST_F(CapturePauseTest, InvalidDurationsChangeNothing)
{
    controller->restoreAtLaunch();
    // Infinity and NaN are not finite, while 1e300 is finite and positive but far beyond what a
    // date can hold, so a check of the sign alone would let it through.
    for (double seconds : {0.0, -5.0, std::numeric_limits<double>::infinity(), std::nan(""), 1e300}) {
        controller->pause(seconds);
        EXPECT_EQ(controller->state(), CapturePauseState::active()) << seconds;
    }
    EXPECT_TRUE(transitions.empty());
    EXPECT_FALSE(defaults.objectExists(key));

    controller->pause(60);
    // A copy of the state, deadline included, so a refused extension that moved the deadline would
    // be noticed.
    const CapturePauseState paused = controller->state();
    for (double seconds : {0.0, -1.0, std::numeric_limits<double>::infinity(), 1e300})
        controller->extend(seconds);
    EXPECT_EQ(controller->state(), paused);
}

TEST_F(CapturePauseTest, ExtensionsAddUpInTheRepeatDuration)
{
    controller->restoreAtLaunch();
    const QDateTime start = time.now();
    controller->pause(300);
    // Drops the paused report, so that the check below shows the extension itself reporting
    // nothing.
    transitions.clear();
    controller->extend(1800);
    EXPECT_EQ(controller->state(), CapturePauseState::paused(start.addSecs(2100)));
    // 300 + 1800 = 2100 s, which is 35 minutes. The next extension makes it 5700 s, and this sum
    // is what the final transition reports.
    EXPECT_EQ(stored().value("repeatDuration").toDouble(), 2100.0);
    EXPECT_EQ(shown(), "35:00");
    EXPECT_TRUE(transitions.empty());
    // Still the one selection made by pause(); extending does not count as choosing a timed pause
    // again.
    EXPECT_EQ(timedSelections, 1);
    controller->extend(3600);
    EXPECT_EQ(shown(), "1:35:00");

    time.advance(5700s);
    EXPECT_EQ(transitions, std::vector<Transition>{Transition::resumedAutomatically(5700)});
}

TEST_F(CapturePauseTest, ExtensionThatStillEndsInThePastResumesAtOnce)
{
    controller->restoreAtLaunch();
    controller->pause(10);
    // The clock jumps without the timer running (the machine slept).
    time.setNow(time.now().addSecs(100));
    // The deadline lay 10 s after the start and would move to 40 s, but the clock is already at
    // 100 s. The pause ends at once and reports 10, not 40, so the useless extension is not added
    // to the repeat duration.
    controller->extend(30);
    EXPECT_EQ(controller->state(), CapturePauseState::active());
    EXPECT_EQ(transitions.back(), Transition::resumedAutomatically(10));
    EXPECT_FALSE(defaults.objectExists(key));
}

TEST_F(CapturePauseTest, ExtendOnlyActsOnATimedPause)
{
    controller->restoreAtLaunch();
    controller->extend(60);
    EXPECT_EQ(controller->state(), CapturePauseState::active());
    controller->pauseIndefinitely();
    controller->extend(60);
    EXPECT_EQ(controller->state(), CapturePauseState::pausedIndefinitely());
    // The whole map is compared, so a deadline or repeat duration left in it would be noticed.
    EXPECT_EQ(stored(), (QVariantMap{{"mode", "indefinite"}}));
}

TEST_F(CapturePauseTest, IndefinitePauseAndManualResume)
{
    controller->restoreAtLaunch();
    controller->pause(60);
    // Switching to an indefinite pause must cancel the running countdown; a timer left behind
    // would resume capture after 60 s.
    controller->pauseIndefinitely();
    EXPECT_EQ(controller->state(), CapturePauseState::pausedIndefinitely());
    EXPECT_EQ(controller->remainingSeconds(), std::nullopt);
    EXPECT_EQ(time.pendingCount(), 0);
    EXPECT_EQ(stored(), (QVariantMap{{"mode", "indefinite"}}));

    // A timed pause replaces the indefinite one and reports paused again.
    controller->pause(60);
    EXPECT_EQ(controller->state().kind(), CapturePauseState::Kind::paused);
    // One report for each of the three calls, even though capture was already paused for the
    // second and third.
    EXPECT_EQ(transitions, (std::vector<Transition>{Transition::paused(), Transition::paused(), Transition::paused()}));

    controller->resume();
    EXPECT_EQ(controller->state(), CapturePauseState::active());
    EXPECT_FALSE(defaults.objectExists(key));
    EXPECT_EQ(monitor.back(), "start");
    EXPECT_EQ(transitions.back(), Transition::resumedManually());
    EXPECT_EQ(time.pendingCount(), 0);

    // The second resume() finds the controller active. It must neither report again nor start a
    // monitor that is already running.
    const auto count = transitions.size();
    const auto starts = monitor.size();
    controller->resume();
    EXPECT_EQ(transitions.size(), count);
    EXPECT_EQ(monitor.size(), starts);
}

TEST_F(CapturePauseTest, TimedPauseSurvivesARelaunchBeforeItsDeadline)
{
    controller->restoreAtLaunch();
    controller->pause(300);
    time.advance(100s);
    // Stops the monitor and the timer but leaves the stored entry alone. Removing it, as resume()
    // does, would lose the pause at the next launch.
    controller->stopMonitoringForApplicationTermination();
    EXPECT_EQ(monitor.back(), "stop");
    EXPECT_EQ(time.pendingCount(), 0);
    EXPECT_TRUE(defaults.objectExists(key));

    // 100 s before the exit and 50 s without a controller leave 150 of the 300 s, shown as 02:30.
    time.advance(50s);
    relaunch();
    EXPECT_EQ(controller->state(), CapturePauseState::active()) << "nothing read before restoreAtLaunch";
    EXPECT_TRUE(monitor.empty());
    controller->restoreAtLaunch();
    EXPECT_TRUE(controller->isPaused());
    EXPECT_EQ(shown(), "02:30");
    // A restored pause goes straight to stop, so capture does not run even briefly. It is not
    // reported as a new pause or a new selection either.
    EXPECT_EQ(monitor, std::vector<QString>{"stop"});
    EXPECT_TRUE(transitions.empty());
    EXPECT_EQ(timedSelections, 0);

    controller->restoreAtLaunch(); // once per process
    EXPECT_EQ(monitor, std::vector<QString>{"stop"});

    time.advance(150s);
    // Reports the 300 s first asked for, not the 150 s that were left after the relaunch.
    EXPECT_EQ(transitions, std::vector<Transition>{Transition::resumedAutomatically(300)});
}

TEST_F(CapturePauseTest, ExpiredPauseResumesAtLaunch)
{
    controller->restoreAtLaunch();
    controller->pause(300);
    controller->extend(60);
    controller->stopMonitoringForApplicationTermination();
    // Moves the clock an hour ahead, well past the deadline, with no controller timer to notice
    // it.
    time.setNow(time.now().addSecs(3600));
    relaunch();
    controller->restoreAtLaunch();
    EXPECT_EQ(controller->state(), CapturePauseState::active());
    EXPECT_EQ(monitor, std::vector<QString>{"start"});
    // The report comes from within restoreAtLaunch() and includes the extension: 300 + 60 = 360.
    EXPECT_EQ(transitions, std::vector<Transition>{Transition::resumedAutomatically(360)});
    EXPECT_FALSE(defaults.objectExists(key));
}

TEST_F(CapturePauseTest, IndefinitePauseSurvivesRelaunches)
{
    controller->restoreAtLaunch();
    controller->pauseIndefinitely();
    // Each round restores from what the round before left behind, so the entry has to survive
    // being read and not only the first launch.
    for (int i = 0; i < 3; ++i) {
        time.advance(24h);
        relaunch();
        controller->restoreAtLaunch();
        EXPECT_EQ(controller->state(), CapturePauseState::pausedIndefinitely());
        EXPECT_EQ(monitor, std::vector<QString>{"stop"});
        EXPECT_TRUE(transitions.empty());
        EXPECT_TRUE(defaults.objectExists(key));
    }
}

TEST_F(CapturePauseTest, BrokenStoredEntriesAreRemovedAndCaptureStarts)
{
    const QDateTime past = time.now().addSecs(-10);
    // Used only as text. The date is still to come, so capture would stay paused if the text were
    // accepted as a deadline.
    const QDateTime future = time.now().addSecs(90);
    // An expired pause is reported only when its repeat duration is stored as a number: the
    // integer 120 is accepted, the text "300" is not. Otherwise the entry is dropped and capture
    // starts without a report.
    const struct {
        const char *name;
        QVariant value;
        bool resumesWithReport;
    } cases[] = {
        {"unknown mode", QVariantMap{{"mode", "forever"}}, false},
        {"timed without a date", QVariantMap{{"mode", "timed"}, {"repeatDuration", 60.0}}, false},
        {"date as text", QVariantMap{{"mode", "timed"}, {"deadline", future.toString(Qt::ISODate)}}, false},
        {"mode not text", QVariantMap{{"mode", true}}, false},
        {"empty", QVariantMap{}, false},
        {"not a dictionary", QString("timed"), false},
        {"expired without a repeat duration", QVariantMap{{"mode", "timed"}, {"deadline", past}}, false},
        {"expired with a text duration",
         QVariantMap{{"mode", "timed"}, {"deadline", past}, {"repeatDuration", "300"}}, false},
        {"expired with an integer duration",
         QVariantMap{{"mode", "timed"}, {"deadline", past}, {"repeatDuration", qlonglong(120)}}, true},
    };
    for (const auto &c : cases) {
        // Written before the controller exists and overwriting the last case's entry; the broken
        // value is met in restoreAtLaunch().
        defaults.setObject(key, c.value);
        relaunch();
        controller->restoreAtLaunch();
        EXPECT_EQ(controller->state(), CapturePauseState::active()) << c.name;
        EXPECT_FALSE(defaults.objectExists(key)) << c.name;
        EXPECT_EQ(monitor, std::vector<QString>{"start"}) << c.name;
        EXPECT_EQ(transitions.size(), c.resumesWithReport ? 1u : 0u) << c.name;
    }
    // relaunch() clears the transitions in each round, so this sees the last case only. The case
    // that reports must stay at the end of the table.
    EXPECT_EQ(transitions.back(), Transition::resumedAutomatically(120));
}

TEST_F(CapturePauseTest, CallsFromOtherThreadsRunOnTheMainQueue)
{
    controller->restoreAtLaunch();
    QThread *worker = QThread::create([this] { controller->pause(60); });
    worker->start();
    // The worker has finished its call by now, yet the state is unchanged: pause() only queued the
    // work, and this thread has not yet run its queue.
    worker->wait();
    delete worker;
    EXPECT_FALSE(controller->isPaused()) << "not before the main queue runs it";
    // Waiting here gives the main queue the chance to run the call.
    ASSERT_TRUE(test::waitUntil([this] { return controller->isPaused(); }));
    EXPECT_EQ(transitions, std::vector<Transition>{Transition::paused()});
}

TEST(CapturePauseFormat, Durations)
{
    // From 3600 s on an hour part without a leading zero appears: 36061 = 10 * 3600 + 60 + 1 gives
    // 10:01:01. A negative number of seconds is shown as zero.
    const struct {
        qint64 seconds;
        const char *text;
    } cases[] = {{0, "00:00"}, {59, "00:59"}, {300, "05:00"}, {3599, "59:59"},
                 {3600, "1:00:00"}, {5400, "1:30:00"}, {36061, "10:01:01"}, {-4, "00:00"}};
    for (const auto &c : cases)
        EXPECT_EQ(CapturePauseController::formatDuration(c.seconds), c.text) << c.seconds;
}
