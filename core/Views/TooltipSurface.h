#pragma once

#include "core/Views/TooltipSide.h"
#include "core/Views/TooltipStyle.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace vanto {

// The bubble's outline with its rounded arrow pointing at the control, in view coordinates
// (origin top left, y down). The edge is always in left-to-right terms: leading is the left.
struct TooltipSurface {
    TooltipShape shape = TooltipShape::roundedRectangle;
    double cornerRadius = 7;
    bool showsArrow = false;
    QSizeF arrowSize{10, 5};
    double arrowCornerRadius = 1.5;
    TooltipEdge edge = TooltipEdge::bottom;
    double arrowOffset = 0;

    // The measures the outline is built from, for one rectangle (arrow room included).
    struct Geometry {
        double arrowHeight = 0;
        QRectF body;
        double cornerRadius = 0;
        double arrowRounding = 0;
        double halfBase = 0;
        QPointF arrowCenter; // x serves top and bottom edges, y leading and trailing ones
    };
    Geometry geometry(const QRectF &rect) const;

    // Clockwise outline; every corner a quadratic curve with the body's corner as its control.
    QPainterPath path(const QRectF &rect) const;

    // Appends one rounded arrow from `from` over `tip` to `end`; `direction` is the unit vector
    // along the edge in the direction of travel.
    static void appendArrow(QPainterPath &path, QPointF from, QPointF tip, QPointF end, QPointF direction,
                            double rounding);
};

} // namespace vanto
