#include "base/FreedMemory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace vanto {
namespace {

// The first release of the process, from many threads at once, while others allocate and free:
// neither crashes nor loses what they hold.
TEST(FreedMemoryTest, ReleasingFromManyThreadsAtOnceIsSafe)
{
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    std::atomic<int> intact{0};
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            while (!go.load())
                std::this_thread::yield();
            for (int round = 0; round < 20; ++round) {
                auto block = std::make_unique<std::vector<int>>(size_t(1) << 16, i);
                FreedMemory::release();
                if ((*block)[block->size() - 1] == i && round == 19)
                    intact.fetch_add(1);
            }
        });
    }
    go = true;
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(intact.load(), 8);
}

} // namespace
} // namespace vanto
