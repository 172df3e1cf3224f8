/*
 * Builds the pool once, at the first call, with 2 to 4 threads: an ideal thread count of 8 gives
 * 4, started before any job comes.
 */
#include "base/LongJobPool.h"

#include "base/SharedPoolThreads.h"

#include <QString>
#include <QThreadPool>

namespace vanto {

QThreadPool &LongJobPool::shared()
{
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool;
        made->setObjectName(QStringLiteral("vanto-long-jobs"));
        SharedPoolThreads::keepStarted(*made, SharedPoolThreads::sharedCount());
        return made;
    }();
    return *pool;
}

} // namespace vanto
