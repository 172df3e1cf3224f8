#include "base/ExitDeadline.h"

#include <atomic>
#include <cstdio>
#include <thread>

#include <unistd.h>

namespace vanto::ExitDeadline {

namespace {

std::atomic<bool> exitDeadlineArmed{false};

} // namespace

void arm(int status, std::chrono::milliseconds deadline)
{
    if (exitDeadlineArmed.exchange(true))
        return;
    // The thread owns copies of what it needs: static objects may be gone when it wakes.
    std::thread([status, deadline] {
        std::this_thread::sleep_for(deadline);
        std::fflush(nullptr);
        ::_exit(status);
    }).detach();
}

bool isArmed()
{
    return exitDeadlineArmed.load();
}

} // namespace vanto::ExitDeadline
