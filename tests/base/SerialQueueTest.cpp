/*
 * Checks how work moves between threads: through a SerialQueue, from it back to the main thread,
 * and onto the long job pool when no thread can be started. The tests lean on the queue's own
 * order for synchronisation: sync() returns after the work queued before it, so the caller may
 * then read what that work wrote without a lock. A Generation token lets a late result be
 * recognised as stale on arrival, and a CancellationFlag shares its state among copies.
 */
#include "base/CancellationFlag.h"
#include "base/Generation.h"
#include "base/LongJobPool.h"
#include "base/MainQueue.h"
#include "base/SerialQueue.h"
#include "base/ThreadStarter.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace vanto;

TEST(SerialQueue, RunsWorkInOrderOnOneThread)
{
    SerialQueue queue("test.serial");
    std::vector<int> order;
    std::thread::id worker;
    for (int i = 0; i < 100; ++i) {
        queue.async([&, i] {
            // The first item records the thread and later ones compare against it; no lock is
            // needed as the items run one after another.
            if (i == 0)
                worker = std::this_thread::get_id();
            EXPECT_EQ(worker, std::this_thread::get_id());
            order.push_back(i);
        });
    }
    // An empty item as a barrier: once it has run, the 100 before it are done and their writes are
    // visible here.
    queue.sync([] {});
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_NE(worker, std::this_thread::get_id());
}

TEST(SerialQueue, SyncFromTheQueueItselfRunsInlineAndRethrows)
{
    SerialQueue queue("test.serial");
    bool inner = false;
    queue.sync([&] {
        EXPECT_TRUE(queue.isCurrent());
        // Runs in place, since waiting for the queue from its own thread would never end.
        queue.sync([&] { inner = true; });
    });
    EXPECT_TRUE(inner);
    EXPECT_THROW(queue.sync([] { throw std::runtime_error("boom"); }), std::runtime_error);
    // The queue keeps working after a throwing item.
    int value = 0;
    queue.sync([&] { value = 7; });
    EXPECT_EQ(value, 7);
}

TEST(SerialQueue, DestructionFinishesQueuedWork)
{
    std::atomic<int> done{0};
    {
        // The inner scope destroys the queue before the count is read, so the destructor alone has
        // to see the 50 items through.
        SerialQueue queue("test.serial");
        for (int i = 0; i < 50; ++i)
            queue.async([&] { ++done; });
    }
    EXPECT_EQ(done.load(), 50);
}

TEST(SerialQueue, WorkWithoutAThreadRunsOnTheLongJobPoolInOrder)
{
    // Thread starts fail while `failing`, as under an address-space limit.
    std::atomic<bool> failing{true};
    ThreadStarter::setFailureForTesting([&] { return failing.load(); });
    // A shared_ptr calls its deleter even for a null pointer, so this clears the hook however the
    // test ends. It is declared after `failing` and so destroyed before it, which keeps the hook
    // from reading a dead variable.
    const std::shared_ptr<void> restore(nullptr, [](void *) { ThreadStarter::setFailureForTesting({}); });
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread::id> runners;
    // Qt's shared pool is left to Qt, whose waits on it the GUI thread makes.
    std::atomic<int> onQtsPool{0};
    std::atomic<int> onLongJobPool{0};
    {
        SerialQueue queue("test.serial");
        for (int i = 1; i <= 20; ++i) {
            // Neither thrown nor run on the caller's thread, which does not wait for it.
            EXPECT_NO_THROW(queue.async([&, i] {
                std::lock_guard lock(mutex);
                order.push_back(i);
                // A default thread id marks an item that did not find itself on the queue; the
                // check below rejects it.
                runners.push_back(queue.isCurrent() ? std::this_thread::get_id() : std::thread::id());
                onQtsPool += QThreadPool::globalInstance()->contains(QThread::currentThread()) ? 1 : 0;
                onLongJobPool += LongJobPool::shared().contains(QThread::currentThread()) ? 1 : 0;
            }));
        }
        // Polls under the lock instead of calling sync(), so the items have to finish with no
        // caller waiting on the queue.
        ASSERT_TRUE(test::waitUntil([&] {
            std::lock_guard lock(mutex);
            return order.size() == 20;
        }));
        {
            std::lock_guard lock(mutex);
            for (int i = 0; i < 20; ++i)
                EXPECT_EQ(order[size_t(i)], i + 1);
            for (const std::thread::id runner : runners) {
                EXPECT_NE(runner, std::thread::id()); // the work knew it ran on the queue
                EXPECT_NE(runner, std::this_thread::get_id());
            }
            EXPECT_EQ(onQtsPool.load(), 0);
            EXPECT_EQ(onLongJobPool.load(), 20);
        }
        // Once threads start again, the next use gives the queue its own, after what waited.
        failing = false;
        queue.async([&] {
            std::lock_guard lock(mutex);
            order.push_back(21);
        });
        // Needs no lock: item 21 is finished by the time this runs, and the caller is held in
        // sync() meanwhile.
        queue.sync([&] { order.push_back(22); });
        EXPECT_EQ(order.size(), 22u);
        EXPECT_EQ(order.back(), 22);
    }
    // Back to failing starts for a new queue, which therefore never had a thread of its own.
    failing = true;
    order.clear();
    {
        // A sync without a thread runs after the work before it; the destructor waits for what
        // is left.
        SerialQueue queue("test.serial");
        queue.async([&] { order.push_back(1); });
        queue.sync([&] { order.push_back(2); });
        EXPECT_EQ(order, (std::vector<int>{1, 2}));
        // Nothing waits for this item but the destructor at the end of the scope; the check after
        // it would miss the 3 if the queue dropped leftover work.
        queue.async([&] { order.push_back(3); });
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(MainQueue, ResultFromAWorkerArrivesOnTheMainThreadOnlyWhenCurrent)
{
    SerialQueue queue("test.worker");
    Generation generation;
    std::vector<int> delivered;
    const auto stale = generation.advance();
    // The second advance makes the first token out of date before either result is sent.
    const auto fresh = generation.advance();
    for (auto token : {stale, fresh}) {
        queue.async([&, token] {
            // Both results go through the worker and then the main queue, and the token is
            // compared only on arrival. `delivered` is touched on the main thread alone, so it
            // needs no lock.
            MainQueue::async([&, token] {
                EXPECT_TRUE(MainQueue::isCurrent());
                if (generation.isCurrent(token))
                    delivered.push_back(int(token));
                else
                    delivered.push_back(-1);
            });
        });
    }
    ASSERT_TRUE(test::waitUntil([&] { return delivered.size() == 2; }));
    // Both deliveries run, in the order they were queued: the stale one leaves -1, the current one
    // its token.
    EXPECT_EQ(delivered, (std::vector<int>{-1, int(fresh)}));
}

TEST(CancellationFlag, CopiesShareOneFlag)
{
    CancellationFlag flag;
    CancellationFlag copy = flag;
    EXPECT_FALSE(copy.isCancelled());
    // Cancelled through the original after the copy was made, so the copy must see later changes,
    // not just the state it was copied from.
    flag.cancel();
    EXPECT_TRUE(copy.isCancelled());
}
