#pragma once

namespace vanto {

// Hands what the allocator keeps of freed memory back to the system: after a large, short-lived
// structure went, so that the process's size follows what it holds. Safe from any thread.
namespace FreedMemory {
void release();

// The same, off the calling thread, once the deferred deletions asked for before it are done:
// for a view that closes, whose parts go with deleteLater(). Calls made meanwhile share one
// release. Needs an event loop on the calling thread.
void releaseAfterDeletions();
} // namespace FreedMemory

} // namespace vanto
