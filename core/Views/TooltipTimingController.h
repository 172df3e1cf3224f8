#pragma once

#include "core/Views/TooltipScheduler.h"

#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace vanto {

// Decides when the tooltip of a hovered control shows: after its delay, once, for the owner that
// is still current, never from work an earlier hover left behind. Two guards: the cancel
// function stops work that has not started; the generation token stops work a scheduler ran
// anyway. States: idle (no owner), pending (owner, not visible), showing. Main thread only.
class TooltipTimingController {
public:
    explicit TooltipTimingController(TooltipScheduler schedule);
    ~TooltipTimingController();
    TooltipTimingController(const TooltipTimingController &) = delete;
    TooltipTimingController &operator=(const TooltipTimingController &) = delete;

    // Called when the owner's tooltip becomes visible.
    std::function<void(const QUuid &)> onShow;
    // Called when a visible tooltip stops being visible; never for one still waiting.
    std::function<void()> onHide;

    // Starts the delayed show for `id`; a second entry of the current owner changes nothing.
    void enter(const QUuid &id, double delay);
    // Makes `id` the owner and shows it at once (hiding whatever showed, the same one included).
    void showImmediately(const QUuid &id);
    // Ends whatever is pending or showing; the generation always rises.
    void dismiss();

    std::optional<QUuid> owner() const { return m_owner; }
    bool isVisible() const { return m_isVisible; }
    qint64 generation() const { return m_generation; }

private:
    TooltipScheduler m_schedule;
    std::optional<QUuid> m_owner;
    bool m_isVisible = false;
    qint64 m_generation = 0;
    TooltipCancel m_cancelPending;
    // Scheduled work holds this weakly and does nothing once the controller is gone.
    std::shared_ptr<TooltipTimingController *> m_self;
};

} // namespace vanto
