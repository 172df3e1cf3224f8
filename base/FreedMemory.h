#pragma once

namespace vanto {

// Hands what the allocator keeps of freed memory back to the system: after a large, short-lived
// structure went, so that the process's size follows what it holds. Safe from any thread.
namespace FreedMemory {
void release();

// Blocks of 128 KiB and more come straight from the system and go back to it once freed, always.
// The allocator otherwise raises that threshold each time such a block is freed, up to 32 MiB,
// and after one large copy or view the memory of the next views stays with the process when
// they close. Called once, early, on the main thread.
void returnLargeBlocks();
} // namespace FreedMemory

} // namespace vanto
