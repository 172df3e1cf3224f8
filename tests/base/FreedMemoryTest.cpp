#include "base/FreedMemory.h"

#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QObject>
#include <QThreadPool>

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

// A view that held many small pieces, freed when it is deleted. Its deletion takes a while: it
// lets the jobs already given to the pool end first, so that a release started before it is over
// before the pieces go.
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
        QThreadPool::globalInstance()->waitForDone(10000);
        for (void *piece : m_pieces)
            std::free(piece);
    }

private:
    std::vector<void *> m_pieces = std::vector<void *>(16 * 1024);
};

// Freed in pieces below the heap's top, that memory stays with the allocator; a release asked
// for as the view goes comes after its deferred deletion and gives it back: whether the view
// goes from outside any event, where only an explicit send runs deferred deletions (as in
// QTest::qWaitFor), or from an event the loop handles.
TEST(FreedMemoryTest, AReleaseAfterDeletionsGivesBackWhatADeletedViewHeld)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator owns the heap";
#else
    for (const bool fromAnEvent : {false, true}) {
        SCOPED_TRACE(fromAnEvent ? "from an event" : "from outside any event");
        FreedMemory::release();
        auto *view = new Pieces;
        // Holds the heap's top above the pieces, as the rest of a program does.
        static void *volatile above;
        above = std::malloc(1024);
        const qint64 held = residentBytes();
        ASSERT_GT(held, 0);
        bool closed = false;
        const auto close = [view, &closed] {
            view->deleteLater();
            FreedMemory::releaseAfterDeletions();
            closed = true;
        };
        if (fromAnEvent)
            QMetaObject::invokeMethod(QCoreApplication::instance(), close, Qt::QueuedConnection);
        else
            close();
        EXPECT_TRUE(test::waitUntil([&] { return closed && residentBytes() < held - 8 * (qint64(1) << 20); }))
            << "resident " << residentBytes() << " against " << held << " while the view was there";
        std::free(above);
        // The next round starts once this one's release is over.
        QThreadPool::globalInstance()->waitForDone(10000);
    }
#endif
}

} // namespace
} // namespace vanto
