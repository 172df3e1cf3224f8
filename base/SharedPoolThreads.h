#pragma once

class QThreadPool;

namespace vanto {

// Qt's shared thread pool, over which Qt splits its own image scaling, conversions and some
// painting, loses a job whose thread the system cannot give (an address-space or thread limit)
// and counts that thread busy for good; whoever waits for the job (a decoder, the painting of a
// window) then waits for good. So the pool's threads are started once, early, while the system
// still gives them, and kept: no later job needs a new thread.
class SharedPoolThreads {
public:
    // Caps `pool` at `count` threads, starts them all and keeps them from expiring. Does not
    // wait for them; a thread that cannot start leaves the others to do the work.
    static void keepStarted(QThreadPool &pool, int count);
    // The cap for the program's shared pool: enough to split work, few enough that their stacks
    // stay a small part of a limited address space.
    static int sharedCount();
    // At launch, while the system still gives threads: Qt's shared pool and the program's own
    // (LongJobPool), each with sharedCount() threads.
    static void startAtLaunch();
};

} // namespace vanto
