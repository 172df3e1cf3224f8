#pragma once

#include <atomic>
#include <functional>

namespace vanto {

// A piece of work scheduled for later that can be cancelled until it runs.
class DelayedWorkItem {
public:
    explicit DelayedWorkItem(std::function<void()> work);

    void cancel();
    bool isCancelled() const;
    bool hasRun() const;
    // Runs the work once, unless it was cancelled or already ran.
    void perform();

private:
    std::function<void()> m_work;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_ran{false};
};

} // namespace vanto
