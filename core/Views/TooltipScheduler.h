#pragma once

#include <functional>

namespace vanto {

class Scheduler;

// Cancels work that has not run yet; calling it after the work ran, or twice, does nothing.
using TooltipCancel = std::function<void()>;
// Runs the work once on the main thread after the delay (seconds) unless cancelled first.
using TooltipScheduler = std::function<TooltipCancel(double delay, std::function<void()> work)>;

// The tooltip engine's scheduler over one of the program's schedulers (the main queue by default,
// a FakeTime in tests). Delays that are negative or not finite run as soon as possible.
TooltipScheduler makeTooltipScheduler(Scheduler &scheduler);

} // namespace vanto
