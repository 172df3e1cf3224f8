#pragma once

namespace vanto {

// Hands what the allocator keeps of freed memory back to the system: after a large, short-lived
// structure went, so that the process's size follows what it holds. Safe from any thread.
namespace FreedMemory {
void release();

// The same, off the calling thread, once the deletions the event loop holds are done: for a
// view that closes, whose parts go with deferred deletions. Calls made meanwhile share one
// release. Needs a running event loop.
void releaseAfterDeletions();
} // namespace FreedMemory

} // namespace vanto
