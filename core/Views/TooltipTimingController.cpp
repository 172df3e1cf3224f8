/*
 * Drives a tooltip's wait through an injected scheduler and turns the outcome into onShow and
 * onHide calls. Both ways of gaining an owner go through dismiss() first, so the old owner is
 * cancelled and hidden before the new one is recorded. Scheduled work reaches the controller only
 * through a weak pointer and checks the token it captured before it shows anything.
 */
#include "core/Views/TooltipTimingController.h"

namespace vanto {

TooltipTimingController::TooltipTimingController(TooltipScheduler schedule)
    : m_schedule(std::move(schedule))
    , m_self(std::make_shared<TooltipTimingController *>(this))
{
}

TooltipTimingController::~TooltipTimingController()
{
    // Expires the weak pointers before cancelling, so work that runs from here on finds no
    // controller.
    m_self.reset();
    if (m_cancelPending)
        m_cancelPending();
}

void TooltipTimingController::enter(const QUuid &id, double delay)
{
    if (m_owner == id)
        return;
    dismiss();
    m_owner = id;
    // Read after dismiss() has raised it: from generation 4 the token becomes 5, and a later
    // dismiss() makes it 6 and this work stale.
    const qint64 token = m_generation;
    std::weak_ptr<TooltipTimingController *> weak = m_self;
    m_cancelPending = m_schedule(delay, [weak, token, id] {
        const auto self = weak.lock();
        if (!self)
            return;
        TooltipTimingController &controller = **self;
        if (controller.m_generation != token || controller.m_owner != id)
            return;
        controller.m_cancelPending = nullptr;
        controller.m_isVisible = true;
        if (controller.onShow)
            controller.onShow(id);
    });
}

void TooltipTimingController::showImmediately(const QUuid &id)
{
    dismiss();
    m_owner = id;
    m_isVisible = true;
    if (onShow)
        onShow(id);
}

void TooltipTimingController::dismiss()
{
    ++m_generation;
    if (m_cancelPending) {
        // Moved out and cleared before the call, so a cancel function that comes back into
        // dismiss() finds nothing to cancel twice.
        TooltipCancel cancel = std::move(m_cancelPending);
        m_cancelPending = nullptr;
        cancel();
    }
    m_owner.reset();
    if (m_isVisible) {
        m_isVisible = false;
        if (onHide)
            onHide();
    }
}

} // namespace vanto
