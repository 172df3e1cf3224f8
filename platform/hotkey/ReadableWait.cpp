#include "platform/hotkey/ReadableWait.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace vanto {

ReadableWait::ReadableWait()
    : m_wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

ReadableWait::~ReadableWait()
{
    if (m_wakeFd >= 0)
        close(m_wakeFd);
}

void ReadableWait::wake()
{
    const std::uint64_t one = 1;
    // A full counter is a wake still pending: nothing lost.
    [[maybe_unused]] const ssize_t written = write(m_wakeFd, &one, sizeof one);
}

void ReadableWait::wait(int fd, std::optional<std::chrono::steady_clock::time_point> deadline)
{
    int timeoutMs = -1;
    if (deadline) {
        const auto left = *deadline - std::chrono::steady_clock::now();
        // Rounded up, so that the wait never ends before the deadline and spins.
        timeoutMs = left <= left.zero()
            ? 0
            : int(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    }
    pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {fd, POLLIN, 0}};
    // Without the eventfd (out of descriptors) a wake cannot end a wait: a short one stands in.
    if (m_wakeFd < 0 && (timeoutMs < 0 || timeoutMs > 50))
        timeoutMs = 50;
    if (poll(fds, fd >= 0 ? 2 : 1, timeoutMs) > 0 && (fds[0].revents & POLLIN)) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(m_wakeFd, &count, sizeof count);
    }
}

} // namespace vanto
