#pragma once

namespace vanto {

// Hands what the allocator keeps of freed memory back to the system: after a large, short-lived
// structure went, so that the process's size follows what it holds. Safe from any thread.
namespace FreedMemory {
void release();
} // namespace FreedMemory

} // namespace vanto
