/*
 * Works out which screen the panel opens on and the frame it takes there. Both placement functions
 * get the permitted range for the panel's origin from boundsFor and pass their wanted position
 * through clamped. Coordinates grow upwards, so an origin is a lower-left corner and "above" means
 * a larger y.
 */
#include "app/AppKit/PanelPlacement.h"

#include "core/Services/ScreenGeometry.h"

#include <algorithm>

namespace vanto::PanelPlacement {

namespace {
// The range of the panel's origin, not of its edges: the panel's size is already taken off the
// maxima. A 400 by 600 panel in a visible frame of 1920 by 1040 at 0,0 gets x 10 to 1510 and y 10
// to 430.
struct Bounds {
    double minX, minY, maxX, maxY;
};

// When the panel does not fit, the lower-left bound wins.
Bounds boundsFor(const QSizeF &size, const QRectF &v)
{
    const double minX = v.x() + margin;
    const double minY = v.y() + margin;
    return {minX, minY, std::max(minX, v.x() + v.width() - margin - size.width()),
            std::max(minY, v.y() + v.height() - margin - size.height())};
}

QRectF clamped(const Bounds &b, double x, double y, const QSizeF &size)
{
    return QRectF(std::min(b.maxX, std::max(b.minX, x)), std::min(b.maxY, std::max(b.minY, y)), size.width(),
                  size.height());
}
} // namespace

std::optional<qsizetype> screenIndex(const std::optional<QRectF> &rect, const QPointF &mouse,
                                     const QList<QRectF> &frames)
{
    return screenIndex(rect, [&mouse] { return mouse; }, frames);
}

std::optional<qsizetype> screenIndex(const std::optional<QRectF> &rect, const std::function<QPointF()> &mouseLocation,
                                     const QList<QRectF> &frames)
{
    if (rect && ScreenGeometry::isValid(*rect)) {
        qsizetype best = -1;
        double bestArea = 0;
        for (qsizetype i = 0; i < frames.size(); ++i) {
            const double area = ScreenGeometry::area(ScreenGeometry::intersection(frames[i], *rect));
            // The first frame is taken whatever its area; after that only a strictly larger
            // overlap wins, so a tie keeps the earlier screen.
            if (best < 0 || area > bestArea) {
                best = i;
                bestArea = area;
            }
        }
        // A valid rectangle that touches no screen falls through to the mouse.
        if (best >= 0 && bestArea > 0)
            return best;
    }
    const QPointF mouse = mouseLocation();
    for (qsizetype i = 0; i < frames.size(); ++i) {
        if (ScreenGeometry::contains(frames[i], mouse))
            return i;
    }
    return std::nullopt;
}

QRectF frame(const QSizeF &size, const std::optional<QRectF> &input, const QRectF &visibleFrame)
{
    const auto b = boundsFor(size, visibleFrame);
    if (!input || !ScreenGeometry::isValid(*input))
        return QRectF(b.maxX, b.minY, size.width(), size.height());
    const double h = size.height();
    const double top = visibleFrame.y() + visibleFrame.height() - margin;
    const double x = input->center().x() - size.width() / 2;
    const double above = input->y() + input->height() + margin;
    const double below = input->y() - margin - h;
    const bool aboveFits = above >= b.minY && above + h <= top;
    const bool belowFits = below >= b.minY && below + h <= top;
    // With those sizes, an input at y 900, 30 high, gives above 940, which would end at 1540, past
    // the top of 1030; below gives 290 and fits. When neither fits, clamping pulls the above
    // position back inside, where it may cover the input.
    const double y = aboveFits ? above : belowFits ? below : above;
    return clamped(b, x, y, size);
}

QRectF frameBelow(const QSizeF &size, const QRectF &item, const QRectF &visibleFrame)
{
    const auto b = boundsFor(size, visibleFrame);
    return clamped(b, item.center().x() - size.width() / 2, item.y() - margin - size.height(), size);
}

} // namespace vanto::PanelPlacement
