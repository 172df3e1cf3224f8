#include "base/SharedPoolThreads.h"

#include "base/LongJobPool.h"

#include <QLoggingCategory>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace vanto {

namespace {

Q_LOGGING_CATEGORY(poolLog, "vanto.threads")

// How long the starting jobs wait for one another; a thread that has not started by then is
// taken as one the system refused.
constexpr auto startWait = std::chrono::seconds(2);

struct Arrivals {
    std::mutex mutex;
    std::condition_variable all;
    int arrived = 0;
    int expected = 0;
    bool reported = false;
};

} // namespace

void SharedPoolThreads::keepStarted(QThreadPool &pool, int count)
{
    count = std::max(1, count);
    pool.setExpiryTimeout(-1);
    pool.setMaxThreadCount(count);
    auto arrivals = std::make_shared<Arrivals>();
    arrivals->expected = count;
    // Each job holds its thread until all have arrived, so that every one gets a thread of its own
    // rather than one thread running them in turn.
    for (int i = 0; i < count; ++i) {
        pool.start([arrivals] {
            std::unique_lock lock(arrivals->mutex);
            ++arrivals->arrived;
            arrivals->all.notify_all();
            const bool everyone = arrivals->all.wait_for(
                lock, startWait, [&] { return arrivals->arrived >= arrivals->expected; });
            if (!everyone && !arrivals->reported) {
                arrivals->reported = true;
                qCWarning(poolLog) << "only" << arrivals->arrived << "of" << arrivals->expected
                                   << "shared worker threads could start";
            }
        });
    }
}

int SharedPoolThreads::sharedCount()
{
    return std::clamp(QThread::idealThreadCount(), 2, 4);
}

void SharedPoolThreads::startAtLaunch()
{
    keepStarted(*QThreadPool::globalInstance(), sharedCount());
    LongJobPool::shared();
}

} // namespace vanto
