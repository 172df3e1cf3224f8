/*
 * Chooses a screen for the anchor, then a side of the anchor and a position for the bubble's
 * window. resolve shrinks the screen by the inset, fits the size into it and builds a candidate
 * frame for a side on demand. It takes the first one that fits whole, or else the one with the
 * largest visible area, then rounds it to pixels and clamps it again. arrowOffset works from the
 * placed frame, so it accounts for any shift that the clamping caused.
 */
#include "core/Views/TooltipPlacement.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vanto {

namespace {

// Intersection in the way the windowing system reports it: touching rectangles still meet.
std::optional<QRectF> meet(const QRectF &a, const QRectF &b)
{
    const double left = std::max(a.left(), b.left());
    const double right = std::min(a.right(), b.right());
    const double low = std::max(a.top(), b.top());
    const double high = std::min(a.bottom(), b.bottom());
    if (left > right || low > high)
        return std::nullopt;
    // Rectangles that only touch give a zero area here, which in screenFor still beats a screen
    // that lies apart.
    return QRectF(left, low, right - left, high - low);
}

bool contains(const QRectF &outer, const QRectF &inner)
{
    return inner.left() >= outer.left() && inner.right() <= outer.right() && inner.top() >= outer.top()
        && inner.bottom() <= outer.bottom();
}

// If upper is below lower the result is upper, a case that std::clamp leaves undefined.
double clampLowerFirst(double value, double lower, double upper)
{
    return std::min(std::max(value, lower), upper);
}

double orIfNaN(double value, double fallback)
{
    return std::isnan(value) ? fallback : value;
}

// y grows upwards here: minY is QRectF::top(), maxY QRectF::bottom().
double minY(const QRectF &r) { return r.top(); }
double maxY(const QRectF &r) { return r.bottom(); }

} // namespace

std::optional<QRectF> TooltipPlacement::screenFor(const QRectF &anchor, const QList<QRectF> &screens)
{
    if (screens.isEmpty())
        return std::nullopt;
    if (screens.size() == 1)
        return screens.constFirst();
    const QPointF centre = anchor.center();
    std::optional<QRectF> best;
    double bestScore = 0;
    for (const QRectF &candidate : screens) {
        double score;
        if (const auto overlap = meet(anchor, candidate)) {
            score = overlap->width() * overlap->height();
        } else {
            const double dx = std::max({candidate.left() - centre.x(), 0.0, centre.x() - candidate.right()});
            const double dy = std::max({minY(candidate) - centre.y(), 0.0, centre.y() - maxY(candidate)});
            // The -1 keeps a screen that lies apart below any overlapping one, whose score is at
            // least 0. A centre 30 to the side and 40 below scores -1 - 2500 = -2501, and nearer
            // screens score higher.
            score = -1 - (dx * dx + dy * dy);
        }
        if (!best || score > bestScore) {
            best = candidate;
            bestScore = score;
        }
    }
    return best;
}

std::optional<TooltipPlacement> TooltipPlacement::resolve(const Request &request)
{
    const std::optional<QRectF> chosen = screenFor(request.anchor, request.screens);
    // The negated comparisons reject a width or height that is not a number as well as zero and
    // negative ones.
    if (!chosen || !(chosen->width() > 0) || !(chosen->height() > 0))
        return std::nullopt;
    const QRectF s = *chosen;
    const TooltipConfiguration c = request.configuration.normalized();
    const double m = std::min(s.width(), s.height());
    // Caps the inset so that 2 points of the shorter side remain: a side of 10 allows at most 4. A
    // side under 2 gets no inset.
    const double d = std::min(c.screenInset, orIfNaN(std::max(0.0, m / 2 - 1), 0));
    const QRectF v = s.adjusted(d, d, -d, -d);
    const double w = std::min(v.width(), std::max(orIfNaN(request.size.width(), 1), 1.0));
    const double h = std::min(v.height(), std::max(orIfNaN(request.size.height(), 1), 1.0));
    const double k = std::isfinite(request.contentInset)
        ? std::min(std::max(request.contentInset, 0.0), std::min(w, h) / 2)
        : 0;
    const QRectF &a = request.anchor;
    const bool rtl = request.rightToLeft;
    const double g = c.gap;
    const double ox = c.offset.width();
    const double oy = c.offset.height();

    // alignedX serves the sides above and below, alignedY the leading and trailing ones. There,
    // leading lines up the top edges and trailing the bottom edges, since y grows upwards.
    double alignedX = 0;
    double alignedY = 0;
    switch (c.alignment) {
    case TooltipAlignment::leading:
        alignedX = rtl ? a.right() - w : a.left();
        alignedY = maxY(a) - h;
        break;
    case TooltipAlignment::center:
        alignedX = a.center().x() - w / 2;
        alignedY = a.center().y() - h / 2;
        break;
    case TooltipAlignment::trailing:
        alignedX = rtl ? a.left() : a.right() - w;
        alignedY = minY(a);
        break;
    }
    // Only the axis along the anchor's edge is clamped. The other one stays free, so a side
    // without room fails the contains test below instead of sliding over the anchor.
    const double crossX = clampLowerFirst(alignedX + ox, v.left(), v.right() - w);
    const double crossY = clampLowerFirst(alignedY + oy, minY(v), maxY(v) - h);
    // Adding k lets the transparent margin reach into the gap, so the gap is measured to the
    // visible bubble. With the anchor's left at 200, a gap of 6, a width of 120 and k at 10, x is
    // 84: the window ends at 204 and the bubble at 194.
    const double toLeft = a.left() - g - w + k;
    const double toRight = a.right() + g - k;
    auto candidate = [&](TooltipSide side) {
        switch (side) {
        case TooltipSide::above: return QRectF(crossX, maxY(a) + g - k + oy, w, h);
        case TooltipSide::below: return QRectF(crossX, minY(a) - g - h + k + oy, w, h);
        case TooltipSide::leading: return QRectF((rtl ? toRight : toLeft) + ox, crossY, w, h);
        case TooltipSide::trailing: return QRectF((rtl ? toLeft : toRight) + ox, crossY, w, h);
        }
        return QRectF();
    };

    std::vector<TooltipSide> order{c.preferredSide};
    for (TooltipSide side : TooltipSides::allCases) {
        if (side != c.preferredSide)
            order.push_back(side);
    }
    std::optional<TooltipSide> chosenSide;
    for (TooltipSide side : order) {
        if (contains(v, candidate(side))) {
            chosenSide = side;
            break;
        }
    }
    if (!chosenSide) {
        // Starting at -1 lets the first side win even if its area is 0, so a side is chosen when
        // none is visible. The strict comparison leaves ties to the earlier side in the order.
        double bestArea = -1;
        for (TooltipSide side : order) {
            const auto overlap = meet(candidate(side), v);
            const double area = overlap ? overlap->width() * overlap->height() : 0;
            if (area > bestArea) {
                bestArea = area;
                chosenSide = side;
            }
        }
    }
    const QRectF r = candidate(*chosenSide);
    const double scale = (std::isfinite(request.scale) && request.scale > 0) ? request.scale : 1;
    // At scale 2, 10.3 becomes round(20.6) / 2 = 10.5. Rounding may carry the frame just past the
    // inset area, hence the clamp after it.
    double x = std::round(r.left() * scale) / scale;
    x = std::min(std::max(x, v.left()), v.right() - r.width());
    double y = std::round(minY(r) * scale) / scale;
    y = std::min(std::max(y, minY(v)), maxY(v) - r.height());
    return TooltipPlacement{QRectF(x, y, r.width(), r.height()), *chosenSide, s};
}

double TooltipPlacement::arrowOffset(TooltipSide side, const QRectF &frame, const QRectF &anchor, double contentInset)
{
    const TooltipEdge edge = attachmentEdge(side);
    if (edge == TooltipEdge::top || edge == TooltipEdge::bottom)
        return anchor.center().x() - frame.left() - contentInset;
    // The top edge is maxY, so the distance runs downwards: a frame top of 300, an anchor centre
    // at 260 and an inset of 10 give 30.
    return maxY(frame) - anchor.center().y() - contentInset;
}

} // namespace vanto
