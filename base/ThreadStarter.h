#pragma once

#include <functional>
#include <thread>

namespace vanto {

// Starts the program's own threads. A thread the system cannot give (its address space or its
// thread limit reached) is told by the result, never thrown: each caller decides whether its work
// runs later or is refused.
class ThreadStarter {
public:
    // The running thread; one that is not joinable when none could start.
    static std::thread start(std::function<void()> body);
    // Starts a thread that nothing joins; false when none could start.
    static bool startDetached(std::function<void()> body);

    // Tests: while set, a start for which `fails` returns true fails as the system's would.
    static void setFailureForTesting(std::function<bool()> fails);
};

} // namespace vanto
