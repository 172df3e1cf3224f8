#pragma once

#include "base/DelayedWorkItem.h"
#include "core/Services/FocusedInputLocatorTypes.h"
#include "core/Services/FocusedInputLookup.h"
#include "base/SerialQueue.h"

#include <functional>
#include <memory>

namespace vanto {

// Finds the caret or field rectangle of the focused text input of another process, off the
// main thread and within a short budget, and delivers exactly one outcome on the main queue
// unless the lookup is cancelled first.
class FocusedInputLocator {
public:
    using Failure = FocusedInputFailure;
    using ReadError = FocusedInputReadError;
    using Source = FocusedInputSource;
    using Geometry = FocusedInputGeometry;
    using Outcome = FocusedInputOutcome;
    using Desktop = FocusedInputDesktop;
    using Reader = FocusedInputReader;
    using Client = FocusedInputClient;
    using Now = std::function<double()>;
    using ScheduleTimeout = std::function<void(double delay, std::shared_ptr<DelayedWorkItem>)>;
    using ScheduleDelivery = std::function<void(std::function<void()>)>;

    static constexpr double defaultBudget = 0.25;
    static constexpr double maxBudget = 1.0;
    static constexpr const char *workerLabel = "Nimbra.focusedInput";

    // The production clock (monotonic seconds), timer and delivery (the main queue).
    FocusedInputLocator(Client client, double budget);
    FocusedInputLocator(Client client, double budget, Now now, ScheduleTimeout scheduleTimeout,
                        ScheduleDelivery scheduleDelivery);
    ~FocusedInputLocator();

    static double clampBudget(double budget);
    static double monotonicSeconds();

    double budget() const { return m_budget; }

    std::shared_ptr<FocusedInputLookup> locate(qint64 pid, Desktop desktop, FocusedInputLookup::Completion completion);

    // One lookup's resolution, as the worker runs it; step, when given, is set to the step it
    // ended at.
    Outcome resolve(qint64 pid, const Desktop &desktop, double deadline, std::function<bool()> isPending,
                    const char **step = nullptr) const;

private:
    Client m_client;
    double m_budget;
    Now m_now;
    ScheduleTimeout m_scheduleTimeout;
    ScheduleDelivery m_scheduleDelivery;
    // Last, so that it finishes its work before the fields above go.
    std::unique_ptr<SerialQueue> m_worker;
};

} // namespace vanto
