#include "base/CancellationFlag.h"
#include "base/Generation.h"
#include "base/MainQueue.h"
#include "base/SerialQueue.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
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
            if (i == 0)
                worker = std::this_thread::get_id();
            EXPECT_EQ(worker, std::this_thread::get_id());
            order.push_back(i);
        });
    }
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
        SerialQueue queue("test.serial");
        for (int i = 0; i < 50; ++i)
            queue.async([&] { ++done; });
    }
    EXPECT_EQ(done.load(), 50);
}

TEST(MainQueue, ResultFromAWorkerArrivesOnTheMainThreadOnlyWhenCurrent)
{
    SerialQueue queue("test.worker");
    Generation generation;
    std::vector<int> delivered;
    const auto stale = generation.advance();
    const auto fresh = generation.advance();
    for (auto token : {stale, fresh}) {
        queue.async([&, token] {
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
    EXPECT_EQ(delivered, (std::vector<int>{-1, int(fresh)}));
}

TEST(CancellationFlag, CopiesShareOneFlag)
{
    CancellationFlag flag;
    CancellationFlag copy = flag;
    EXPECT_FALSE(copy.isCancelled());
    flag.cancel();
    EXPECT_TRUE(copy.isCancelled());
}
