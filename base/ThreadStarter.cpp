/*
 * Both ways of starting a thread go through start(), so a failure set by a test and a refusal by
 * the system end alike, in a thread that is not joinable.
 */
#include "base/ThreadStarter.h"

#include <mutex>
#include <system_error>

namespace vanto {

namespace {

std::mutex failureMutex;
std::function<bool()> failure;

bool failsForTesting()
{
    // Held while the hook runs, so the hook must not start threads here itself: the mutex is not
    // recursive.
    std::lock_guard lock(failureMutex);
    return failure && failure();
}

} // namespace

std::thread ThreadStarter::start(std::function<void()> body)
{
    if (failsForTesting())
        return {};
    try {
        return std::thread(std::move(body));
    } catch (const std::system_error &) {
        return {};
    }
}

bool ThreadStarter::startDetached(std::function<void()> body)
{
    std::thread thread = start(std::move(body));
    if (!thread.joinable())
        return false;
    thread.detach();
    return true;
}

void ThreadStarter::setFailureForTesting(std::function<bool()> fails)
{
    std::lock_guard lock(failureMutex);
    failure = std::move(fails);
}

} // namespace vanto
