/*
 * Decides whether an input rectangle captured earlier can still be used to place the panel.
 * usableBounds compares the desktop captured with the rectangle to the current one, using
 * sameScreenFrames for the screens, and hands the rectangle back unchanged or not at all.
 */
#include "app/AppKit/PanelInputSnapshot.h"

#include "core/Services/ScreenGeometry.h"

#include <algorithm>

namespace vanto::PanelInputSnapshot {

bool sameScreenFrames(const QList<QRectF> &a, const QList<QRectF> &b)
{
    if (a.size() != b.size())
        return false;
    // Matched frames are removed from this copy, so each can match only once: A, A, B against A,
    // B, B fails at the second A although the sizes agree.
    QList<QRectF> remaining = b;
    for (const auto &frame : a) {
        const auto match = std::find_if(remaining.begin(), remaining.end(),
                                        [&](const QRectF &r) { return ScreenGeometry::exactlyEqual(r, frame); });
        if (match == remaining.end())
            return false;
        remaining.erase(match);
    }
    return true;
}

std::optional<QRectF> usableBounds(const std::optional<QRectF> &rect, const std::optional<FocusedInputDesktop> &captured,
                                   const std::optional<FocusedInputDesktop> &current)
{
    if (!rect || !ScreenGeometry::isValid(*rect) || !captured || !current)
        return std::nullopt;
    if (!ScreenGeometry::exactlyEqual(captured->primaryFrame, current->primaryFrame)
        || !sameScreenFrames(captured->screenFrames, current->screenFrames))
        return std::nullopt;
    // An unchanged layout is not enough: the rectangle must also overlap one of its screens.
    const bool onScreen = std::any_of(current->screenFrames.begin(), current->screenFrames.end(),
                                      [&](const QRectF &screen) { return ScreenGeometry::overlap(screen, *rect).has_value(); });
    return onScreen ? rect : std::nullopt;
}

} // namespace vanto::PanelInputSnapshot
