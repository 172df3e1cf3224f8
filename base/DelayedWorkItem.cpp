/*
 * Two atomic flags decide whether perform() runs the work; a cancel() after that check changes
 * only what isCancelled() answers.
 */
#include "base/DelayedWorkItem.h"

namespace vanto {

DelayedWorkItem::DelayedWorkItem(std::function<void()> work)
    : m_work(std::move(work))
{
}

void DelayedWorkItem::cancel()
{
    m_cancelled = true;
}

bool DelayedWorkItem::isCancelled() const
{
    return m_cancelled;
}

bool DelayedWorkItem::hasRun() const
{
    return m_ran;
}

void DelayedWorkItem::perform()
{
    if (m_cancelled || m_ran.exchange(true))
        return;
    // Taken out so that its captures are freed on return, though others may keep the item.
    auto work = std::move(m_work);
    m_work = nullptr;
    if (work)
        work();
}

} // namespace vanto
