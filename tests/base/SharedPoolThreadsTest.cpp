#include "base/SharedPoolThreads.h"

#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QThreadPool>

#include <condition_variable>
#include <mutex>

namespace vanto {
namespace {

// The pool names its threads after itself; other threads of the process come and go.
int threadsNamed(const QString &name)
{
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll()).trimmed() == name)
            ++count;
    }
    return count;
}

// The threads are there before any work asks for them, and work that needs all of them at once
// runs on them without a thread being started for it.
TEST(SharedPoolThreadsTest, StartsThePoolsThreadsAheadAndKeepsThem)
{
    QThreadPool pool;
    pool.setObjectName(QStringLiteral("kept-pool"));
    SharedPoolThreads::keepStarted(pool, 3);
    EXPECT_EQ(pool.maxThreadCount(), 3);
    EXPECT_LT(pool.expiryTimeout(), 0);
    ASSERT_TRUE(test::waitUntil([&] { return threadsNamed(pool.objectName()) == 3 && pool.activeThreadCount() == 0; }));

    std::mutex mutex;
    std::condition_variable all;
    int running = 0;
    for (int i = 0; i < 3; ++i) {
        pool.start([&] {
            std::unique_lock lock(mutex);
            ++running;
            all.notify_all();
            all.wait(lock, [&] { return running == 3; });
        });
    }
    // Not waitForDone(): it ends the pool's threads.
    ASSERT_TRUE(test::waitUntil([&] {
        std::lock_guard lock(mutex);
        return running == 3 && pool.activeThreadCount() == 0;
    }));
    EXPECT_EQ(threadsNamed(pool.objectName()), 3);
}

} // namespace
} // namespace vanto
