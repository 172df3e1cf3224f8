/*
 * Keeps virtual time and a list of due work that runs only inside advance(), on the caller's
 * thread, with the clock moved up to each item's due time; equal due times run in the order they
 * were scheduled.
 */
#include "tests/support/FakeTime.h"

#include <algorithm>

namespace vanto::test {

FakeTime::FakeTime(QDateTime start)
    : m_now(std::move(start))
{
}

std::shared_ptr<DelayedWorkItem> FakeTime::schedule(std::chrono::milliseconds delay,
                                                    std::function<void()> work)
{
    auto item = std::make_shared<DelayedWorkItem>(std::move(work));
    m_entries.push_back({m_now.addMSecs(delay.count()), m_nextOrder++, item});
    return item;
}

void FakeTime::advance(std::chrono::milliseconds by)
{
    const QDateTime target = m_now.addMSecs(by.count());
    for (;;) {
        auto next = std::min_element(m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == m_entries.end() || next->due > target)
            break;
        // Copied and erased first, because the work may schedule more and reallocate the vector.
        // An item it adds at 2 s with a delay of 3 s still runs within an advance of 10 s.
        Entry entry = *next;
        m_entries.erase(next);
        m_now = std::max(m_now, entry.due);
        entry.item->perform(); // may schedule more work
    }
    m_now = target;
}

int FakeTime::pendingCount() const
{
    // Cancelled entries stay in the list until advance() reaches their due time, so they are
    // filtered out here.
    return int(std::count_if(m_entries.begin(), m_entries.end(), [](const Entry &e) {
        return !e.item->isCancelled() && !e.item->hasRun();
    }));
}

} // namespace vanto::test
