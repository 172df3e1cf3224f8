#include "base/FreedMemory.h"

#include <QThreadPool>
#include <QTimer>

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
    static std::atomic<bool> pending{false};
    if (pending.exchange(true))
        return;
    // Posted after the deletions already asked for, so it comes once they are done.
    QTimer::singleShot(0, [] {
        pending = false;
        QThreadPool::globalInstance()->start([] { release(); });
    });
}

} // namespace vanto
