#pragma once

#include "base/DelayedWorkItem.h"

#include <chrono>
#include <functional>
#include <memory>

namespace vanto {

// Runs work on the main queue after a delay; injectable so that timers can be driven by tests.
class Scheduler {
public:
    virtual ~Scheduler() = default;
    virtual std::shared_ptr<DelayedWorkItem> schedule(std::chrono::milliseconds delay,
                                                      std::function<void()> work) = 0;

    // The real one, backed by Qt timers on the main thread.
    static Scheduler &mainQueue();
};

class MainQueueScheduler final : public Scheduler {
public:
    std::shared_ptr<DelayedWorkItem> schedule(std::chrono::milliseconds delay,
                                              std::function<void()> work) override;
};

} // namespace vanto
