#pragma once

#include "base/AbandonableWorkers.h"

#include <condition_variable>
#include <mutex>

namespace vanto::test {

// Keeps the shared workers (AbandonableWorkers::shared(), four threads) busy until released, so
// that a job given to them meanwhile stays queued for as long as a test looks.
class HeldWorkers {
public:
    HeldWorkers()
    {
        // Given together: each job that no idle thread is left for gets a thread of its own.
        for (int i = 0; i < 4; ++i) {
            AbandonableWorkers::shared().start([this] {
                std::unique_lock lock(m_mutex);
                ++m_held;
                m_wake.notify_all();
                m_wake.wait(lock, [this] { return m_released; });
                --m_held;
                m_wake.notify_all();
            });
        }
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_held == 4; });
    }
    ~HeldWorkers()
    {
        release();
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_held == 0; });
    }
    HeldWorkers(const HeldWorkers &) = delete;
    HeldWorkers &operator=(const HeldWorkers &) = delete;

    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_wake.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_held = 0;
    bool m_released = false;
};

} // namespace vanto::test
