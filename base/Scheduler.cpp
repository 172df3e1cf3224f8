#include "base/Scheduler.h"

#include "base/MainQueue.h"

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
    auto item = std::make_shared<DelayedWorkItem>(std::move(work));
    // Precise: Qt's default coarse timers fire up to 5% early from 2 s on, and a toast or a
    // flash must last as long as it says.
    auto fire = [item, delay] {
        QTimer::singleShot(delay, Qt::PreciseTimer, QCoreApplication::instance(), [item] { item->perform(); });
    };
    // Qt timers belong to the thread that starts them.
    MainQueue::asyncIfNeeded(fire);
    return item;
}

} // namespace vanto
