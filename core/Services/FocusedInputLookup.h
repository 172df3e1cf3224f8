#pragma once

#include "base/DelayedWorkItem.h"
#include "core/Services/FocusedInputLocatorTypes.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vanto {

// One focused-input request, shared by the caller, the worker and the main queue. It delivers
// at most one outcome: the first one reserved while it is pending, unless cancelled first.
class FocusedInputLookup {
public:
    using Completion = std::function<void(const FocusedInputOutcome &)>;

    explicit FocusedInputLookup(Completion completion);

    // Drops the completion without calling it; nothing is delivered afterwards.
    void cancel();

    // Pending: a completion is waiting and no outcome is reserved.
    bool isPending() const;
    // Keeps the budget timer while pending; cancels it at once otherwise.
    void attach(std::shared_ptr<DelayedWorkItem> timeout);
    // Reserves the outcome, or a time-out when the deadline has passed; false when no longer pending.
    bool reserve(const FocusedInputOutcome &outcome, double deadline, const std::function<double()> &now);
    // The budget timer fired.
    void timeoutFired();
    // Hands the reserved outcome to the completion, once.
    void deliver();
    // The budget timer ended the lookup.
    bool timedOutByTimer() const;

private:
    mutable std::mutex m_lock;
    Completion m_completion;
    std::optional<FocusedInputOutcome> m_outcome;
    std::shared_ptr<DelayedWorkItem> m_timeout;
    bool m_timerFired = false;
};

} // namespace vanto
