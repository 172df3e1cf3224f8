/*
 * Runs work after a delay on the application's event loop, using single-shot Qt timers.
 */
#include "core/Services/Scheduler.h"

#include "core/Services/MainQueue.h"

#include <QCoreApplication>
#include <QTimer>

namespace vanto {

Scheduler &Scheduler::mainQueue()
{
    static MainQueueScheduler scheduler;
    return scheduler;
}

std::shared_ptr<DelayedWorkItem> MainQueueScheduler::schedule(std::chrono::milliseconds delay,
                                                              std::function<void()> work)
{
    // Shared by the caller and the timer, so the work still runs if the caller drops the returned
    // item.
    auto item = std::make_shared<DelayedWorkItem>(std::move(work));
    auto fire = [item, delay] {
        QTimer::singleShot(delay, QCoreApplication::instance(), [item] { item->perform(); });
    };
    // Qt timers belong to the thread that starts them.
    MainQueue::asyncIfNeeded(fire);
    return item;
}

} // namespace vanto
