#include "base/SerialQueue.h"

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
    if (m_thread.joinable())
        return true;
    m_thread = ThreadStarter::start([this] { run(); });
    m_threadId = m_thread.get_id();
    return m_thread.joinable();
}

SerialQueue::~SerialQueue()
{
    std::deque<std::function<void()>> unrun;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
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
        ensureThread();
    }
    m_wake.notify_one();
}

void SerialQueue::sync(const std::function<void()> &work)
{
    if (!work)
        return;
    if (isCurrent()) {
        work();
        return;
    }
    std::deque<std::function<void()>> waiting;
    bool threadless = false;
    {
        std::lock_guard lock(m_mutex);
        if (!ensureThread()) {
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
    return std::this_thread::get_id() == m_threadId.load();
}

void SerialQueue::run()
{
    for (;;) {
        std::function<void()> next;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_work.empty(); });
            if (m_work.empty())
                return; // stopping and drained
            next = std::move(m_work.front());
            m_work.pop_front();
        }
        next();
    }
}

} // namespace vanto
