#include "base/AbandonableWorkers.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

#include <unistd.h>

namespace vanto {

namespace {

// Told exit()'s status first among the exit handlers: registered while exit() begins, after all
// the others.
void endAtOnceIfWorkersBusy(int status, void *workers)
{
    auto *guarded = static_cast<AbandonableWorkers *>(workers);
    guarded->stop();
    if (guarded->isBusy()) {
        std::fflush(nullptr);
        ::_exit(status);
    }
}

struct WorkersExitSentinel {
    AbandonableWorkers *workers = nullptr;
    ~WorkersExitSentinel()
    {
        // Run by exit() before its handlers and the static destructors: exit()'s status is
        // only handed to a handler, so one is registered now, to run before all the others.
        if (workers)
            ::on_exit(&endAtOnceIfWorkersBusy, workers);
    }
};

} // namespace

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

bool AbandonableWorkers::isStopped() const
{
    return m_stopped.load();
}

void AbandonableWorkers::guardExit()
{
    thread_local WorkersExitSentinel sentinel;
    sentinel.workers = this;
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
