#include "base/AbandonableWorkers.h"

#include <thread>

namespace vanto {

AbandonableWorkers::AbandonableWorkers(int threads)
    : m_threadLimit(std::max(1, threads))
{
}

AbandonableWorkers::~AbandonableWorkers()
{
    stop();
    // Idle threads wake, see the stop and leave without touching this object again.
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return m_threads == 0; });
}

AbandonableWorkers &AbandonableWorkers::shared()
{
    static auto *workers = new AbandonableWorkers(4);
    return *workers;
}

void AbandonableWorkers::start(std::function<void()> job, std::optional<CancellationFlag> cancelled)
{
    if (!job)
        return;
    std::lock_guard lock(m_mutex);
    if (m_stopped)
        return;
    m_jobs.push_back({std::move(job), std::move(cancelled)});
    if (m_idle > 0) {
        m_wake.notify_one();
        return;
    }
    if (m_threads < m_threadLimit) {
        ++m_threads;
        std::thread([this] { run(); }).detach();
    }
}

void AbandonableWorkers::stop()
{
    std::lock_guard lock(m_mutex);
    m_stopped = true;
    m_jobs.clear();
    m_wake.notify_all();
}

bool AbandonableWorkers::isBusy() const
{
    std::lock_guard lock(m_mutex);
    return m_running > 0;
}

void AbandonableWorkers::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_wake.wait(lock, [this] { return m_stopped || !m_jobs.empty(); });
        --m_idle;
        if (m_stopped)
            break;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        if (job.cancelled && job.cancelled->isCancelled())
            continue;
        ++m_running;
        lock.unlock();
        job.work();
        job = {};
        lock.lock();
        --m_running;
    }
    --m_threads;
    m_wake.notify_all();
}

} // namespace vanto
