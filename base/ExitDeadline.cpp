#include "base/ExitDeadline.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <mutex>
#include <system_error>
#include <thread>

#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

namespace vanto::ExitDeadline {

namespace {

// Everything a signal handler touches is a lock-free atomic or the semaphore (sem_post is
// async-signal-safe).
std::atomic<bool> exitDeadlineArmed{false};
std::atomic<bool> keeperRunning{false};
std::atomic<int> armedStatus{0};
std::atomic<long long> armedEndNs{0}; // CLOCK_MONOTONIC
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<long long>::is_always_lock_free
              && std::atomic<bool>::is_always_lock_free);
sem_t armedSignal;
std::once_flag keeperStarted;

long long monotonicNowNs()
{
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The thread owns nothing and calls nothing that could be gone or locked when the deadline
// comes: static objects may be destroyed by then, and stdio may be held by a blocked writer.
void keepDeadline()
{
    while (::sem_wait(&armedSignal) != 0) {
    }
    const long long end = armedEndNs.load();
    const timespec until = {static_cast<time_t>(end / 1000000000LL), static_cast<long>(end % 1000000000LL)};
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
    ::_exit(armedStatus.load());
}

void startKeeper()
{
    std::call_once(keeperStarted, [] {
        ::sem_init(&armedSignal, 0, 0);
        // Signals go to the threads that handle them, never to this one.
        sigset_t all, previous;
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &previous);
        try {
            std::thread(keepDeadline).detach();
            keeperRunning.store(true);
        } catch (const std::system_error &) {
            // No thread to spare: the ending goes on without a deadline.
        }
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    });
}

bool armKeeper(int status, std::chrono::milliseconds deadline)
{
    if (!keeperRunning.load())
        return false;
    if (exitDeadlineArmed.exchange(true))
        return true;
    armedStatus.store(status);
    armedEndNs.store(monotonicNowNs() + std::chrono::nanoseconds(deadline).count());
    ::sem_post(&armedSignal);
    return true;
}

} // namespace

void arm(int status, std::chrono::milliseconds deadline)
{
    startKeeper();
    armKeeper(status, deadline);
}

bool isArmed()
{
    return exitDeadlineArmed.load();
}

void prepareForSignalHandlers()
{
    startKeeper();
}

bool armFromSignalHandler(int status, std::chrono::milliseconds deadline)
{
    const int savedErrno = errno;
    const bool armed = armKeeper(status, deadline);
    errno = savedErrno;
    return armed;
}

} // namespace vanto::ExitDeadline
