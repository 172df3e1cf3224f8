#pragma once

#include "core/Views/TooltipConfiguration.h"
#include "core/Views/TooltipSide.h"

#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace vanto {

// Where a bubble's window stands. All rectangles are screen rectangles in points with the origin
// at the bottom left of the primary screen and y growing upwards: a QRectF's y() is its lowest
// edge and y() + height() its top (see core/AppKit/ScreenGeometry for the conversion).
struct TooltipPlacement {
    QRectF frame; // pixel-aligned, inside the chosen screen less its inset
    TooltipSide side = TooltipSide::above;
    QRectF screen; // the chosen screen's visible frame, without the inset

    struct Request {
        QRectF anchor;  // the control's visible rectangle
        QSizeF size;    // the measured window size, content inset included
        QList<QRectF> screens;
        TooltipConfiguration configuration;
        bool rightToLeft = false;
        double scale = 1;        // pixels per point of the chosen screen
        double contentInset = 0; // transparent margin around the visible bubble
    };

    // The screen that overlaps the anchor most, else the nearest; ties go to the earlier one.
    static std::optional<QRectF> screenFor(const QRectF &anchor, const QList<QRectF> &screens);
    // None when there is no screen, or the chosen one has no area.
    static std::optional<TooltipPlacement> resolve(const Request &request);

    // Where the arrow points, in the bubble's own coordinates, for a placed frame: from the left
    // edge for a top or bottom attachment, down from the top edge for a side attachment.
    static double arrowOffset(TooltipSide side, const QRectF &frame, const QRectF &anchor, double contentInset);
};

} // namespace vanto
