#include "base/FreedMemory.h"

#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QObject>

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

[[maybe_unused]] qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// A view that held many small pieces, freed when it is deleted.
class Pieces : public QObject {
public:
    Pieces()
    {
        for (void *&piece : m_pieces) {
            piece = std::malloc(1024);
            std::memset(piece, 1, 1024);
        }
    }
    ~Pieces() override
    {
        for (void *piece : m_pieces)
            std::free(piece);
    }

private:
    std::vector<void *> m_pieces = std::vector<void *>(16 * 1024);
};

// Freed in pieces below the heap's top, that memory stays with the allocator; a release asked
// for as the view goes comes after its deferred deletion and gives it back.
TEST(FreedMemoryTest, AReleaseAfterDeletionsGivesBackWhatADeletedViewHeld)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator owns the heap";
#else
    FreedMemory::release();
    auto *view = new Pieces;
    // Holds the heap's top above the pieces, as the rest of a program does.
    static void *volatile above;
    above = std::malloc(1024);
    const qint64 held = residentBytes();
    ASSERT_GT(held, 0);
    view->deleteLater();
    FreedMemory::releaseAfterDeletions();
    EXPECT_TRUE(test::waitUntil([&] { return residentBytes() < held - 8 * (qint64(1) << 20); }))
        << "resident " << residentBytes() << " against " << held << " while the view was there";
    std::free(above);
#endif
}

} // namespace
} // namespace vanto
