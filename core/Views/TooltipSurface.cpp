/*
 * Computes the outline of a bubble with an optional arrow. geometry splits the rectangle into a
 * body and a strip for the arrow, then limits the corner radius, the arrow's base and its centre
 * in that order, since each limit depends on the ones before. path walks round the body from the
 * top left and has appendArrow insert the arrow on the one edge that matches.
 */
#include "core/Views/TooltipSurface.h"

#include <algorithm>
#include <cmath>

namespace vanto {

namespace {

double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0;
}

// Raises to the lower bound first and then lowers to the upper one; not a number takes the lower.
double clampLowerFirst(double value, double lower, double upper)
{
    if (std::isnan(value))
        value = lower;
    return std::min(std::max(value, lower), upper);
}

double length(QPointF v)
{
    return std::hypot(v.x(), v.y());
}

} // namespace

TooltipSurface::Geometry TooltipSurface::geometry(const QRectF &rect) const
{
    Geometry g;
    if (showsArrow) {
        // The arrow takes at most a quarter of the shorter side: a rectangle of 100 by 16 cuts a
        // height of 5 down to 4.
        const double a = std::min(arrowSize.height(), std::min(rect.width(), rect.height()) / 4);
        g.arrowHeight = (std::isfinite(a) && a > 0) ? a : 0;
    }
    const double a = g.arrowHeight;
    QRectF body = rect;
    switch (edge) {
    case TooltipEdge::top: body.setTop(rect.top() + a); break;
    case TooltipEdge::bottom: body.setBottom(rect.bottom() - a); break;
    case TooltipEdge::leading: body.setLeft(rect.left() + a); break;
    case TooltipEdge::trailing: body.setRight(rect.right() - a); break;
    }
    g.body = body;
    const double halfSmaller = std::min(body.width(), body.height()) / 2;
    switch (shape) {
    case TooltipShape::roundedRectangle: g.cornerRadius = std::max(0.0, std::min(cornerRadius, halfSmaller)); break;
    case TooltipShape::capsule: g.cornerRadius = std::max(0.0, halfSmaller); break;
    case TooltipShape::rectangle: g.cornerRadius = 0; break;
    }
    const double r = g.cornerRadius;
    g.arrowRounding = std::max(0.0, std::min(a / 2, finiteOrZero(arrowCornerRadius)));
    const double k0 = g.arrowRounding;
    const bool horizontalEdge = edge == TooltipEdge::top || edge == TooltipEdge::bottom;
    const double edgeLength = horizontalEdge ? body.width() : body.height();
    // The base must fit on the straight part of the edge, with room for the rounding at both ends.
    // An edge of 30 with radius 7 and rounding 1.5 allows a half base of 6.5, so an arrow width of
    // 10 keeps its 5.
    g.halfBase = std::min(std::max(0.0, edgeLength / 2 - r - k0), std::max(0.0, finiteOrZero(arrowSize.width()) / 2));
    // Keeps the arrow clear of the corner curves: radius 7, half base 5 and rounding 1.5 hold its
    // centre 13.5 from either end. The cap at half the body below leaves the middle as the only
    // place on a short edge.
    const double m = r + g.halfBase + k0;
    const double mx = std::min(m, body.width() / 2);
    const double my = std::min(m, body.height() / 2);
    g.arrowCenter = QPointF(clampLowerFirst(arrowOffset, body.left() + mx, body.right() - mx),
                            clampLowerFirst(arrowOffset, body.top() + my, body.bottom() - my));
    return g;
}

QPainterPath TooltipSurface::path(const QRectF &rect) const
{
    const Geometry g = geometry(rect);
    const QRectF &b = g.body;
    const double r = g.cornerRadius;
    const double h = g.halfBase;
    const double cx = g.arrowCenter.x();
    const double cy = g.arrowCenter.y();
    const bool arrow = g.arrowHeight > 0;
    QPainterPath path;
    path.moveTo(b.left() + r, b.top());
    if (arrow && edge == TooltipEdge::top)
        appendArrow(path, {cx - h, b.top()}, {cx, rect.top()}, {cx + h, b.top()}, {1, 0}, g.arrowRounding);
    path.lineTo(b.right() - r, b.top());
    path.quadTo(b.right(), b.top(), b.right(), b.top() + r);
    if (arrow && edge == TooltipEdge::trailing)
        appendArrow(path, {b.right(), cy - h}, {rect.right(), cy}, {b.right(), cy + h}, {0, 1}, g.arrowRounding);
    path.lineTo(b.right(), b.bottom() - r);
    path.quadTo(b.right(), b.bottom(), b.right() - r, b.bottom());
    // The walk runs right to left along the bottom, so the arrow's base points and direction are
    // reversed from those of the top edge.
    if (arrow && edge == TooltipEdge::bottom)
        appendArrow(path, {cx + h, b.bottom()}, {cx, rect.bottom()}, {cx - h, b.bottom()}, {-1, 0}, g.arrowRounding);
    path.lineTo(b.left() + r, b.bottom());
    path.quadTo(b.left(), b.bottom(), b.left(), b.bottom() - r);
    if (arrow && edge == TooltipEdge::leading)
        appendArrow(path, {b.left(), cy + h}, {rect.left(), cy}, {b.left(), cy - h}, {0, -1}, g.arrowRounding);
    path.lineTo(b.left(), b.top() + r);
    path.quadTo(b.left(), b.top(), b.left() + r, b.top());
    path.closeSubpath();
    return path;
}

void TooltipSurface::appendArrow(QPainterPath &path, QPointF from, QPointF tip, QPointF end, QPointF direction,
                                 double rounding)
{
    const double l1 = length(tip - from);
    const double l2 = length(end - tip);
    // A side without length has no direction to divide out, so a plain line to the end keeps the
    // outline connected.
    if (!(l1 > 0) || !(l2 > 0)) {
        path.lineTo(end);
        return;
    }
    const QPointF u1 = (tip - from) / l1;
    const QPointF u2 = (end - tip) / l2;
    // Each side of the arrow is trimmed at both ends, so a trim of at most half its length keeps
    // the two curves from overlapping.
    const double k = std::min({rounding, l1 / 2, l2 / 2});
    // The curves at the base begin k before from and finish k past end, which is the room that
    // geometry reserves beyond the half base.
    path.lineTo(from - direction * k);
    path.quadTo(from, from + u1 * k);
    path.lineTo(tip - u1 * k);
    path.quadTo(tip, tip + u2 * k);
    path.lineTo(end - u2 * k);
    path.quadTo(end, end + direction * k);
}

} // namespace vanto
