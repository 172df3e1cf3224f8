#pragma once

namespace vanto {

// How many heaps (arenas) glibc's malloc keeps for the program's threads.
class MallocArenas {
public:
    // Call first thing in main(), before any thread. Under an address-space limit, arenas are
    // capped at 2: each new one reserves 64 MB, space then missing for the history's copies and
    // the thread stacks. Without a limit they are left as glibc sizes them, about one a thread:
    // a thread that shares the GUI thread's arena holds it up at every allocation while it
    // allocates a lot (parsing a long file list, reading an RTF) or gives memory back, and the
    // GUI thread allocates as it paints.
    static void capUnderAddressSpaceLimit();
};

} // namespace vanto
