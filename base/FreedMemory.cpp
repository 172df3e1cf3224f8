#include "base/FreedMemory.h"

#include "base/LongJobPool.h"

#include <QObject>

#include <malloc.h>

#include <atomic>
#include <mutex>

namespace vanto {

void FreedMemory::release()
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator owns the heap: glibc's arenas are unused, and two threads setting
    // them up at once in a first malloc_trim read a half-made arena list.
    return;
#else
    // One at a time: each call walks every arena under its lock anyway.
    static std::mutex serial;
    const std::lock_guard lock(serial);
    malloc_trim(0);
#endif
}

void FreedMemory::releaseAfterDeletions()
{
    // The release rides on a deferred deletion of its own. Deferred deletions run in the order
    // they were asked for, and only where the loop allows them, so this comes after the view's
    // parts wherever they go; a queued call or timer would run first in a loop that holds the
    // deletions back (a nested loop, processEvents).
    static std::atomic<unsigned> latest{0};
    const unsigned call = ++latest;
    auto *marker = new QObject;
    QObject::connect(marker, &QObject::destroyed, [call] {
        // Calls made meanwhile share one release: the last one's.
        if (call == latest.load())
            LongJobPool::shared().start([] { release(); });
    });
    marker->deleteLater();
}

} // namespace vanto
