/*
 * Polls a target application until it is ready for a paste, is ruled out or runs out of time.
 * run() moves its callbacks into a loop object on the heap and makes the first check at once. An
 * undecided check schedules the next one, so no thread is blocked in between.
 */
#include "app/Services/paste/PasteActivationWaiter.h"

#include <memory>

namespace vanto {

namespace {

struct Loop : std::enable_shared_from_this<Loop> {
    double deadline = 0;
    double interval = 0;
    std::function<double()> now;
    std::function<bool()> targetTerminated;
    std::function<bool()> targetReady;
    std::function<bool()> canPaste;
    std::function<void(double, PasteActivationWaiter::Work)> schedule;
    std::function<void()> paste;
    std::function<void(bool)> completion;

    void check()
    {
        // The negated comparison ends the wait at the deadline itself: with a deadline of 12.0, a
        // check at 11.99 may go on and one at 12.0 fails.
        if (targetTerminated() || !(deadline > now()) || !canPaste()) {
            completion(false);
            return;
        }
        if (targetReady()) {
            paste();
            completion(true);
            return;
        }
        // The scheduled work keeps the loop alive until its next check.
        schedule(interval, [self = shared_from_this()] { self->check(); });
    }
};

} // namespace

void PasteActivationWaiter::run(double deadline, double interval, std::function<double()> now,
                                std::function<bool()> targetTerminated, std::function<bool()> targetReady,
                                std::function<bool()> canPaste, std::function<void(double, Work)> schedule,
                                std::function<void()> paste, std::function<void(bool)> completion)
{
    // shared_from_this() in check() needs a shared_ptr owner. A wait settled by the first check
    // frees the loop when run() returns.
    auto loop = std::make_shared<Loop>();
    loop->deadline = deadline;
    loop->interval = interval;
    loop->now = std::move(now);
    loop->targetTerminated = std::move(targetTerminated);
    loop->targetReady = std::move(targetReady);
    loop->canPaste = std::move(canPaste);
    loop->schedule = std::move(schedule);
    loop->paste = std::move(paste);
    loop->completion = std::move(completion);
    loop->check();
}

} // namespace vanto
