#include "base/AbandonableWorkers.h"

#include "base/ThreadStarter.h"

#include <algorithm>
#include <cstdlib>

#include <unistd.h>

namespace vanto {

namespace {

// Told exit()'s status first among the exit handlers: registered while exit() begins, after all
// the others.
void endAtOnceIfWorkersBusy(int status, void *workers)
{
    auto *guarded = static_cast<AbandonableWorkers *>(workers);
    guarded->stop();
    // No flush: a thread blocked on a full pipe may hold stdio's lock, and nothing buffers.
    if (guarded->isBusy())
        ::_exit(status);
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

AbandonableWorkers::AbandonableWorkers(int threads, std::chrono::milliseconds idleExpiry)
    : m_threadLimit(std::max(1, threads))
    , m_idleExpiry(idleExpiry)
{
}

AbandonableWorkers::~AbandonableWorkers()
{
    stop();
    // Idle threads wake, see the stop and leave without touching this object again.
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return m_threads == 0 && !m_discarding; });
}

AbandonableWorkers &AbandonableWorkers::shared()
{
    static auto *workers = new AbandonableWorkers(4);
    return *workers;
}

bool AbandonableWorkers::start(std::function<void()> job, std::optional<CancellationFlag> cancelled)
{
    if (!job)
        return false;
    std::unique_lock lock(m_mutex);
    if (m_stopped) {
        lock.unlock();
        std::deque<Job> refused;
        refused.push_back({std::move(job), std::move(cancelled)});
        discard(std::move(refused));
        return false;
    }
    m_jobs.push_back({std::move(job), std::move(cancelled)});
    if (m_idle > 0)
        m_wake.notify_one();
    // An idle thread counts as idle until it wakes and takes a job: the queued jobs beyond what
    // the idle threads will take need threads of their own.
    if (std::ssize(m_jobs) > m_idle && m_threads < m_threadLimit) {
        ++m_threads;
        if (!ThreadStarter::startDetached([this] { run(); })) {
            --m_threads;
            // The threads there are take the job later, and a later start tries for a thread
            // again; with none at all, nothing would ever run it.
            if (m_threads == 0) {
                std::deque<Job> refused;
                refused.swap(m_jobs);
                lock.unlock();
                discard(std::move(refused));
                return false;
            }
        }
    }
    return true;
}

void AbandonableWorkers::stop()
{
    std::deque<Job> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        dropped.swap(m_jobs);
        m_wake.notify_all();
    }
    discard(std::move(dropped));
}

void AbandonableWorkers::discard(std::deque<Job> jobs)
{
    if (jobs.empty())
        return;
    std::unique_lock lock(m_mutex);
    for (Job &job : jobs)
        m_discarded.push_back(std::move(job));
    if (m_discarding)
        return;
    m_discarding = true;
    if (!ThreadStarter::startDetached([this] { runDiscards(); })) {
        // No thread to spare: destroyed here after all, never under the lock.
        std::deque<Job> now;
        now.swap(m_discarded);
        m_discarding = false;
        lock.unlock();
        now.clear();
    }
}

void AbandonableWorkers::runDiscards()
{
    std::unique_lock lock(m_mutex);
    // A destructor may give a job of its own, refused and handed here too.
    while (!m_discarded.empty()) {
        std::deque<Job> batch;
        batch.swap(m_discarded);
        lock.unlock();
        batch.clear();
        lock.lock();
    }
    m_discarding = false;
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
    return m_running > 0 || m_discarding;
}

void AbandonableWorkers::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_idle;
        const auto hasWork = [this] { return m_stopped || !m_jobs.empty(); };
        bool woken = true;
        if (m_idleExpiry > std::chrono::milliseconds::zero())
            woken = m_wake.wait_for(lock, m_idleExpiry, hasWork);
        else
            m_wake.wait(lock, hasWork);
        --m_idle;
        if (m_stopped || !woken)
            break;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        ++m_running;
        if (job.cancelled && job.cancelled->isCancelled()) {
            // What it owns may wait: destroyed without the lock.
            lock.unlock();
            job = {};
            lock.lock();
            --m_running;
            continue;
        }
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
