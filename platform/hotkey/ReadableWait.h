#pragma once

#include <chrono>
#include <optional>

namespace vanto {

// Waits for a file descriptor to have something to read, for a deadline, or for another thread
// to wake the waiter, whichever comes first. A wake given before the wait ends the next wait.
class ReadableWait {
public:
    ReadableWait();
    ~ReadableWait();
    ReadableWait(const ReadableWait &) = delete;
    ReadableWait &operator=(const ReadableWait &) = delete;

    // Any thread.
    void wake();
    // A negative fd waits for the deadline and a wake alone; no deadline waits without end.
    void wait(int fd, std::optional<std::chrono::steady_clock::time_point> deadline);

private:
    int m_wakeFd = -1;
};

} // namespace vanto
