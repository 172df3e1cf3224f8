/*
 * Queues work under one mutex and runs it in order, in run() on the queue's own thread or, when
 * that could not start, in drain() on a pool thread. async() pushes its item before it looks for a
 * runner, since ensureRunner() turns to the pool only for waiting work. While m_draining is set no
 * thread of its own is started, so the two never take items side by side.
 */
#include "base/SerialQueue.h"

#include "base/LongJobPool.h"
#include "base/ThreadStarter.h"


#include <future>

namespace vanto {

SerialQueue::SerialQueue(std::string label)
    : m_label(std::move(label))
{
    std::lock_guard lock(m_mutex);
    ensureThread();
}

bool SerialQueue::ensureThread()
{
    // A failed start leaves m_thread not joinable, so the next call tries again.
    if (m_thread.joinable())
        return true;
    m_thread = ThreadStarter::start([this] { run(); });
    m_threadId = m_thread.get_id();
    return m_thread.joinable();
}

bool SerialQueue::ensureRunner()
{
    // While the pool drains, it alone runs the work: a thread started now would break the order.
    if (m_draining)
        return true;
    if (ensureThread())
        return true;
    // Once stopping, no pool job may start: the destructor waits for a drain only once, and a
    // later one would use a destroyed queue.
    if (m_stopping || m_work.empty())
        return false;
    m_draining = true;
    LongJobPool::shared().start([this] { drain(); });
    return true;
}

SerialQueue::~SerialQueue()
{
    std::deque<std::function<void()>> unrun;
    {
        std::unique_lock lock(m_mutex);
        m_stopping = true;
        // The pool is running our work: it finishes it, as our thread would.
        m_drained.wait(lock, [this] { return !m_draining; });
        // Without a thread, the work waiting still runs, as the thread would have run it.
        if (!m_thread.joinable())
            unrun.swap(m_work);
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    for (std::function<void()> &work : unrun)
        work();
}

void SerialQueue::async(std::function<void()> work)
{
    if (!work)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_work.push_back(std::move(work));
        ensureRunner();
    }
    m_wake.notify_one();
}

void SerialQueue::sync(const std::function<void()> &work)
{
    if (!work)
        return;
    // Waiting from the queue's own thread would deadlock: the new item would sit behind the one
    // now running.
    if (isCurrent()) {
        work();
        return;
    }
    std::deque<std::function<void()>> waiting;
    bool threadless = false;
    {
        std::lock_guard lock(m_mutex);
        // While the pool drains, the work goes through async() instead, behind the items waiting;
        // run here, it would overtake them.
        if (!m_draining && !ensureThread()) {
            threadless = true;
            waiting.swap(m_work);
        }
    }
    if (threadless) {
        for (std::function<void()> &earlier : waiting)
            earlier();
        work();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    async([&] {
        try {
            work();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    finished.get(); // rethrows what the work threw
}

bool SerialQueue::isCurrent() const
{
    const std::thread::id self = std::this_thread::get_id();
    return self == m_threadId.load() || self == m_drainThreadId.load();
}

void SerialQueue::run()
{
    for (;;) {
        std::function<void()> next;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_work.empty(); });
            // Emptiness alone ends the thread, so a stop with 3 items queued still runs all 3
            // first.
            if (m_work.empty())
                return; // stopping and drained
            next = std::move(m_work.front());
            m_work.pop_front();
        }
        next();
    }
}

void SerialQueue::drain()
{
    m_drainThreadId = std::this_thread::get_id();
    for (;;) {
        std::function<void()> next;
        {
            std::lock_guard lock(m_mutex);
            if (m_work.empty()) {
                // Cleared because the pool's thread goes on to other jobs, which isCurrent() would
                // otherwise take for this queue's.
                m_drainThreadId = std::thread::id();
                m_draining = false;
                // Notified under the lock, so that the destructor cannot pass its wait and free
                // the queue during the call.
                m_drained.notify_all();
                return;
            }
            next = std::move(m_work.front());
            m_work.pop_front();
        }
        next();
    }
}

} // namespace vanto
