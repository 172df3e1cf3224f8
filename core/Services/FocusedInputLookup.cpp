/*
 * Settles the race between a result, the budget timer and a cancellation, so that the completion
 * runs at most once. An outcome is first reserved under the mutex and later handed over by
 * deliver: timeoutFired does both itself, whereas after a successful reserve the caller has to
 * arrange the delivery. Timers are cancelled and completions called after the mutex is released,
 * so either may call back into the lookup without deadlock.
 */
#include "core/Services/FocusedInputLookup.h"

namespace vanto {

FocusedInputLookup::FocusedInputLookup(Completion completion)
    : m_completion(std::move(completion))
{
}

bool FocusedInputLookup::isPending() const
{
    std::lock_guard lock(m_lock);
    return m_completion && !m_outcome;
}

void FocusedInputLookup::attach(std::shared_ptr<DelayedWorkItem> timeout)
{
    {
        std::lock_guard lock(m_lock);
        if (m_completion && !m_outcome) {
            m_timeout = std::move(timeout);
            return;
        }
    }
    if (timeout)
        timeout->cancel();
}

bool FocusedInputLookup::reserve(const FocusedInputOutcome &outcome, double deadline,
                                 const std::function<double()> &now)
{
    std::shared_ptr<DelayedWorkItem> timer;
    {
        std::lock_guard lock(m_lock);
        if (!m_completion || m_outcome)
            return false;
        // A result that comes too late becomes a time-out: with a deadline of 10.25, now()
        // returning 10.25 already counts as late. The clock runs under the mutex, so it must not
        // call into this lookup.
        m_outcome = deadline > now() ? outcome : FocusedInputOutcome::unavailable(FocusedInputFailure::timedOut);
        timer = std::move(m_timeout);
    }
    if (timer)
        timer->cancel();
    return true;
}

void FocusedInputLookup::timeoutFired()
{
    std::shared_ptr<DelayedWorkItem> timer;
    {
        std::lock_guard lock(m_lock);
        if (!m_completion || m_outcome)
            return;
        m_outcome = FocusedInputOutcome::unavailable(FocusedInputFailure::timedOut);
        m_timerFired = true;
        timer = std::move(m_timeout);
    }
    if (timer)
        timer->cancel();
    deliver();
}

bool FocusedInputLookup::timedOutByTimer() const
{
    std::lock_guard lock(m_lock);
    return m_timerFired;
}

void FocusedInputLookup::deliver()
{
    Completion completion;
    std::optional<FocusedInputOutcome> outcome;
    {
        std::lock_guard lock(m_lock);
        if (!m_outcome)
            return;
        // Both are emptied under the lock, so a second deliver finds no outcome and returns.
        outcome = std::exchange(m_outcome, std::nullopt);
        completion = std::exchange(m_completion, nullptr);
    }
    if (completion)
        completion(*outcome);
}

void FocusedInputLookup::cancel()
{
    Completion completion;
    std::shared_ptr<DelayedWorkItem> timer;
    {
        std::lock_guard lock(m_lock);
        completion = std::exchange(m_completion, nullptr);
        timer = std::move(m_timeout);
        m_outcome.reset();
    }
    if (timer)
        timer->cancel();
    // The completion goes out of scope here, outside the lock, without being called.
}

} // namespace vanto
