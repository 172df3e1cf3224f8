#pragma once

#include <functional>

namespace vanto {

// The bounded wait for the target application to come to the front. Each check asks, in this
// order: has the target quit, is the deadline (strictly) still ahead, may the paste still
// happen, is the target ready; the first three end the wait without a paste.
class PasteActivationWaiter {
public:
    using Work = std::function<void()>;

    // Times are seconds of one monotonic clock. The first check runs inside this call; later
    // ones through `schedule(interval, check)`. `completion` runs exactly once: true after
    // `paste`, false otherwise.
    static void run(double deadline, double interval, std::function<double()> now,
                    std::function<bool()> targetTerminated, std::function<bool()> targetReady,
                    std::function<bool()> canPaste, std::function<void(double, Work)> schedule,
                    std::function<void()> paste, std::function<void(bool)> completion);
};

} // namespace vanto
