// base: the runtime pieces every layer uses: clock, scheduler, main and serial queues, delayed
// work, cancellation, generations, Result and published properties. Includes only Qt and the
// standard library.

#pragma once

#include <functional>

namespace vanto {

// The GUI thread's event loop is the main queue: interface state changes only there.
class MainQueue {
public:
    // Queues the work on the main thread's event loop; never runs it inline.
    static void async(std::function<void()> work);
    // Runs the work at once when already on the main thread, otherwise queues it.
    static void asyncIfNeeded(std::function<void()> work);
    static bool isCurrent();
};

} // namespace vanto
