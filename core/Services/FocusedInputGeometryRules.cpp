/*
 * Decides which rectangles are believable as carets or fields and converts them to screen
 * coordinates. Input is checked for finite values and sizes before any comparison, and the edges
 * are checked as well, because arithmetic on them follows. Conversion flips the vertical axis
 * around the primary screen and then requires an overlap with at least one usable screen.
 */
#include "core/Services/FocusedInputGeometryRules.h"

#include "core/Services/ScreenGeometry.h"

#include <cmath>

namespace vanto::FocusedInputGeometryRules {

namespace {
// Two finite numbers can still add up to infinity, so finite fields alone do not make the far
// edges usable.
bool finiteEdges(const QRectF &r)
{
    return std::isfinite(r.x() + r.width()) && std::isfinite(r.y() + r.height());
}
} // namespace

bool isUsableField(const QRectF &rect)
{
    return ScreenGeometry::isValid(rect) && finiteEdges(rect);
}

bool isPlausibleCaret(const QRectF &rect, const QList<QRectF> &containers)
{
    if (!ScreenGeometry::isFinite(rect) || rect.width() < 0 || !(rect.height() > 0))
        return false;
    // Toolkits answer the origin for a caret they cannot place.
    if (rect.x() == 0 && rect.y() == 0)
        return false;
    if (rect.height() > maxCaretHeight || rect.width() > maxCaretWidth || !finiteEdges(rect))
        return false;
    for (const auto &container : containers) {
        // One unusable container rejects the caret; it is not skipped.
        if (!isUsableField(container))
            return false;
        // Each side may stick out by the tolerance: in a container from x 100 to 300, a caret at x
        // 92 passes and one at 91 does not.
        const double t = caretTolerance;
        if (container.x() - t > rect.x() || container.x() + container.width() + t < rect.x() + rect.width()
            || container.y() - t > rect.y() || container.y() + container.height() + t < rect.y() + rect.height())
            return false;
    }
    return true;
}

std::optional<QRectF> clip(const QRectF &rect, const std::optional<QRectF> &visible)
{
    if (!visible)
        return rect;
    if (!isUsableField(rect) || !isUsableField(*visible))
        return std::nullopt;
    return ScreenGeometry::overlap(rect, *visible);
}

std::optional<QRectF> screenRect(const QRectF &rect, FocusedInputSource source, const FocusedInputDesktop &desktop)
{
    if (!ScreenGeometry::isFinite(rect) || rect.width() < 0 || !(rect.height() > 0))
        return std::nullopt;
    if (source == FocusedInputSource::textField && !(rect.width() > 0))
        return std::nullopt;
    if (!isUsableField(desktop.primaryFrame))
        return std::nullopt;
    // With a primary frame at y 0 and 900 high, a rectangle at y 100 and 20 high ends up at 900 -
    // 120 = 780. The width becomes at least 1, so that a zero-width caret has an area to overlap a
    // screen with.
    const double primaryMaxY = desktop.primaryFrame.y() + desktop.primaryFrame.height();
    const QRectF converted(rect.x(), primaryMaxY - (rect.y() + rect.height()), std::max(rect.width(), 1.0),
                           rect.height());
    if (!finiteEdges(converted) || !std::isfinite(converted.y()))
        return std::nullopt;
    std::optional<QRectF> best;
    bool onScreen = false;
    for (const auto &screen : desktop.screenFrames) {
        if (!isUsableField(screen))
            continue;
        const auto part = ScreenGeometry::overlap(screen, converted);
        if (!part)
            continue;
        onScreen = true;
        if (!best || ScreenGeometry::area(part) > ScreenGeometry::area(best))
            best = part;
    }
    if (!onScreen)
        return std::nullopt;
    // A field spanning several screens is cut to its largest part on one of them, while a caret
    // keeps its full converted rectangle even if it is partly off screen.
    if (source == FocusedInputSource::textField)
        return best;
    return converted;
}

} // namespace vanto::FocusedInputGeometryRules
