#pragma once

#include "base/CancellationFlag.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace vanto {

// Worker threads for long jobs that cannot stop half-way (a text document built from megabytes
// of HTML, a file read from a slow disk). Nothing waits for them: the program may end while one
// runs (see stop() and isBusy()). A queued job whose flag was cancelled, or queued when the
// workers stopped, never starts. Jobs start in the order given, on up to `threads` threads: while
// the limit allows, a job that no idle thread is left for gets a thread of its own, so a short
// job never waits behind long ones.
class AbandonableWorkers {
public:
    // `idleExpiry`: a thread idle that long leaves, giving its stack and heap back; zero: never.
    explicit AbandonableWorkers(int threads, std::chrono::milliseconds idleExpiry = std::chrono::milliseconds::zero());
    // Stops, then waits for running jobs: only for workers whose jobs end soon (tests).
    ~AbandonableWorkers();
    AbandonableWorkers(const AbandonableWorkers &) = delete;
    AbandonableWorkers &operator=(const AbandonableWorkers &) = delete;

    // The program's workers; never destroyed, so that a thread still running at exit touches
    // nothing that is gone.
    static AbandonableWorkers &shared();

    // False: refused, the job destroyed unrun, when the workers stopped or no thread at all could
    // start for it (the system's address space or thread limit); a job that a running thread
    // takes later is not refused.
    bool start(std::function<void()> job, std::optional<CancellationFlag> cancelled = std::nullopt);
    // No queued or later job starts; running jobs go on until they end. What the jobs dropped
    // here or refused later own is destroyed on a thread of its own: it may wait (a queue joining
    // its thread), and the caller is ending the program.
    void stop();
    // Whether a job is running now (it may go on for as long as it likes), or dropped jobs are
    // still being destroyed.
    bool isBusy() const;
    // Whether stop() was called: a running job asks it between its steps and leaves off.
    bool isStopped() const;

    // Call on the main thread. From then on, when that thread calls exit() (main returning, or a
    // library giving up, as Qt does when the X server goes away) while one of these workers runs
    // a job, the process ends at once with exit's status, before any static object is destroyed
    // under the job: exit() runs the calling thread's thread_local destructors before everything
    // else. With no job running, the ending goes on as usual, and no job starts any more.
    void guardExit();

private:
    struct Job {
        std::function<void()> work;
        std::optional<CancellationFlag> cancelled;
    };
    void run();
    // Hands the jobs to the thread that destroys them; call without the lock.
    void discard(std::deque<Job> jobs);
    void runDiscards();

    const int m_threadLimit;
    const std::chrono::milliseconds m_idleExpiry;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    int m_threads = 0;
    int m_idle = 0;
    int m_running = 0;
    std::deque<Job> m_discarded;
    bool m_discarding = false;
    std::atomic<bool> m_stopped{false};
};

} // namespace vanto
