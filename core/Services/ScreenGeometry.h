#pragma once

#include <QPointF>
#include <QRectF>

#include <cmath>
#include <optional>

// Rectangle rules shared by the focused-input lookup and the panel's placement. QRectF's own
// comparisons are fuzzy and its intersection normalises; these are exact.
namespace vanto::ScreenGeometry {

inline bool isFinite(const QRectF &r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

// Finite, with a width and a height above 0.
inline bool isValid(const QRectF &r)
{
    return isFinite(r) && r.width() > 0 && r.height() > 0;
}

inline bool exactlyEqual(const QRectF &a, const QRectF &b)
{
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

// The common part of two rectangles of non-negative size; nothing when they are apart. Rectangles
// that only touch share an edge of zero width or height.
inline std::optional<QRectF> intersection(const QRectF &a, const QRectF &b)
{
    const double minX = std::max(a.x(), b.x());
    const double maxX = std::min(a.x() + a.width(), b.x() + b.width());
    const double minY = std::max(a.y(), b.y());
    const double maxY = std::min(a.y() + a.height(), b.y() + b.height());
    if (!(minX <= maxX) || !(minY <= maxY))
        return std::nullopt;
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

// The common part when it has an area.
inline std::optional<QRectF> overlap(const QRectF &a, const QRectF &b)
{
    auto common = intersection(a, b);
    if (!common || !(common->width() > 0) || !(common->height() > 0))
        return std::nullopt;
    return common;
}

inline double area(const std::optional<QRectF> &r)
{
    return r ? r->width() * r->height() : 0.0;
}

// Minimum edges included, maximum edges excluded.
inline bool contains(const QRectF &r, const QPointF &p)
{
    return p.x() >= r.x() && p.x() < r.x() + r.width() && p.y() >= r.y() && p.y() < r.y() + r.height();
}

} // namespace vanto::ScreenGeometry
