/*
 * Drives a toast center through a fake clock and checks which message it holds at each moment and
 * how often it signals a change. Showing a message schedules its clearing two seconds later on the
 * scheduler given to the constructor, and a newer message takes over from that pending clearing.
 * The last test replaces the direct call with one from a worker thread, where the message appears
 * once the main thread processes its queue.
 */
#include "core/Services/CaptureToastCenter.h"
#include "tests/support/FakeTime.h"
#include "tests/support/Wait.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace vanto;
using namespace std::chrono_literals;

TEST(CaptureToastCenter, NewerToastReplacesTheOldAndClearsTwoSecondsAfterTheLast)
{
    test::FakeTime time;
    CaptureToastCenter center(time);
    int changes = 0;
    QObject::connect(&center, &CaptureToastCenter::messageChanged, [&] { ++changes; });

    EXPECT_EQ(center.message(), std::nullopt);
    center.show("Capture paused");
    EXPECT_EQ(center.message(), "Capture paused");
    time.advance(1s);
    center.show("File copied");
    EXPECT_EQ(center.message(), "File copied");
    // The first toast's clearing was due 2 s after the start, which falls inside this step (1 s to
    // 2.999 s), so a clearing left active would wipe the newer text here.
    time.advance(1999ms);
    EXPECT_EQ(center.message(), "File copied");
    time.advance(1ms);
    EXPECT_EQ(center.message(), std::nullopt);
    // Two shows and one clearing make three; the replaced clearing adds no signal.
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(time.pendingCount(), 0);
}

TEST(CaptureToastCenter, SameTextAgainRestartsThePeriod)
{
    test::FakeTime time;
    CaptureToastCenter center(time);
    int changes = 0;
    QObject::connect(&center, &CaptureToastCenter::messageChanged, [&] { ++changes; });
    center.show("Copied");
    time.advance(1500ms);
    center.show("Copied");
    EXPECT_EQ(changes, 2) << "observers are told even when the text is the same";
    // Now 3 s after the first show but 1.5 s after the second, so the text must still be there.
    time.advance(1500ms);
    EXPECT_EQ(center.message(), "Copied");
    time.advance(500ms);
    EXPECT_EQ(center.message(), std::nullopt);
}

TEST(CaptureToastCenter, CancelledClearingTaskThatRunsAnywayLeavesTheNewerToast)
{
    // A scheduler whose items ignore cancellation, as a timer that already fired would.
    struct StubbornScheduler final : Scheduler {
        std::vector<std::function<void()>> work;
        std::shared_ptr<DelayedWorkItem> schedule(std::chrono::milliseconds, std::function<void()> fn) override
        {
            // Copies the bare function before it is moved into the item, so running it from work
            // bypasses the item's cancellation.
            work.push_back(fn);
            return std::make_shared<DelayedWorkItem>(std::move(fn));
        }
    } scheduler;
    CaptureToastCenter center(scheduler);
    center.show("first");
    center.show("second");
    ASSERT_EQ(scheduler.work.size(), 2u);
    scheduler.work[0]();
    EXPECT_EQ(center.message(), "second");
    scheduler.work[1]();
    EXPECT_EQ(center.message(), std::nullopt);
}

TEST(CaptureToastCenter, ToastFromAnotherThreadShowsWhenTheMainQueueRuns)
{
    test::FakeTime time;
    CaptureToastCenter center(time);
    QThread *worker = QThread::create([&] { center.show("Saved"); });
    worker->start();
    worker->wait();
    delete worker;
    // The worker has finished, yet nothing shows until the main thread handles the queued call.
    EXPECT_EQ(center.message(), std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return center.message().has_value(); }));
    EXPECT_EQ(center.message(), "Saved");
    time.advance(2s);
    EXPECT_EQ(center.message(), std::nullopt);
}
