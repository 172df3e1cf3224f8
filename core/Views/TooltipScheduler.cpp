/*
 * Adapts a Scheduler to the engine's callback form, turning seconds into whole milliseconds; the
 * Scheduler is captured by reference and must outlive the function returned.
 */
#include "core/Views/TooltipScheduler.h"

#include "base/Scheduler.h"

#include <QtGlobal>

#include <cmath>

namespace vanto {

TooltipScheduler makeTooltipScheduler(Scheduler &scheduler)
{
    return [&scheduler](double delay, std::function<void()> work) -> TooltipCancel {
        const double ms = std::isfinite(delay) && delay > 0 ? std::round(delay * 1000) : 0;
        std::shared_ptr<DelayedWorkItem> item = scheduler.schedule(std::chrono::milliseconds(qint64(ms)), std::move(work));
        return [item] { item->cancel(); };
    };
}

} // namespace vanto
