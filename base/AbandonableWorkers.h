#pragma once

#include "base/CancellationFlag.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace vanto {

// Worker threads for long jobs that cannot stop half-way (a text document built from megabytes
// of HTML, a file read from a slow disk). Nothing waits for them: the program may end while one
// runs (see stop() and isBusy()). A queued job whose flag was cancelled, or queued when the
// workers stopped, never starts. Jobs run in the order given, on up to `threads` threads.
class AbandonableWorkers {
public:
    explicit AbandonableWorkers(int threads);
    // Stops, then waits for running jobs: only for workers whose jobs end soon (tests).
    ~AbandonableWorkers();
    AbandonableWorkers(const AbandonableWorkers &) = delete;
    AbandonableWorkers &operator=(const AbandonableWorkers &) = delete;

    // The program's workers; never destroyed, so that a thread still running at exit touches
    // nothing that is gone.
    static AbandonableWorkers &shared();

    void start(std::function<void()> job, std::optional<CancellationFlag> cancelled = std::nullopt);
    // No queued or later job starts; running jobs go on until they end.
    void stop();
    // Whether a job is running now (it may go on for as long as it likes).
    bool isBusy() const;

private:
    struct Job {
        std::function<void()> work;
        std::optional<CancellationFlag> cancelled;
    };
    void run();

    const int m_threadLimit;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    int m_threads = 0;
    int m_idle = 0;
    int m_running = 0;
    bool m_stopped = false;
};

} // namespace vanto
