#include "base/FreedMemory.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>

#include <atomic>
#include <cstdlib>
#include <cstring>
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

qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// After a large block went, a smaller large one still goes back to the system once freed: the
// memory of a view closed after a large copy leaves the process.
TEST(FreedMemoryTest, LargeBlocksGoBackToTheSystemAfterALargerOneWent)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator owns the heap";
#else
    FreedMemory::returnLargeBlocks();
    constexpr size_t mib = size_t(1) << 20;
    // Through a volatile pointer: the compiler may drop a block that nothing reads.
    static void *volatile block;
    block = std::malloc(24 * mib);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, 24 * mib);
    std::free(block);
    const qint64 before = residentBytes();
    ASSERT_GT(before, 0);
    block = std::malloc(8 * mib);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, 8 * mib);
    std::free(block);
    EXPECT_LT(residentBytes() - before, qint64(2 * mib));
#endif
}

} // namespace
} // namespace vanto
