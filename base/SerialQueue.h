#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vanto {

// One worker thread that runs its work items one after another, in the order given.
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

    std::string m_label;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_work;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace vanto
