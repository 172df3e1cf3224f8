#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vanto {

// One worker thread that runs its work items one after another, in the order given. When the
// system gives no thread (its address space or thread limit reached), the work waiting runs on
// the long-job pool (LongJobPool), still one item after another, and the thread is asked for again
// at the next use once that pool has run it all; sync() without either runs the work waiting and its own on
// the caller's thread, which waits for it anyway.
class SerialQueue {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue(); // finishes the queued work, then joins

    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    const std::string &label() const { return m_label; }

    void async(std::function<void()> work);
    // Waits for the work to finish; runs inline when called from the queue itself.
    void sync(const std::function<void()> &work);
    bool isCurrent() const;

private:
    void run();
    // Runs the work waiting on the long-job pool's thread, while no thread of our own could start.
    void drain();
    // Starts the thread unless it runs; call with the lock held.
    bool ensureThread();
    // Gives the work waiting a thread: our own, else the long-job pool's. Call with the lock held;
    // false when neither is there.
    bool ensureRunner();

    std::string m_label;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_drained;
    std::deque<std::function<void()>> m_work;
    bool m_stopping = false;
    bool m_draining = false;
    std::thread m_thread;
    std::atomic<std::thread::id> m_threadId;
    std::atomic<std::thread::id> m_drainThreadId;
};

} // namespace vanto
